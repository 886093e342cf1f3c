// The mixer's stream steps in both modes and the window's rules without widgets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <vector>

#include "MxrHeader.h"
#include "MxrModel.h"
#include "MxrPasses.h"
#include "MxrTestFormats.h"
#include "SampleCodec.h"
#include "TestEnv.h"

namespace {

// Packs each value into a 2-byte sample, in order, so alternating values give interleaved stereo
// frames that wave::LoadS16 reads back.
std::vector<std::uint8_t> MpFrames16(const std::vector<int>& v) {
  std::vector<std::uint8_t> b(v.size() * 2);
  for (std::size_t i = 0; i < v.size(); ++i) wave::StoreSample(&b[i * 2], 2, v[i]);
  return b;
}

// Streams of one mode: memory, or files in a private folder.
struct MpStreams {
  // In file mode each instance gets its own temporary subfolder; in memory mode Dir stays empty
  // and is never used.
  explicit MpStreams(bool files) : Files(files), Dir(files ? KvMakeTempSubdir("mxrpass") : "") {}
  // Names must differ within one instance, since fmCreate makes each file afresh; the stream is
  // rewound to 0 so the code under test reads the given bytes from the start.
  std::unique_ptr<TStream> Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<TStream> s;
    if (Files)
      s = std::make_unique<TFileStream>(Dir + "/" + name, fmCreate);
    else
      s = std::make_unique<TMemoryStream>();
    if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    s->SetPosition(0);
    return s;
  }
  // Reads the whole stream and puts the position back, so taking the bytes does not disturb a
  // position the caller checks afterwards.
  static std::vector<std::uint8_t> All(TStream& s) {
    const Int64 pos = s.Position();
    std::vector<std::uint8_t> b(static_cast<std::size_t>(s.Size()));
    s.SetPosition(0);
    s.ReadBuffer(b.data(), static_cast<Int64>(b.size()));
    s.SetPosition(pos);
    return b;
  }
  bool Files;
  std::string Dir;
};

// Output of 3,000 stereo frames (header of 44 zero bytes) holding its own ramp; lane 1 of
// 1,500 frames at output frame 2,000 (cut at the end), lane 2 of 500 frames at frame 1 with
// only its right channel mixed.
struct MpMixResult {
  // out and inter are whole copies of the output and intermediate streams; the positions are taken
  // where each pass leaves them.
  std::vector<std::uint8_t> out, inter;
  std::int32_t peak = 0;
  Int64 outPos = 0, lane1Pos = 0, lane2Pos = 0;
};

// Runs pass one (sums into the intermediate, finding the peak), then pass two (scales the sums
// back into the output), and returns everything the mode comparison needs.
MpMixResult MpRunApplyMix(bool files) {
  MpStreams st(files);
  const TMxrFormat f = MxrStereo16();
  std::vector<int> o, l1, l2;
  // Frame i of the output holds left i and right -i, so any sum at an unmixed frame shows the
  // output's own samples.
  for (int i = 0; i < 3000; ++i) o.insert(o.end(), {i, -i});
  for (int i = 0; i < 1500; ++i) l1.insert(l1.end(), {20000, 7});
  for (int i = 0; i < 500; ++i) l2.insert(l2.end(), {9999, 30000});
  // The output's data follows a 44-byte header of zeros; both passes start at byte 44 so that the
  // header stays untouched.
  std::vector<std::uint8_t> ob(44, 0);
  const auto od = MpFrames16(o);
  ob.insert(ob.end(), od.begin(), od.end());
  auto out = st.Make("out", ob);
  auto lane1 = st.Make("l1", MpFrames16(l1));
  auto lane2 = st.Make("l2", MpFrames16(l2));
  auto inter = st.Make("inter", {});
  // Each lane gives its stream, a 1-based first and end frame on the output, and a per-channel mix
  // mask; a 0 entry leaves that channel out.
  std::vector<TMxrPassLane> lanes(2);
  lanes[0] = {lane1.get(), 2000, 3500, {kMxrMixChan, kMxrMixChan}};
  lanes[1] = {lane2.get(), 1, 501, {0, kMxrMixChan}};
  MpMixResult r;
  std::vector<std::int32_t> progress;
  out->SetPosition(44);
  EXPECT_EQ(
      MxrSumPass(*out, f, 3000, 1, lanes, *inter, r.peak, [&](std::int32_t s) { progress.push_back(s); }),
      TMxrPassResult::Ok);
  // One progress call every 1,000 frames, starting at 0: 3,000 frames give 0, 1,000 and 2,000.
  EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 1000, 2000}));
  r.lane1Pos = lane1->Position();
  r.lane2Pos = lane2->Position();
  // Pass two reads the sums from the intermediate's start and writes over the output's data, so
  // both streams are rewound first.
  out->SetPosition(44);
  inter->SetPosition(0);
  EXPECT_EQ(MxrBalancePass(*inter, f, 3000, r.peak, *out, {}), TMxrPassResult::Ok);
  r.outPos = out->Position();
  r.out = MpStreams::All(*out);
  r.inter = MpStreams::All(*inter);
  return r;
}

TEST(MixerPasses, ApplyMixGivesTheSameBytesInBothModes) {
  const MpMixResult mem = MpRunApplyMix(false);
  const MpMixResult fle = MpRunApplyMix(true);
  EXPECT_EQ(mem.out, fle.out);
  EXPECT_EQ(mem.inter, fle.inter);
  EXPECT_EQ(mem.peak, fle.peak);
  EXPECT_EQ(mem.outPos, fle.outPos);
  // The lane whose window runs past the output's last frame is cut there: 1,001 frames read.
  EXPECT_EQ(mem.lane1Pos, 1001 * 4);
  EXPECT_EQ(mem.lane2Pos, 500 * 4);
  EXPECT_EQ(mem.outPos, 44 + 3000 * 4);
  // Peak: frame 1 right = 0 + 30000; frame 2999 left = 2998 + 20000.
  EXPECT_EQ(mem.peak, 30000);
  // The intermediate holds one 32-bit sum per channel per frame, so frame f, channel c sits at
  // byte (f × 2 + c) × 4; f here counts from 0 while lane windows count from 1.
  auto sum = [&](std::size_t frame, int ch) {
    return static_cast<std::int32_t>(wave::LoadLE32(&mem.inter[(frame * 2 + ch) * 4]));
  };
  EXPECT_EQ(sum(0, 0), 0);      // lane 2's left channel is not mixed
  EXPECT_EQ(sum(0, 1), 30000);  // its right one is, over the output's own 0
  EXPECT_EQ(sum(600, 0), 600);  // no lane here: the output's own samples
  // Index 1,999 is output frame 2,000, lane 1's first frame: 1,999 + 20,000.
  EXPECT_EQ(sum(1999, 0), 21999);
  // One frame before lane 1 starts, only the output's ramp remains.
  EXPECT_EQ(sum(1998, 0), 1998);
  // The loudest sample becomes 32,760; the header is untouched.
  EXPECT_EQ(wave::LoadS16(&mem.out[44 + 2]), 32760);
  EXPECT_EQ(std::vector<std::uint8_t>(mem.out.begin(), mem.out.begin() + 44),
            std::vector<std::uint8_t>(44, 0));
}

// With a peak of 0, pass two must write silence rather than divide: 128 for the unsigned 8-bit
// layout, 0 for 16-bit.
TEST(MixerPasses, SilentMixStaysSilentWithoutDividing) {
  for (TReadType rd : {M8, M16}) {
    TMxrFormat f = MxrStereo16();
    f.NumChn = 1;
    f.RdType = rd;
    f.BlockAlign = rd == M8 ? 1 : 2;
    TMemoryStream inter, out;
    // Forty mono frames of 4-byte sums, all zero.
    std::vector<std::uint8_t> zeros(40 * 4, 0);
    inter.WriteBuffer(zeros.data(), static_cast<Int64>(zeros.size()));
    inter.SetPosition(0);
    ASSERT_EQ(MxrBalancePass(inter, f, 40, 0, out, {}), TMxrPassResult::Ok);
    const auto b = MpStreams::All(out);
    for (std::uint8_t x : b) EXPECT_EQ(x, rd == M8 ? 128 : 0);
  }
}

// The lane window 1 to 21 needs twenty frames, but the lane holds only ten.
TEST(MixerPasses, AShortReadStopsThePass) {
  const TMxrFormat f = MxrStereo16();
  TMemoryStream out, lane, inter;
  std::vector<std::uint8_t> b(44 + 100 * 4, 0);
  out.WriteBuffer(b.data(), static_cast<Int64>(b.size()));
  lane.WriteBuffer(b.data(), 40);  // ten frames where twenty are expected
  out.SetPosition(44);
  lane.SetPosition(0);
  std::vector<TMxrPassLane> lanes{{&lane, 1, 21, {kMxrMixChan, kMxrMixChan}}};
  std::int32_t peak = 0;
  EXPECT_EQ(MxrSumPass(out, f, 100, 1, lanes, inter, peak, {}), TMxrPassResult::ReadFailed);
  TMemoryStream shortInter;
  // An empty intermediate cannot supply five frames of sums.
  EXPECT_EQ(MxrBalancePass(shortInter, f, 5, 10, out, {}), TMxrPassResult::ReadFailed);
}

// Ten mono frames of 1,000; the fade-in scales the first four by 0, 0.2, 0.4 and 0.6, leaving the
// position after them at byte 8.
TEST(MixerPasses, FadesOnStreams) {
  for (bool files : {false, true}) {
    MpStreams st(files);
    TMxrFormat f = MxrStereo16();
    f.NumChn = 1;
    f.RdType = M16;
    f.BlockAlign = 2;
    auto lane = st.Make("lane", MpFrames16(std::vector<int>(10, 1000)));
    ASSERT_EQ(MxrFadeInStream(*lane, f, 4), TMxrPassResult::Ok);
    EXPECT_EQ(lane->Position(), 8);
    // The fade-out leaves the position at the stream's end, 10 frames × 2 bytes.
    ASSERT_EQ(MxrFadeOutStream(*lane, f, 4), TMxrPassResult::Ok);
    EXPECT_EQ(lane->Position(), 20);
    const auto b = MpStreams::All(*lane);
    // The fade-out covers frames 6 to 9 (1, 0.8, 0.6, 0.4); then the last frame becomes silence.
    const std::vector<int> want{0, 200, 400, 600, 1000, 1000, 1000, 800, 600, 0};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(wave::LoadS16(&b[i * 2]), want[i]) << i;
  }
}

// Thirty stereo 8-bit frames add 60 bytes of 128; the file grows to 124 bytes, so offset 4 holds
// 124 − 8 = 116 and offset 40 holds the 20 data bytes already there plus 60, which is 80.
TEST(MixerPasses, ExpandAppendsSilenceAndPatchesTheSizes) {
  for (bool files : {false, true}) {
    MpStreams st(files);
    TMxrFormat f = MxrStereo16();
    f.NumChn = 2;
    f.RdType = S8;
    f.BlockAlign = 2;
    f.BitSample = 8;
    auto hdr = MakeMxrNewFileHeader(false, 2, 44100, 8, 0, 20);
    // Pads the header to 64 bytes with 8-bit silence, so the file holds 20 bytes of data.
    hdr.resize(64, 128);
    auto out = st.Make("out", hdr);
    ASSERT_EQ(MxrExpandStream(*out, f, 30, !files), TMxrPassResult::Ok);
    const auto b = MpStreams::All(*out);
    ASSERT_EQ(b.size(), 64u + 60);
    EXPECT_EQ(wave::LoadLE32(&b[4]), 116u);
    EXPECT_EQ(wave::LoadLE32(&b[40]), 80u);
    for (std::size_t i = 64; i < b.size(); ++i) EXPECT_EQ(b[i], 128);
  }
}

// Three stereo frames: full positive, zero and full negative.
TEST(MixerPasses, ImageStopsAtTheLastFrame) {
  TMemoryStream s;
  const auto b = MpFrames16({32767, 32767, 0, 0, -32768, -32768});
  s.WriteBuffer(b.data(), static_cast<Int64>(b.size()));
  TMxrFormat f = MxrStereo16();
  std::vector<std::int32_t> rows(102, -1);
  std::uint32_t hf = 0;
  // Returns 3, the frames present, though 100 were asked for; rows past the last frame keep their
  // −1 fill, and 32,767 maps to row 0 while −32,768 maps to row 38, one less than the height of
  // 39.
  EXPECT_EQ(MxrBuildImage(s, 0, f, 100, 39, 0, kMxrNoPlayCh, rows.data(), hf), 3);
  EXPECT_EQ(hf, 1u);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[2], 38);
  EXPECT_EQ(rows[3], -1);
}

TEST(MixerRules, AddToOutputAndExpansionCounts) {
  // 1,000-frame stereo 16-bit output (4,044 bytes) and a 2,000-frame lane: 45,090 frames.
  EXPECT_EQ(MxrAddToOutputCount(4044, 8000, 4, 44100), std::optional<std::uint32_t>(45090));
  // Data shorter than the lane by up to HdrSize - BlockAlign bytes: no growth (the slack).
  EXPECT_EQ(MxrAddToOutputCount(44 + 8000 - 40, 8000, 4, 44100), std::nullopt);
  EXPECT_TRUE(MxrAddToOutputCount(44 + 8000 - 44, 8000, 4, 44100).has_value());
  // 500 with true at 48,000 gives half a second, 24,000 frames; zero gives 0 and a negative count
  // is refused.
  EXPECT_EQ(MxrExpandCount(500, true, 48000), std::optional<std::uint32_t>(24000));
  EXPECT_EQ(MxrExpandCount(0, false, 48000), std::optional<std::uint32_t>(0));
  EXPECT_EQ(MxrExpandCount(-5, false, 48000), std::nullopt);
  // 0xFFFFFFFF is the largest size that fits the 32-bit size fields; one more does not.
  EXPECT_TRUE(MxrFitsWaveSizes(0xFFFFFFFFull));
  EXPECT_FALSE(MxrFitsWaveSizes(0x100000000ull));
  EXPECT_EQ(MxrSamplesToMs(44100, 44100), 1000);
  // Ten samples, far under a millisecond, still give 1.
  EXPECT_EQ(MxrSamplesToMs(10, 44100), 1);
  EXPECT_EQ(MxrMsToSamples(1000, 44100), 44100);
  // "0" gives 240 seconds; text that is not a non-negative number is refused.
  EXPECT_EQ(MxrNewFileSeconds("0"), std::optional<std::uint32_t>(240));
  EXPECT_EQ(MxrNewFileSeconds("30"), std::optional<std::uint32_t>(30));
  EXPECT_EQ(MxrNewFileSeconds("abc"), std::nullopt);
  EXPECT_EQ(MxrNewFileSeconds("-3"), std::nullopt);
  EXPECT_EQ(MxrNewFileSeconds(""), std::nullopt);
}

TEST(MixerRules, MemoryTestInSixtyFourBits) {
  // With these arguments the limit lies between 899 and 900; a fourth argument of 8 turns 800 down
  // as well.
  EXPECT_TRUE(MxrFitsMemory(899, 1, 1000));
  EXPECT_FALSE(MxrFitsMemory(900, 1, 1000));
  EXPECT_FALSE(MxrFitsMemory(800, 1, 1000, 8));
  // An 8-bit mono output above 1 GB needs more than 4 GB of sums: it must not pass.
  EXPECT_FALSE(MxrFitsMemory(0x40000001ull * 4, 1, 0xFFFFFFFFull));
}

TEST(MixerRules, PreviewWindowBounds) {
  // The window ends 10,000 frames after 50,000 plus two seconds (88,200 frames at 44,100); its
  // start, which would fall before frame 1, is held at 1.
  const TMxrPreviewWindow a = MxrPreviewWindow(50000, 10000, 44100, 500000);
  EXPECT_EQ(a.Ws, 1u);  // start within the first two seconds
  EXPECT_EQ(a.We, 60000u + 88200);
  const TMxrPreviewWindow b = MxrPreviewWindow(400000, 95000, 44100, 500000);
  // The window starts two seconds before 400,000; its end, 400,000 + 95,000 + 88,200, passes the
  // output's 500,000 frames and is held there.
  EXPECT_EQ(b.Ws, 400000u - 88200);
  EXPECT_EQ(b.We, 500000u);  // ends at the output's last frame
  EXPECT_EQ(b.N, b.We - b.Ws);
}

TEST(MixerRules, GeometryAndLocationText) {
  // 800 x 600: client height 546 gives panels 51 high, 56 apart.
  EXPECT_EQ(MxrLaneGeometry(546).V, 56);
  EXPECT_EQ(MxrLaneGeometry(546).H, 51);
  // 100 × 1,000 over 44,100 is 2.27, shown cut, not rounded, to one decimal; a zero in either
  // factor or in the rate gives no text.
  EXPECT_EQ(MxrLocationText(100, 1000, 44100), std::optional<std::string>("Mouse Location (Seconds): 2.2"));
  EXPECT_EQ(MxrLocationText(0, 1000, 44100), std::nullopt);
  EXPECT_EQ(MxrLocationText(5, 1, 0), std::nullopt);
}

TEST(MixerRules, LanePopupTable) {
  using P = TMxrPlaying;
  // Arguments in the order open, btn, sel, mark, applied, range of TMxrLaneState.
  auto lane = [](bool open, bool btn, bool sel, bool mark, bool applied, bool range) {
    return TMxrLaneState{open, btn, sel, mark, applied, range};
  };
  struct Row {
    TMxrLaneState s;
    P playing;
    // SetCurrent Open Close Play Select SelectAll Apply Reset AddtoOutput
    std::array<bool, 9> want;
  } rows[] = {
      {lane(false, false, false, false, false, false), P::None, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {lane(true, true, true, false, false, false), P::None, {1, 0, 1, 1, 0, 0, 0, 1, 0}},
      {lane(true, false, true, true, false, false), P::None, {1, 0, 1, 1, 0, 0, 1, 1, 0}},
      {lane(true, false, true, true, true, false), P::None, {1, 0, 1, 1, 0, 0, 0, 1, 1}},
      {lane(true, false, true, false, false, false), P::None, {1, 0, 1, 1, 0, 0, 0, 1, 1}},
      {lane(true, false, false, false, false, true), P::None, {1, 0, 1, 1, 1, 1, 0, 0, 0}},
      {lane(true, false, false, false, false, false), P::None, {1, 0, 1, 1, 0, 1, 0, 0, 0}},
      // While a lane plays only its Stop; while the output plays nothing; the lane stays.
      {lane(true, false, false, false, false, true), P::Lane, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {lane(false, false, false, false, false, false), P::Lane, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {lane(true, true, true, false, false, false), P::Output, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Compares each row's nine flags in the order of the column comment, naming the row that
  // differs.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const TMxrLaneMenu m = MxrLanePopup(rows[i].s, rows[i].playing);
    const std::array<bool, 9> got{m.SetCurrent, m.Open,  m.Close, m.Play,       m.Select,
                                  m.SelectAll,  m.Apply, m.Reset, m.AddtoOutput};
    EXPECT_EQ(got, rows[i].want) << "row " << i;
  }
  // The output menu's arguments with nothing playing, with nothing loaded, and while the output or
  // a lane plays.
  const TMxrOutMenu idle = MxrOutPopup(true, false, true, true, P::None);
  EXPECT_TRUE(idle.OutApply && idle.Reset && idle.Restore && idle.Expand && idle.Play);
  const TMxrOutMenu none = MxrOutPopup(false, false, false, false, P::None);
  EXPECT_FALSE(none.OutApply || none.Reset || none.Restore || none.Play);
  const TMxrOutMenu out = MxrOutPopup(true, true, true, true, P::Output);
  EXPECT_TRUE(out.Play && !out.OutApply && !out.Expand && !out.Restore);
  const TMxrOutMenu whileLane = MxrOutPopup(true, true, true, true, P::Lane);
  EXPECT_FALSE(whileLane.OutApply || whileLane.Reset || whileLane.Restore || whileLane.Expand ||
               whileLane.Play);
}

TEST(MixerRules, WorkFolderRemovesOnlyItsOwnFiles) {
  const std::string tmp = KvMakeTempSubdir("mxrwork");
  // A user's file that looks like a work file, placed in the parent folder, which the work folder
  // must leave alone.
  std::ofstream(tmp + "/~1x.wav") << "user";
  std::string path;
  {
    TMxrWorkDir w;
    ASSERT_TRUE(w.Create(tmp));
    path = w.Path();
    // A work file is named with a tilde, the number and the source's base name, inside the work
    // folder.
    EXPECT_EQ(w.WorkFile(3, "/music/mix.wav"), path + "/~3mix.wav");
    std::ofstream(w.WorkFile(3, "/music/mix.wav")) << "lane";
    std::ofstream(w.File("~tmpPlayFile.wav")) << "play";
  }
  struct stat st {};
  // After w is destroyed at the block's end, its folder and the files made in it are gone, while
  // the user's file survives.
  EXPECT_NE(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(::stat((tmp + "/~1x.wav").c_str(), &st), 0);
  // A missing temporary folder falls back to the system's.
  TMxrWorkDir w;
  // Create still succeeds for a folder that does not exist, but the work folder is placed
  // elsewhere.
  ASSERT_TRUE(w.Create(tmp + "/missing"));
  EXPECT_EQ(w.Path().find(tmp + "/missing"), std::string::npos);
}

}  // namespace
