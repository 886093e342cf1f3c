// The equalizer worker's priorities 4 (Higher) and 5 (Highest) lower its nice value by 5
// and 10 where the limit allows it, and leave it alone where it does not.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>

#include "Thread.h"

namespace {

class NiceProbe : public TThread {
 public:
  NiceProbe() : TThread(true) {}
  int Seen = 99;

 protected:
  void Execute() override { Seen = getpriority(PRIO_PROCESS, ThreadID()); }
};

// Whether this process may set a nice value as low as `nice`.
bool WpMayLower(int nice) {
  rlimit lim{};
  if (getrlimit(RLIMIT_NICE, &lim) == 0 &&
      (lim.rlim_cur == RLIM_INFINITY || 20 - static_cast<long>(lim.rlim_cur) <= nice))
    return true;
  // Privileged processes are not bound by the limit: ask the kernel on this thread.
  const int mine = getpriority(PRIO_PROCESS, GetCurrentThreadId());
  const bool ok = setpriority(PRIO_PROCESS, GetCurrentThreadId(), nice) == 0;
  (void)setpriority(PRIO_PROCESS, GetCurrentThreadId(), mine);
  return ok;
}

TEST(WorkerPriority, HigherAndHighestLowerTheNiceValueWhereAllowed) {
  const int base = getpriority(PRIO_PROCESS, 0);
  struct Row {
    Integer priority;  // as the 15-band dialog stores it
    int offset;
  } rows[] = {{3, 0}, {4, -5}, {5, -10}};
  for (const Row& r : rows) {
    NiceProbe t;
    t.SetPriority(static_cast<TThreadPriority>(r.priority));
    t.Resume();
    t.WaitFor();
    const int want = std::max(base + r.offset, -20);
    // Refused, the worker runs as before.
    EXPECT_EQ(t.Seen, WpMayLower(want) ? want : base) << r.priority;
  }
}

}  // namespace
