// The title watch of TitleWatch.h: an application-wide event filter on paint events.
#include "TitleWatch.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Forms.h"
#include "LayoutCheck.h"
#include "internal/QtBridge.h"

// A QObject installed on the whole application, so it sees the paint events of every widget; it
// only watches and never consumes an event.
class KvTitleWatch::Filter : public QObject {
 public:
  explicit Filter(std::function<void(const TCustomForm*, const std::string&)> Found)
      : FFound(std::move(Found)) {}

  bool eventFilter(QObject* Object, QEvent* Event) override {
    // A child widget's paint counts for its top-level window; hidden windows are skipped.
    if (Event->type() != QEvent::Paint || !Object->isWidgetType()) return false;
    const QWidget* window = static_cast<QWidget*>(Object)->window();
    if (window == nullptr || !window->isVisible()) return false;
    // Measured again only when the title or the width changed since the last paint.
    std::pair<QString, int>& last = FSeen[window];
    // On a window's first paint the new map entry holds an empty title and width 0, so the window
    // is measured unless it really has both.
    if (last.first == window->windowTitle() && last.second == window->width()) return false;
    last = {window->windowTitle(), window->width()};
    // Finds the form whose widget is this window; a window with no form is remembered in FSeen but
    // never measured.
    for (int i = 0; Screen != nullptr && i < Screen->FormCount(); ++i) {
      const TCustomForm* f = Screen->Forms(i);
      if (vclq::WidgetOf(f) != window) continue;
      const std::string fault = KvTitleFault(f);
      // FReported is keyed by the fault text alone, so identical text from two forms is reported
      // only once.
      if (!fault.empty() && FReported.insert(fault).second) FFound(f, fault);
      break;
    }
    return false;
  }

 private:
  std::function<void(const TCustomForm*, const std::string&)> FFound;
  std::map<const QWidget*, std::pair<QString, int>> FSeen;
  std::set<std::string> FReported;
};

KvTitleWatch::KvTitleWatch(std::function<void(const TCustomForm* Form, const std::string& Fault)> Found)
    : FFilter(std::make_unique<Filter>(std::move(Found))) {
  // Without a QApplication no filter is installed and no fault is ever found.
  if (qApp != nullptr) qApp->installEventFilter(FFilter.get());
}

KvTitleWatch::~KvTitleWatch() {
  if (qApp != nullptr) qApp->removeEventFilter(FFilter.get());
}
