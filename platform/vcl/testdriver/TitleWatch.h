// Watches every form's title as the user would see it: each time a window is painted, its title
// is measured against its width (KvTitleFault), so a title cut short is found in whatever state
// a run leaves the window, never in a state between two calls that no one saw.
#pragma once
#include <functional>
#include <memory>
#include <string>

class TCustomForm;

class KvTitleWatch {
 public:
  // Called once for each form and fault, the first time the window is painted so.
  explicit KvTitleWatch(std::function<void(const TCustomForm* Form, const std::string& Fault)> Found);
  ~KvTitleWatch();
  KvTitleWatch(const KvTitleWatch&) = delete;
  KvTitleWatch& operator=(const KvTitleWatch&) = delete;

 private:
  class Filter;
  std::unique_ptr<Filter> FFilter;
};
