// The three equalizer workers as their dialogs use them: the bytes, stream positions,
// clip counts and filter state of the widget-free run of their class, their status
// calls on the user-interface thread at the start and at every progress point, Esc at a
// progress point, and the 15-band worker's priority.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "EqThreadRun.h"

using namespace eqthr;

namespace {

std::vector<Byte> Noise(const TSetup& s, std::uint32_t seed, double scale) {
  return eqtest::Pack(eqtest::Noise(static_cast<size_t>(s.frames) * s.channels, s.bits, seed, scale), s.bits);
}

void ExpectSameAsWidgetFreeRun(const TRunPair& r) {
  EXPECT_EQ(r.result, r.refResult);
  EXPECT_TRUE(r.out == r.refOut) << "output bytes differ (" << r.out.size() << " / " << r.refOut.size()
                                 << ")";
  EXPECT_EQ(r.inPos, r.refInPos);
  EXPECT_EQ(r.outPos, r.refOutPos);
  EXPECT_EQ(r.clips, r.refClips);
  EXPECT_TRUE(r.sameState) << "the class's filter state differs";
  EXPECT_EQ(r.calls, r.expected);
  EXPECT_EQ(r.offMainThread, 0) << "controls touched off the user-interface thread";
}

enum TKind { k15, k7, k3 };

TRunPair RunKind(TKind kind, TStatusBoard& board, const TSetup& s, const std::vector<Byte>& data,
                 int escAtCall = 0, bool pressBeforeStart = false) {
  switch (kind) {
    case k15:
      return RunBoth<TEQ15Thread>(board, s, data, escAtCall, pressBeforeStart);
    case k7:
      return RunBoth<TEQ7Thread>(board, s, data, escAtCall, pressBeforeStart);
    case k3:
      return RunBoth<TEQ3Thread>(board, s, data, escAtCall, pressBeforeStart);
  }
  return {};
}

// Runs follow one another as a dialog's do, so the later rows continue the filter state
// the earlier ones of their class left.
TEST(EqThreads, EachWorkerWritesTheBytesOfTheWidgetFreeRun) {
  struct Case {
    const char* name;
    TKind kind;
    TSetup s;
    double scale;  // of the input noise
  };
  TSetup apply15;  // a clipping whole-file apply with its partial last block
  apply15.frames = 2100 * 16 + 7;
  apply15.bandGain = 1.5f;
  apply15.chGain[0] = 1.3f;
  apply15.clips[0] = 5;
  TSetup preview15;  // the next worker goes on from that state, two-channel output
  preview15.frames = 130 * 16 + 3;
  preview15.first = false;
  preview15.preview = true;
  preview15.two = true;
  preview15.c2 = 1;
  preview15.sr = 1;
  TSetup apply7;  // 24-bit six channels, channel 3 passed through
  apply7.channels = 6;
  apply7.bits = 24;
  apply7.frames = 1000 * 16 + 15;
  apply7.doMask = 0x3B;
  apply7.sr = 1;
  apply7.bandGain = 0.7f;
  TSetup preview3;  // a mono preview, second place silent
  preview3.channels = 1;
  preview3.frames = 60 * 16 + 1;
  preview3.preview = true;
  preview3.two = true;
  preview3.c2 = 10;
  preview3.sr = 2;
  TSetup partial3;  // eight channels, a partial block only
  partial3.channels = 8;
  partial3.frames = 5;
  partial3.bandGain = 2.0f;
  const Case cases[] = {
      {"15-band apply", k15, apply15, 0.9},        {"15-band preview after it", k15, preview15, 0.5},
      {"7-band 24-bit apply", k7, apply7, 0.8},    {"3-band mono preview", k3, preview3, 0.6},
      {"3-band partial block", k3, partial3, 0.9},
  };
  TStatusBoard board;
  unsigned seed = 70;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRunPair r = RunKind(c.kind, board, c.s, Noise(c.s, ++seed, c.scale));
    EXPECT_TRUE(r.result);
    ExpectSameAsWidgetFreeRun(r);
  }
}

TEST(EqThreads, ProgressTextsAndEscPoints) {
  const String p0 = "Processing Frame: 0", p1000 = "Processing Frame: 1000", p2000 = "Processing Frame: 2000";
  const String play = "Playing.....";
  struct Case {
    const char* name;
    TKind kind;
    bool preview;
    Integer frames;
    int escAtCall;  // Esc pressed at the start of this status call (from 1); 0 never
    bool pressBeforeStart;
    std::vector<String> texts;
    bool result;
    Integer framesDone;
  };
  const Case cases[] = {
      {"nothing to do", k7, false, 0, 0, false, {p0}, true, 0},
      {"apply of 999 blocks", k3, false, 999 * 16 + 5, 0, false, {p0}, true, 999 * 16 + 5},
      {"apply of 1,000 blocks", k15, false, 16000, 0, false, {p0, p1000}, true, 16000},
      {"Esc at block 2000", k7, false, 2500 * 16 + 3, 3, false, {p0, p1000, p2000}, false, 32000},
      {"preview, Esc at block 50", k15, true, 1024 * 16, 2, false, {play, play}, false, 800},
      {"Esc in the start call waits for a progress point",
       k3,
       false,
       1500 * 16,
       1,
       false,
       {p0, p1000},
       false,
       16000},
      {"no progress point, no Esc test", k3, false, 999 * 16, 1, false, {p0}, true, 999 * 16},
      {"an Esc before the start is forgotten",
       k7,
       true,
       127 * 16 + 9,
       0,
       true,
       {play, play, play},
       true,
       127 * 16 + 9},
  };
  TStatusBoard board;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSetup s;
    s.preview = c.preview;
    s.frames = c.frames;
    const TRunPair r = RunKind(c.kind, board, s, Noise(s, 5, 0.5), c.escAtCall, c.pressBeforeStart);
    std::vector<String> texts;
    for (const TCall& call : r.calls) texts.push_back(call.progress);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.inPos, kHeader + Int64{c.framesDone} * 4);
    EXPECT_EQ(r.outPos, (c.preview ? 0 : kHeader) + Int64{c.framesDone} * 4);
    EXPECT_EQ(static_cast<Int64>(r.out.size()), r.outPos) << "the output holds what was written";
    ExpectSameAsWidgetFreeRun(r);
  }
}

// A preview dialog hands each worker the counts of the one before; the texts show them
// unsigned, channels not equalized keep their text, indicators only ever turn red, and
// each run starts with its red flags clear.
TEST(EqThreads, ClipCountsGoOnFromTheCreatorsValues) {
  TStatusBoard board;
  board.ChCI[2]->Brush()->SetColor(clRed);  // left red by an earlier run: never set back
  TSetup s;
  s.channels = 3;
  s.doMask = 0x5;  // channels 1 and 3
  s.frames = 2000 * 16 + 9;
  s.chGain[0] = 4.0f;
  s.chGain[2] = 0.25f;
  s.clips[0] = 1000;
  s.clips[1] = 7;
  s.clips[2] = 4294967295u;
  const TRunPair first = RunBoth<TEQ15Thread>(board, s, Noise(s, 11, 0.9));
  ExpectSameAsWidgetFreeRun(first);
  ASSERT_EQ(first.calls.size(), 3u);
  EXPECT_EQ(first.calls[0].counts[0], "1000");
  EXPECT_EQ(first.calls[0].counts[1], "keep");
  EXPECT_EQ(first.calls[0].counts[2], "4294967295");
  EXPECT_EQ(first.calls[0].indicatorRepaints, 0u);
  EXPECT_EQ(first.calls[1].colours[0], clRed);
  EXPECT_EQ(first.calls[2].colours[1], kIdleColour);
  EXPECT_EQ(first.calls[2].colours[2], clRed);
  EXPECT_GT(first.clips[0], 1000u);
  EXPECT_EQ(first.clips[1], 7u);
  EXPECT_EQ(first.clips[2], 4294967295u);

  TSetup next = s;  // the next chunk, with the counts handed back
  next.first = false;
  next.preview = true;
  next.frames = 50 * 16;
  std::copy(first.clips.begin(), first.clips.end(), next.clips);
  const TRunPair second = RunBoth<TEQ15Thread>(board, next, Noise(next, 12, 0.9));
  ExpectSameAsWidgetFreeRun(second);
  ASSERT_EQ(second.calls.size(), 2u);
  EXPECT_EQ(second.calls[0].counts[0], std::to_string(first.clips[0]));
  EXPECT_EQ(second.calls[0].indicatorRepaints, 0u) << "red flags start clear";
  EXPECT_EQ(second.calls[1].indicatorRepaints, 1u);
}

// The 15-band worker runs at its dialog's priority (as far as the system lets it rise);
// the other two keep the default.
TEST(EqThreads, The15BandWorkerTakesItsDialogsPriority) {
  struct Case {
    Integer prty;
    TThreadPriority expected;
    int offset;  // nice relative to the process
  };
  const Case cases[] = {{tpNormal, tpNormal, 0},
                        {tpHigher, tpHigher, -5},
                        {tpHighest, tpHighest, -10},
                        {9, tpNormal, 0},
                        {-1, tpNormal, 0}};
  errno = 0;
  const int processNice = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  TStatusBoard board;
  int workerNice = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prty);
    std::unique_ptr<TEQ15Thread> t = board.Create<TEQ15Thread>(c.prty);
    EXPECT_EQ(t->Priority(), c.expected);
    TMemoryStream in, out;
    TSetup s;
    s.frames = 100;
    FillStream(in, Noise(s, 3, 0.5), 0);
    Fill(*t, s, in, out);
    board.onCall = [&] { workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(t->ThreadID())); };
    t->Resume();
    t->WaitFor();
    board.onCall = nullptr;
    EXPECT_TRUE(t->thDoEQ15);
    EXPECT_EQ(out.Size(), 400);
    if (geteuid() == 0)
      EXPECT_EQ(workerNice, std::max(processNice + c.offset, -20));
    else
      EXPECT_LE(workerNice, processNice);
  }
  EXPECT_EQ(board.Create<TEQ7Thread>()->Priority(), tpNormal);
  EXPECT_EQ(board.Create<TEQ3Thread>()->Priority(), tpNormal);
}

// A dialog always waits; a worker freed while it runs still finishes with its fields.
TEST(EqThreads, AWorkerFreedWhileRunningFinishesFirst) {
  TStatusBoard board;
  TMemoryStream in, out;
  TSetup s;
  s.frames = 3000 * 16;
  FillStream(in, Noise(s, 4, 0.5), 0);
  std::unique_ptr<TEQ3Thread> t = board.Create<TEQ3Thread>();
  Fill(*t, s, in, out);
  t->Resume();
  t.reset();
  EXPECT_EQ(out.Position(), Int64{s.frames} * 4);
  EXPECT_EQ(in.Position(), in.Size());
}

}  // namespace
