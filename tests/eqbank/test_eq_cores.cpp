// The whole-file apply spread over 1, 2, 3 and 8 threads gives exactly the serial run:
// the bytes, the clip counts at every progress point, the Esc points, the stream
// positions and the carried filter state, for every bank size and frame layout.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "EqParallel.h"
#include "EqStreamRun.h"
#include "EqTestSupport.h"
#include "Thread.h"

using namespace eqtest;

namespace {

struct TLayout {
  const char* name;
  int channels, bits;
  std::vector<int> off;  // 0-based channels not equalized
  Integer frames;
};

const TLayout kLayouts[] = {
    {"stereo 16-bit", 2, 16, {}, 16 * 2100 + 11},
    {"mono 24-bit", 1, 24, {}, 16 * 1300},
    {"six channels 24-bit, one off", 6, 24, {3}, 16 * 1024 + 5},
};

struct TOutcome {
  TRunResult run;
  TEqRunFields f;
  std::vector<std::string> events;
  std::vector<std::vector<Cardinal>> clipCounts;
  std::vector<std::vector<bool>> red;
};

template <class State>
TOutcome RunOn(State& st, const TLayout& l, int bands, const std::vector<Byte>& in, bool preview, int threads,
               int escAt) {
  TOutcome o;
  o.f = Fields(l.channels, l.bits, l.frames);
  for (int c : l.off) o.f.thDoCh[c] = false;
  o.f.thDoPrev = preview;
  for (int k = 0; k < bands; ++k) o.f.thGains[k] = 0.4f + 0.15f * static_cast<float>(k);
  o.f.thMainGain[0] = 2.5f;  // clips now and then
  o.f.thClipCount[0] = 4294967290u;
  TRecorder rec;
  rec.escAt = escAt;
  o.run = RunBytes(st, o.f, in, rec.Hooks(threads));
  o.events = rec.events;
  o.clipCounts = rec.clipCounts;
  o.red = rec.red;
  return o;
}

template <class State>
void ExpectSameAsSerial(int bands) {
  for (const TLayout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    const std::vector<Byte> in =
        Pack(Noise(static_cast<size_t>(l.channels * l.frames), l.bits, 101, 0.9), l.bits);
    // Preview progress points make every stretch short: the block-by-block run.
    auto serial = std::make_unique<State>();
    const TOutcome ref = RunOn(*serial, l, bands, in, true, 1, 0);
    ASSERT_TRUE(ref.run.result);
    std::unique_ptr<State> first;
    TOutcome firstApply;
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      auto st = std::make_unique<State>();
      const TOutcome o = RunOn(*st, l, bands, in, false, threads, 0);
      EXPECT_TRUE(o.run.result);
      EXPECT_EQ(o.run.inPos, ref.run.inPos);
      EXPECT_TRUE(o.run.out == ref.run.out);
      EXPECT_TRUE(SameState(*st, *serial));
      EXPECT_EQ(0, std::memcmp(st->EqInSmpls, serial->EqInSmpls, sizeof st->EqInSmpls));
      EXPECT_EQ(0, std::memcmp(st->EqChOut, serial->EqChOut, sizeof st->EqChOut));
      for (int c = 0; c < kEqChannels; ++c) EXPECT_EQ(o.f.thClipCount[c], ref.f.thClipCount[c]) << c;
      // The progress points show the same counts whatever the threads ran ahead.
      if (!first) {
        first = std::move(st);
        firstApply = o;
        EXPECT_GE(o.events.size(), 3u);
      } else {
        EXPECT_EQ(o.events, firstApply.events);
        EXPECT_EQ(o.clipCounts, firstApply.clipCounts);
        EXPECT_EQ(o.red, firstApply.red);
      }
    }
    EXPECT_NE(ref.f.thClipCount[0], 4294967290u);
  }
}

TEST(EqCores, FifteenBandsGiveTheSerialRunOnEveryCoreCount) { ExpectSameAsSerial<TEq15State>(15); }
TEST(EqCores, SevenBandsGiveTheSerialRunOnEveryCoreCount) { ExpectSameAsSerial<TEq7State>(7); }
TEST(EqCores, FiveBandsGiveTheSerialRunOnEveryCoreCount) { ExpectSameAsSerial<TEq3State>(5); }

// Esc at the second progress point: the frames and the state of that point, on every
// core count.
// A team whose helpers the system cannot all start goes on with those it has (the calling
// thread at least) and gives the serial run.
TEST(EqCores, ATeamShortOfHelpersGivesTheSerialRun) {
  const TLayout& l = kLayouts[0];
  const std::vector<Byte> in =
      Pack(Noise(static_cast<size_t>(l.channels * l.frames), l.bits, 106, 0.9), l.bits);
  auto serial = std::make_unique<TEq15State>();
  const TOutcome ref = RunOn(*serial, l, 15, in, true, 1, 0);
  for (int allowed : {0, 2}) {
    SCOPED_TRACE(allowed);
    FailTeamThreadStartsForTests(allowed, -1);
    TEqTaskPool pool(8);
    const int team = pool.Start();
    auto st = std::make_unique<TEq15State>();
    const TOutcome o = RunOn(*st, l, 15, in, false, 8, 0);
    FailTeamThreadStartsForTests(0, 0);
    EXPECT_EQ(team, allowed + 1);
    EXPECT_TRUE(o.run.result);
    EXPECT_TRUE(o.run.out == ref.run.out);
    EXPECT_TRUE(SameState(*st, *serial));
    EXPECT_EQ(o.f.thClipCount[0], ref.f.thClipCount[0]);
  }
}

// The threads a run takes by default are the processors the process may run on (as taskset
// limits them), not the machine's.
TEST(EqCores, DefaultThreadsAreTheProcessorsTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "too few processors to limit";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0, n = 0; n < 2; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &two);
      ++n;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  const int limited = EqDefaultThreads();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(limited, 2);
}

TEST(EqCores, EscStopsAtItsPointOnEveryCoreCount) {
  const TLayout l = {"stereo 24-bit", 2, 24, {}, 16 * 3100 + 9};
  const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(2 * l.frames), 24, 102), 24);
  TLayout upTo = l;
  upTo.frames = 16 * 2000;
  auto ref = std::make_unique<TEq3State>();
  const TOutcome stopped =
      RunOn(*ref, upTo, 5, std::vector<Byte>(in.begin(), in.begin() + 6 * upTo.frames), false, 1, 0);
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    auto st = std::make_unique<TEq3State>();
    const TOutcome o = RunOn(*st, l, 5, in, false, threads, 2);
    EXPECT_FALSE(o.run.result);
    EXPECT_EQ(o.events, (std::vector<std::string>{"S0", "S1000", "E", "S2000", "E"}));
    EXPECT_EQ(o.run.inPos, Int64{6} * upTo.frames);
    EXPECT_TRUE(o.run.out == stopped.run.out);
    EXPECT_TRUE(SameState(*st, *ref));
    EXPECT_EQ(0, std::memcmp(st->EqInSmpls, ref->EqInSmpls, sizeof st->EqInSmpls));
    EXPECT_EQ(0, std::memcmp(st->EqChOut, ref->EqChOut, sizeof st->EqChOut));
    EXPECT_EQ(o.f.thClipCount[0], stopped.f.thClipCount[0]);
  }
}

// A status display that raises at a progress point stops every thread; the caller sees
// the exception.
TEST(EqCores, AStatusThatRaisesStopsEveryThread) {
  const Integer frames = 16 * 3000;
  const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(2 * frames), 16, 105), 16);
  for (int threads : {1, 8}) {
    auto st = std::make_unique<TEq15State>();
    TEqRunFields f = Fields(2, 16, frames);
    TEqRunHooks h;
    h.Threads = threads;
    h.Status = [](const TEqRunStatus& s, const TEqRunFields&) {
      if (s.Smp == 2000) throw EReadError("status failed");
    };
    std::vector<Byte> out(static_cast<size_t>(EqRunOutputBytes(f)));
    TEqRunIo io{in.data(), static_cast<Int64>(in.size()), 0, out.data(), static_cast<Int64>(out.size()), 0,
                0};
    EXPECT_THROW(EQ15Run(f, io, h, *st), EReadError);
  }
}

// With no channel equalized the frames are copied as they are, in segments too.
TEST(EqCores, NoChannelEnabledCopiesEveryFrame) {
  const Integer frames = 16 * 1100 + 3;
  const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(3 * frames), 16, 104), 16);
  for (int threads : {1, 3}) {
    auto st = std::make_unique<TEq7State>();
    TEqRunFields f = Fields(3, 16, frames);
    for (bool& d : f.thDoCh) d = false;
    TRecorder rec;
    const TRunResult r = RunBytes(*st, f, in, rec.Hooks(threads));
    EXPECT_TRUE(r.result);
    EXPECT_TRUE(r.out == in);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"S0", "S1000", "E"}));
  }
}

// An output stream that already holds bytes past the run's start: Esc leaves those after
// the stopping point as they were, however far the threads had run ahead.
TEST(EqCores, EscKeepsTheOutputStreamsLaterBytes) {
  const Integer frames = 16 * 2600;
  const std::vector<Byte> data = Pack(Noise(static_cast<size_t>(2 * frames), 16, 103), 16);
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    TMemoryStream in, out;
    in.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
    in.SetPosition(0);
    const std::vector<Byte> old(data.size() + 100, 0x3C);
    out.WriteBuffer(old.data(), static_cast<Int64>(old.size()));
    out.SetPosition(0);
    TEqRunFields f = Fields(2, 16, frames);
    TRecorder rec;
    rec.escAt = 1;
    auto st = std::make_unique<TEq15State>();
    EXPECT_FALSE(EQ15RunStreams(f, in, out, rec.Hooks(threads), *st));
    EXPECT_EQ(out.Position(), 16000 * 4);
    EXPECT_EQ(in.Position(), 16000 * 4);
    ASSERT_EQ(out.Size(), static_cast<Int64>(old.size()));
    const Byte* p = static_cast<const Byte*>(static_cast<const TMemoryStream&>(out).Memory());
    EXPECT_EQ(std::vector<Byte>(p + 16000 * 4, p + old.size()),
              std::vector<Byte>(old.size() - 16000 * 4, 0x3C));
    auto ref = std::make_unique<TEq15State>();
    TEqRunFields g = Fields(2, 16, 16000);
    EXPECT_TRUE(std::vector<Byte>(p, p + 16000 * 4) ==
                RunBytes(*ref, g, std::vector<Byte>(data.begin(), data.begin() + 16000 * 4)).out);
  }
}

// Tasks run ahead with no window: every task once, the commits in order on the calling thread;
// a false commit or a throw in a task or a commit stops the run, no commit follows it, and the
// throw reaches the caller.
TEST(EqCores, TasksAheadCommitInOrderAndStop) {
  struct TCase {
    const char* name;
    int threads, stopAt, throwInWork, throwInCommit;
  };
  const TCase cases[] = {{"whole, one thread", 1, -1, -1, -1}, {"whole, three", 3, -1, -1, -1},
                         {"stopped", 3, 17, -1, -1},           {"task throws", 3, -1, 23, -1},
                         {"commit throws", 3, -1, -1, 11},     {"commit throws, one thread", 1, -1, -1, 11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEqTaskPool pool(c.threads);
    constexpr int kCount = 60;
    std::vector<std::atomic<int>> ran(kCount);
    std::vector<int> committed;
    bool result = false, threw = false;
    try {
      result = RunTasksAhead(
          pool, kCount,
          [&](int t, int slot) {
            EXPECT_GE(slot, 0);
            EXPECT_LT(slot, c.threads);
            ++ran[static_cast<std::size_t>(t)];
            if (t == c.throwInWork) throw EReadError("task failed");
          },
          [&](int t) {
            EXPECT_EQ(ran[static_cast<std::size_t>(t)].load(), 1);
            committed.push_back(t);
            if (t == c.throwInCommit) throw EReadError("commit failed");
            return t != c.stopAt;
          });
    } catch (const EReadError&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throwInWork >= 0 || c.throwInCommit >= 0);
    EXPECT_EQ(result, c.stopAt < 0 && !threw);
    for (std::size_t k = 0; k < committed.size(); ++k) ASSERT_EQ(committed[k], static_cast<int>(k));
    const int last = c.stopAt >= 0 ? c.stopAt : c.throwInCommit >= 0 ? c.throwInCommit : kCount - 1;
    if (c.throwInWork < 0) {
      EXPECT_EQ(committed.size(), static_cast<std::size_t>(last + 1));
    } else {
      EXPECT_LT(committed.size(), static_cast<std::size_t>(c.throwInWork + 1));
    }
    for (const std::atomic<int>& r : ran) EXPECT_LE(r.load(), 1);
  }
}

// A task whose thread the system holds back delays no other: every other task runs and waits
// to be committed while it is held (or a deadline passes).
TEST(EqCores, ATaskHeldBackDelaysNoOther) {
  TEqTaskPool pool(3);
  constexpr int kCount = 200;
  std::mutex m;
  std::condition_variable others;
  int done = 0;
  bool heldTooLong = false;
  std::vector<int> committed;
  EXPECT_TRUE(RunTasksAhead(
      pool, kCount,
      [&](int t, int) {
        std::unique_lock<std::mutex> lock(m);
        if (t == 0) {
          heldTooLong = !others.wait_for(lock, std::chrono::seconds(20), [&] { return done == kCount - 1; });
          return;
        }
        ++done;
        others.notify_all();
      },
      [&](int t) {
        committed.push_back(t);
        return true;
      }));
  EXPECT_FALSE(heldTooLong) << "the other tasks waited for the one held back";
  EXPECT_EQ(committed.size(), static_cast<std::size_t>(kCount));
}

}  // namespace
