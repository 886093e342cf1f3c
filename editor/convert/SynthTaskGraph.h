// Tasks with prerequisites, run on a team of threads or in their order on the calling thread.
// A task reports stage captions and a counter through its context; the calling thread shows
// them in the order of the tasks, as a one-thread run would, while the team works.
#pragma once
#include <functional>
#include <vector>

#include "SysTypes.h"

class TEqTaskPool;

class TSynthTaskCtx {
 public:
  virtual ~TSynthTaskCtx() = default;
  virtual void Stage(const String& Caption) = 0;
  virtual void Count(Cardinal Frame) = 0;
  // The thread the task runs on, 0 to Threads - 1: what a thread keeps for its tasks.
  virtual int Slot() const = 0;
};

class TSynthTaskGraph {
 public:
  using TFn = std::function<void(TSynthTaskCtx&)>;
  // Adds a task that starts once the tasks Deps (added before it) have ended; its index. On a
  // team, of the tasks ready the one of the highest Priority starts first (the long runs that
  // would otherwise end last), then the one added first.
  int Add(std::vector<int> Deps, TFn Fn, int Priority = 0);
  // Runs every task: Threads 1 in their order on this thread, else on a team of Threads
  // with this thread showing the captions (fewer when the system starts fewer, and in their
  // order on this thread when it starts none). The first exception stops the run: no task
  // starts after it, and it is rethrown once the running ones have ended.
  void Run(int Threads, const std::function<void(const String&)>& Stage,
           const std::function<void(Cardinal)>& Count);

 private:
  struct TTask {
    std::vector<int> Deps;
    TFn Fn;
    int Priority = 0;
  };
  std::vector<TTask> Tasks;
  void RunTeam(TEqTaskPool& Pool, const std::function<void(const String&)>& Stage,
               const std::function<void(Cardinal)>& Count);
};
