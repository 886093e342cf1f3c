// The run's control: progress and Esc points, carried state from run to run (one run
// equals two split runs), the serial and the multi-core block paths giving the
// same bytes, and the refused frame geometries.
#include <gtest/gtest.h>

#include <memory>

#include "EqTestSupport.h"

using namespace eqtest;

namespace {

std::vector<std::string> Expected(std::initializer_list<const char*> items) {
  return std::vector<std::string>(items.begin(), items.end());
}

// Apply runs report status after every 1,000 blocks and preview runs after every 50, each report
// followed by one Esc poll. The S0 report always comes first with no poll after it, and a trailing
// partial block adds no report. Esc seen at a poll stops the run there with a false result.
TEST(EqControl, ProgressAndEscSchedule) {
  struct Case {
    const char* name;
    bool preview;
    Integer full, part;
    int escAt;  // Esc seen from this poll on; 0 never
    std::vector<std::string> events;
    bool result;
    Integer framesDone;
  };
  const std::vector<Case> cases = {
      {"no frames", false, 0, 0, 0, Expected({"S0"}), true, 0},
      {"partial block only", true, 0, 9, 1, Expected({"S0"}), true, 9},
      {"apply of 999 blocks", false, 999, 5, 1, Expected({"S0"}), true, 999 * 16 + 5},
      {"apply of 1000 blocks", false, 1000, 0, 0, Expected({"S0", "S1000", "E"}), true, 16000},
      {"apply, Esc at 2000", false, 2500, 3, 2, Expected({"S0", "S1000", "E", "S2000", "E"}), false, 32000},
      {"preview of 127 blocks", true, 127, 15, 0, Expected({"S0", "S50", "E", "S100", "E"}), true,
       127 * 16 + 15},
      {"preview, Esc held", true, 1024, 0, 1, Expected({"S0", "S50", "E"}), false, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must give the same events and counts on one thread and on three.
    for (int threads : {1, 3}) {
      auto st = std::make_unique<TEq3State>();
      TEqRunFields f = Fields(1, 16, 0);
      f.thDoPrev = c.preview;
      f.thFullEQFrames = c.full;
      f.thPartEQFrames = c.part;
      TRecorder rec;
      rec.escAt = c.escAt;
      // The input holds exactly full × 16 + part frames of mono 16-bit audio. So InPos and the
      // output size are both two bytes per frame done; for example, 2,000 blocks stopped by Esc
      // give 64,000 bytes.
      const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(c.full * 16 + c.part), 16, 1), 16);
      const TRunResult r = RunBytes(*st, f, in, rec.Hooks(threads));
      EXPECT_EQ(rec.events, c.events);
      EXPECT_EQ(r.result, c.result);
      EXPECT_EQ(r.inPos, Int64{c.framesDone} * 2);
      EXPECT_EQ(static_cast<Int64>(r.out.size()), Int64{c.framesDone} * 2);
    }
  }
}

// The same chunk, cut where the caller likes (at whole blocks), gives the same frames.
template <class State>
void ExpectSplitEqualsWhole(Integer firstFrames, Integer totalFrames, int bits) {
  const int ch = 2;
  const std::vector<Integer> in = Noise(static_cast<size_t>(ch * totalFrames), bits, 21, 0.8);
  const std::vector<Byte> bytes = Pack(in, bits);
  // The cut falls after firstFrames frames, in bytes frames × channels × bytes per sample.
  const size_t cut = static_cast<size_t>(firstFrames) * ch * (bits / 8);

  auto whole = std::make_unique<State>();
  TEqRunFields f = Fields(ch, bits, totalFrames);
  f.thMainGain[0] = 1.25f;
  f.thClipCount[0] = 3;
  const TRunResult one = RunBytes(*whole, f, bytes);

  auto split = std::make_unique<State>();
  TEqRunFields g = Fields(ch, bits, firstFrames);
  g.thMainGain[0] = 1.25f;
  g.thClipCount[0] = 3;
  const TRunResult a = RunBytes(*split, g, std::vector<Byte>(bytes.begin(), bytes.begin() + cut));
  // h copies g after the first run, so it starts from the clip counts that run left. It also
  // clears thFirst so the filter state carries on.
  TEqRunFields h = g;
  h.thFirst = false;
  h.thFullEQFrames = (totalFrames - firstFrames) >> 4;
  h.thPartEQFrames = (totalFrames - firstFrames) & 15;
  const TRunResult b = RunBytes(*split, h, std::vector<Byte>(bytes.begin() + cut, bytes.end()));

  std::vector<Byte> joined = a.out;
  joined.insert(joined.end(), b.out.begin(), b.out.end());
  EXPECT_TRUE(joined == one.out) << "split output differs";
  // The split's final clip counts and carried state must equal the single run's.
  EXPECT_EQ(h.thClipCount[0], f.thClipCount[0]);
  EXPECT_EQ(h.thClipCount[1], f.thClipCount[1]);
  EXPECT_TRUE(SameState(*split, *whole));
}

TEST(EqControl, TwoRunsOf4096FramesEqualOneRunOf8192) {
  ExpectSplitEqualsWhole<TEq15State>(4096, 8192, 16);
  ExpectSplitEqualsWhole<TEq7State>(4096, 8192, 24);
  ExpectSplitEqualsWhole<TEq3State>(4096, 8192, 16);
  ExpectSplitEqualsWhole<TEq15State>(16 * 70, 16 * 70 + 16 * 1200 + 7, 24);
  // Stretches of whole progress intervals followed by single blocks.
  ExpectSplitEqualsWhole<TEq3State>(16 * 1030, 16 * 2060 + 3, 16);
}

// The block-by-block path (short stretches between progress points) and the large-block
// path on one or several cores give the same bytes, counts and state.
TEST(EqControl, BlockPathAndMultiCorePathAgree) {
  // Four 16-bit channels over 2,100 blocks plus 11 frames. Channel 1 is off, and channel 0 runs at
  // main gain 3 with rising band gains.
  const Integer frames = 16 * 2100 + 11;
  const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(4 * frames), 16, 33), 16);
  struct Variant {
    bool preview;
    int threads;
  };
  std::vector<TRunResult> results;
  std::vector<std::unique_ptr<TEq15State>> states;
  std::vector<TEqRunFields> fields;
  // The preview run on one thread is the reference. The apply runs on 1, 2 and 8 threads must
  // match its bytes, carried state, EqInSmpls, EqChOut and clip counts.
  for (Variant v : {Variant{true, 1}, Variant{false, 1}, Variant{false, 2}, Variant{false, 8}}) {
    states.push_back(std::make_unique<TEq15State>());
    TEqRunFields f = Fields(4, 16, frames);
    f.thDoCh[1] = false;
    f.thDoPrev = v.preview;
    f.thMainGain[0] = 3.0f;
    for (int k = 0; k < 15; ++k) f.thGains[k] = 0.5f + 0.1f * k;
    TRecorder rec;
    results.push_back(RunBytes(*states.back(), f, in, rec.Hooks(v.threads)));
    fields.push_back(f);
  }
  for (size_t i = 1; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(results[i].out == results[0].out);
    EXPECT_TRUE(SameState(*states[i], *states[0]));
    EXPECT_EQ(0, std::memcmp(states[i]->EqInSmpls, states[0]->EqInSmpls, sizeof states[0]->EqInSmpls));
    EXPECT_EQ(0, std::memcmp(states[i]->EqChOut, states[0]->EqChOut, sizeof states[0]->EqChOut));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(fields[i].thClipCount[c], fields[0].thClipCount[c]);
  }
  // Main gain 3 on channel 0 must clip at least once, or the clip comparison would prove nothing.
  EXPECT_GT(fields[0].thClipCount[0], 0u);
}

// Esc at a progress point leaves the filter state as the blocks up to that point left it,
// however far the cores had run ahead.
TEST(EqControl, EscLeavesTheStateOfItsProgressPoint) {
  // Esc seen at the second poll stops at the 2,000-block progress point. So the expected bytes and
  // state come from a run over exactly the first 16 × 2,000 frames, at 4 bytes each.
  const Integer frames = 16 * 3500 + 4;
  const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(2 * frames), 16, 77), 16);
  auto upTo = std::make_unique<TEq7State>();
  TEqRunFields g = Fields(2, 16, 16 * 2000);
  const TRunResult stopped = RunBytes(*upTo, g, std::vector<Byte>(in.begin(), in.begin() + 4 * 16 * 2000));
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    auto st = std::make_unique<TEq7State>();
    TEqRunFields f = Fields(2, 16, frames);
    TRecorder rec;
    rec.escAt = 2;
    const TRunResult r = RunBytes(*st, f, in, rec.Hooks(threads));
    EXPECT_FALSE(r.result);
    EXPECT_TRUE(r.out == stopped.out);
    EXPECT_TRUE(SameState(*st, *upTo));
    EXPECT_EQ(0, std::memcmp(st->EqInSmpls, upTo->EqInSmpls, sizeof st->EqInSmpls));
    EXPECT_EQ(0, std::memcmp(st->EqChOut, upTo->EqChOut, sizeof st->EqChOut));
    EXPECT_EQ(f.thClipCount[0], g.thClipCount[0]);
  }
}

// A cleared start forgets everything an earlier run left; without it the run goes on.
TEST(EqControl, ClearedStartForgetsEarlierRuns) {
  // The frame counts are 5 (a partial block only), 20 (one block plus four frames) and 1,280 (80
  // blocks).
  for (Integer frames : {5, 20, 16 * 80}) {
    SCOPED_TRACE(frames);
    const std::vector<Byte> noise = Pack(Noise(2 * 300, 16, 40), 16);
    const std::vector<Byte> in = Pack(Noise(static_cast<size_t>(2 * frames), 16, 41), 16);
    auto used = std::make_unique<TEq7State>();
    TEqRunFields w = Fields(2, 16, 300);
    RunBytes(*used, w, noise);
    auto fresh = std::make_unique<TEq7State>();
    TEqRunFields f = Fields(2, 16, frames);
    // used carries the state of a 300-frame run. With thFirst set, it must give the same bytes and
    // end state as a fresh state.
    const TRunResult a = RunBytes(*used, f, in);
    const TRunResult b = RunBytes(*fresh, f, in);
    EXPECT_TRUE(a.out == b.out);
    EXPECT_TRUE(SameState(*used, *fresh));
    f.thFirst = false;
    // again starts as a copy of used, then a cleared run over the noise gives it a different
    // history. With thFirst cleared, the two states then give different bytes on the same input.
    auto again = std::make_unique<TEq7State>(*used);
    RunBytes(*again, w, noise);  // a different history
    EXPECT_FALSE(RunBytes(*again, f, in).out == RunBytes(*used, f, in).out);
  }
}

TEST(EqControl, EachWorkerClassKeepsItsOwnStateFromRunToRun) {
  const std::vector<Byte> in = Pack(Noise(2 * 64, 16, 50), 16);
  TEqRunFields f = Fields(2, 16, 32);
  const std::vector<Byte> first(in.begin(), in.begin() + 128), second(in.begin() + 128, in.end());
  // EQ15Run without a state argument works on the held 15-band state that EQ15FilterState returns.
  // Two such runs must leave the held 7- and 3-band states as they were.
  const TEq7State seven = EQ7FilterState();
  const TEq3State three = EQ3FilterState();
  TEqRunHooks hooks;
  std::vector<Byte> out(256);
  // 128 input bytes are 32 frames of two 16-bit channels. The output buffer is sized for both
  // runs.
  TEqRunIo io{first.data(), 128, 0, out.data(), 256, 0};
  ASSERT_TRUE(EQ15Run(f, io, hooks));
  f.thFirst = false;
  io.In = second.data();
  // Only the input is swapped and rewound. OutPos stays at 128, so the second run fills the rest
  // of out.
  io.InPos = 0;
  ASSERT_TRUE(EQ15Run(f, io, hooks));
  EXPECT_TRUE(SameState(EQ7FilterState(), seven));
  EXPECT_TRUE(SameState(EQ3FilterState(), three));

  auto whole = std::make_unique<TEq15State>();
  TEqRunFields g = Fields(2, 16, 64);
  // The two halves together equal one 64-frame run on a fresh state, and the held state ends where
  // that state does.
  EXPECT_TRUE(RunBytes(*whole, g, in).out == out);
  EXPECT_TRUE(SameState(*whole, EQ15FilterState()));
}

// The frame buffer holds eight channels of the sample width: a larger (or empty) frame,
// an unknown sample width or more than 15 trailing frames is refused before anything is
// read, written or filtered, with the result false.
TEST(EqControl, RefusesFramesTheBufferCannotHold) {
  struct Case {
    Word bits, blockAlign, playAlign;
    bool two;
    Integer part;
    bool ok;
  };
  // Eight channels fit: 16-bit frames of up to 16 bytes and 24-bit frames of up to 24 bytes pass.
  // Sizes of 17, 25 and 0, and widths of 8 and 32 bits, are refused. With thOutputTwo, a play
  // frame of 16 bytes passes and 18 is refused, and 16 trailing frames are refused.
  const Case cases[] = {
      {16, 16, 4, false, 3, true},  {16, 17, 4, false, 3, false}, {24, 24, 6, false, 3, true},
      {24, 25, 6, false, 3, false}, {16, 0, 4, false, 3, false},  {8, 2, 2, false, 3, false},
      {32, 8, 8, false, 3, false},  {16, 4, 16, true, 3, true},   {16, 4, 18, true, 3, false},
      {16, 4, 4, false, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, align " << c.blockAlign << "/" << c.playAlign);
    auto st = std::make_unique<TEq15State>();
    TEqRunFields w = Fields(2, 16, 40);
    // The state first runs on noise, so a refused run that changed it would show.
    RunBytes(*st, w, Pack(Noise(80, 16, 60), 16));
    const TEq15State before = *st;

    TEqRunFields f = Fields(8, 16, 0);
    f.thBits = c.bits;
    f.thBlockAlign = c.blockAlign;
    f.thPlayBlockAlign = c.playAlign;
    f.thOutputTwo = c.two;
    f.thFullEQFrames = 2;
    f.thPartEQFrames = c.part;
    // The geometry check alone ignores the trailing frame count, so it reports valid for the case
    // with 16 trailing frames.
    EXPECT_EQ(EqFrameGeometryValid(f), c.ok || c.part > 15);
    std::vector<Byte> in(40 * 32, 0x11), out(40 * 32, 0xA5);
    TEqRunIo io{in.data(), static_cast<Int64>(in.size()), 0, out.data(), static_cast<Int64>(out.size()), 0};
    TRecorder rec;
    EXPECT_EQ(EQ15Run(f, io, rec.Hooks(), *st), c.ok);
    // The S0 report comes even when the run is refused.
    EXPECT_EQ(rec.events, Expected({"S0"}));
    // A refusal leaves both positions at 0, the output still 0xA5 and the state as it was.
    if (!c.ok) {
      EXPECT_EQ(io.InPos, 0);
      EXPECT_EQ(io.OutPos, 0);
      EXPECT_EQ(out, std::vector<Byte>(out.size(), 0xA5));
      EXPECT_TRUE(SameState(*st, before));
    }
  }
}

// An enabled channel whose bytes lie past the end of the frame takes no part.
TEST(EqControl, ChannelsOutsideTheFrameTakeNoPart) {
  const std::vector<Byte> in = Pack(Noise(2 * 40, 16, 70), 16);
  auto a = std::make_unique<TEq15State>();
  auto b = std::make_unique<TEq15State>();
  TEqRunFields f = Fields(2, 16, 40);
  const TRunResult plain = RunBytes(*a, f, in);
  // Channels 2 and 7 are enabled but lie past the two-channel frame. Output, state and channel 2's
  // clip count stay as they were without them.
  f.thDoCh[2] = f.thDoCh[7] = true;
  const TRunResult extra = RunBytes(*b, f, in);
  EXPECT_TRUE(plain.out == extra.out);
  EXPECT_TRUE(SameState(*a, *b));
  EXPECT_EQ(f.thClipCount[2], 0u);
}

TEST(EqControl, ShortInputIsAReadError) {
  auto st = std::make_unique<TEq3State>();
  TEqRunFields f = Fields(2, 16, 40);
  std::vector<Byte> in(4 * 40 + 1), out(4 * 40);
  // An input size of 39 frames for a 40-frame run throws EReadError. With enough input but room
  // for only 39 frames of output, the run throws EWriteError.
  TEqRunIo io{in.data(), 4 * 39, 0, out.data(), static_cast<Int64>(out.size()), 0};
  EXPECT_THROW(EQ3Run(f, io, {}, *st), EReadError);
  io.InSize = 4 * 40 + 1;
  io.OutSize = 4 * 39;
  EXPECT_THROW(EQ3Run(f, io, {}, *st), EWriteError);
}

}  // namespace
