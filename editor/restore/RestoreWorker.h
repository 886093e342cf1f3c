// The restoration workers show their own fields in their UpdateStatus: the status view of the
// worker base only calls it on the user-interface thread.
#pragma once
#include <functional>
#include <memory>

#include "WorkerThread.h"

class TRestoreStatusView : public TWorkerStatusView {
 public:
  explicit TRestoreStatusView(std::function<void()> Show) : FShow(std::move(Show)) {}
  void ShowStatus(const TWorkerStatus&) override { FShow(); }

 private:
  std::function<void()> FShow;
};

// The base of the restoration workers: UpdateStatus is the worker's own.
class TRestoreWorker : public TWorkerThread {
 public:
  TRestoreWorker() : TWorkerThread(std::make_unique<TRestoreStatusView>([this] { UpdateStatus(); })) {}

 protected:
  virtual void UpdateStatus() = 0;
  TWorkerStatus StatusShown() const override { return {}; }
  // Smp := Count and UpdateStatus on the user-interface thread.
  void Report(Integer Count) { ShowProgress(Count); }
};
