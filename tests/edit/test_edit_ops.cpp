// The editing commands' sample arithmetic: the codec per layout, the paste cases, the fills,
// the window of the individual-sample tool, and the fade and crossfade ramps against the
// committed values of fade_reference.py (an exact model of the x87 rounding).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "EditSamples.h"
#include "Inp8ChansArr.h"
#include "PasteFrames.h"
#include "WavBuilder.h"

using namespace edit;

namespace {

// Encodes with the layout's sample width, so expected values can be written as signed integers.
std::vector<std::uint8_t> Enc(const std::vector<std::int32_t>& v, TReadType Rt) {
  return kvtest::EncodeSamples(v, static_cast<unsigned>(SampleBits(Rt)));
}
std::vector<std::int32_t> Dec(const std::uint8_t* p, std::size_t n, TReadType Rt) {
  return kvtest::DecodeSamples(p, n, static_cast<unsigned>(SampleBits(Rt)));
}
// Gives the channel count used here: one for 8- and 16-bit mono, two for stereo, and three for
// every other layout, which is the width these tests give the multichannel files.
int ChansOf(TReadType Rt) { return Rt == M8 || Rt == M16 ? 1 : Rt == S8 || Rt == S16 ? 2 : 3; }

}  // namespace

TEST(EditCodec, EightBitOffsetAnd24BitSignExtension) {
  struct Row {
    TReadType Rt;
    std::int32_t V;
    std::vector<std::uint8_t> Bytes;
  } rows[] = {{M8, 0, {128}},
              {M8, -128, {0}},
              {M8, 127, {255}},
              {M16, -1, {0xFF, 0xFF}},
              {M16, -32768, {0, 0x80}},
              {MC24, -1, {0xFF, 0xFF, 0xFF}},
              {MC24, -8388608, {0, 0, 0x80}},
              {MC24, 8388607, {0xFF, 0xFF, 0x7F}}};
  // 8-bit samples are stored with an offset of 128 (0 as 128, -128 as 0), and 16- and 24-bit
  // samples as little-endian two's complement. Loading 24 bits must sign-extend, so 00 00 80 comes
  // back as -8388608.
  for (const Row& r : rows) {
    std::uint8_t f[3] = {};
    StoreChan(f, r.Rt, 0, r.V);
    EXPECT_EQ(std::vector<std::uint8_t>(f, f + r.Bytes.size()), r.Bytes) << r.V;
    EXPECT_EQ(LoadChan(r.Bytes.data(), r.Rt, 0), r.V);
  }
  // StoreChanSaturated returns true only when it had to clamp. 40000 becomes 32767 in 16 bits, and
  // -200 becomes -128, the byte 0, in 8 bits. -8388608 fits 24 bits unchanged.
  std::uint8_t f[3];
  EXPECT_TRUE(StoreChanSaturated(f, S16, 0, 40000));
  EXPECT_EQ(LoadChan(f, S16, 0), 32767);
  EXPECT_TRUE(StoreChanSaturated(f, S8, 0, -200));
  EXPECT_EQ(f[0], 0);
  EXPECT_FALSE(StoreChanSaturated(f, MC24, 0, -8388608));
}

TEST(EditCodec, ValueBarComplementMapsRangesOntoEachOther) {
  // ValueToBarPos is -v - 1, the bit complement. It maps each signed range onto itself in reverse
  // (32767 to -32768, -1 to 0), and BarPosToValue undoes it.
  for (int v : {-8388608, -32768, -128, -1, 0, 127, 32767, 8388607}) {
    EXPECT_EQ(ValueToBarPos(v), -v - 1);
    EXPECT_EQ(BarPosToValue(ValueToBarPos(v)), v);
  }
  EXPECT_EQ(ValueToBarPos(32767), -32768);  // the top of the bar is the largest value
}

// File frame f, channel c holds 10 f + c + 1; the clipboard frame's channel c holds 100 + c.
TEST(EditPaste, CasesByMethodSourceAndOutput) {
  struct Row {
    TReadType Clip, File;
    int Case;
    bool Insert;
    int S, O;
    std::vector<std::int32_t> Frame0;  // the frame written at the cursor
  } rows[] = {
      {M8, M8, 1, false, 0, 0, {100}},
      {M8, M8, 1, true, 0, 0, {100}},
      {S8, M8, 2, false, 1, 0, {101}},
      {S8, M8, 2, true, 0, 0, {100}},
      {M8, S8, 3, false, 0, 0, {100, 2}},
      {M8, S8, 3, false, 0, 1, {1, 100}},
      {M8, S8, 3, false, 0, 2, {100, 100}},
      {M8, S8, 3, true, 0, 2, {100, 100}},
      {S8, S8, 4, false, 0, 0, {100, 2}},
      {S8, S8, 4, false, 1, 1, {1, 101}},
      {S8, S8, 4, false, 2, 2, {100, 101}},
      {S8, S8, 4, true, 2, 2, {100, 101}},
      {M16, M16, 5, false, 0, 0, {100}},
      {M16, M16, 5, true, 0, 0, {100}},
      {S16, M16, 6, false, 0, 0, {100}},
      {S16, M16, 6, true, 1, 0, {101}},
      {MC16, M16, 7, false, 2, 0, {102}},
      {MC16, M16, 7, true, 1, 0, {101}},
      {M16, S16, 8, false, 0, 1, {1, 100}},
      {M16, S16, 8, true, 0, 2, {100, 100}},
      {S16, S16, 9, false, 1, 1, {1, 101}},
      {S16, S16, 9, true, 2, 2, {100, 101}},
      {MC16, S16, 10, false, 1, 0, {101, 2}},
      {MC16, S16, 10, false, 2, 2, {102, 102}},
      {MC16, S16, 10, true, 1, 2, {101, 101}},
      {M16, MC16, 11, false, 0, 1, {1, 100, 3}},
      {M16, MC16, 11, false, 0, 3, {100, 100, 100}},
      {M16, MC16, 11, true, 0, 3, {100, 100, 100}},
      {S16, MC16, 12, false, 1, 2, {1, 2, 101}},
      {S16, MC16, 12, false, 0, 3, {100, 100, 100}},
      {MC16, MC16, 13, false, 1, 1, {1, 101, 3}},
      {MC16, MC16, 13, false, 3, 3, {100, 101, 102}},
      {MC16, MC16, 13, true, 3, 3, {100, 101, 102}},
      {MC24, MC24, 14, false, 2, 2, {1, 2, 102}},
      {MC24, MC24, 14, false, 3, 3, {100, 101, 102}},
      {MC24, MC24, 14, true, 3, 3, {100, 101, 102}},
  };
  // Each row names the clipboard and file layouts, the case PasteCaseOf must return, Insert or
  // overwrite, the source index S and output index O, and the frame expected at the cursor. An
  // index one past the last channel means all channels, as O 2 in stereo writing {100, 100}.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "case " << r.Case << (r.Insert ? " insert" : " overwrite") << " s "
                                    << r.S << " o " << r.O);
    ASSERT_EQ(PasteCaseOf(r.Clip, r.File), r.Case);
    // The file gets two frames and the clipboard one. So for mono into S8 overwrite with O 1, the
    // cursor frame becomes {1, 100}: the left keeps file value 1 and the right takes clip value
    // 100.
    const int fc = ChansOf(r.File), cc = ChansOf(r.Clip);
    std::vector<std::int32_t> file, clip;
    for (int f = 0; f < 2; ++f)
      for (int c = 0; c < fc; ++c) file.push_back(10 * f + c + 1);
    for (int c = 0; c < cc; ++c) clip.push_back(100 + c);
    // Four bytes sit before the frames. They are passed as the header length and must come out
    // unchanged, and offset 4 puts the cursor on the first file frame.
    std::vector<std::uint8_t> work = {'h', 'd', 'r', '!'};
    const auto fb = Enc(file, r.File);
    work.insert(work.end(), fb.begin(), fb.end());
    const auto cb = Enc(clip, r.Clip);
    TPasteJob job;
    job.Case = r.Case;
    job.Insert = r.Insert;
    job.S = r.S;
    job.O = r.O;
    // With one clipboard frame, its byte count is also its frame size. fb.size() / 2 is the file's
    // frame size, since the file holds two frames.
    job.L = {r.Clip, r.File, cc, fc, cb.size(), fb.size() / 2};
    const std::uint64_t n = work.size();
    // Insert grows the file by PasteInsertBytes, which depends on the case and both channel counts
    // because the clip is converted to the file's layout. Overwrite keeps the size.
    const std::uint64_t want =
        r.Insert ? n + static_cast<std::uint64_t>(PasteInsertBytes(r.Case, cb.size(), cc, fc)) : n;
    ASSERT_EQ(PasteWrittenBytes(job, n, 4, cb.size()), want);
    ASSERT_FALSE(PasteOverwritePastEnd(job, n, 4, cb.size()));
    std::vector<std::uint8_t> out(want);
    BuildPastedFile(job, work.data(), n, 4, cb.data(), cb.size(), out.data());
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 4),
              std::vector<std::uint8_t>(work.begin(), work.begin() + 4));
    const std::size_t fa = job.L.FileAlign;
    EXPECT_EQ(Dec(out.data() + 4, fa, r.File), r.Frame0);
    // What follows: the file's frames from the cursor (Insert) or after the overwritten one.
    std::vector<std::int32_t> rest(file.begin() + (r.Insert ? 0 : fc), file.end());
    EXPECT_EQ(Dec(out.data() + 4 + fa, out.size() - 4 - fa, r.File), rest);
    // Where the file takes the paste in place, the same bytes.
    if (PasteInPlace(job)) {
      std::vector<std::uint8_t> in = work;
      in.resize(want);
      std::memmove(in.data() + 4 + (want - n), in.data() + 4, n - 4);
      PasteFramesInPlace(job, in.data() + 4, cb.data(), cb.size());
      EXPECT_EQ(in, out);
    }
  }
  EXPECT_EQ(PasteInsertBytes(12, 8, 2, 3), -1);  // case 12 has no Insert
  // Pairs with no case return 0, here 16-bit mono into a 24-bit file and 24-bit into a 16-bit
  // multichannel file.
  EXPECT_EQ(PasteCaseOf(M16, MC24), 0);
  EXPECT_EQ(PasteCaseOf(MC24, MC16), 0);
}

TEST(EditPaste, OverwriteReachingPastTheEndIsDetected) {
  TPasteJob job;
  job.Case = 5;
  job.L = {M16, M16, 1, 1, 2, 2};
  // 4 header bytes and 3 frames; 2 clipboard frames from the last frame reach past the end.
  EXPECT_TRUE(PasteOverwritePastEnd(job, 10, 8, 4));
  EXPECT_FALSE(PasteOverwritePastEnd(job, 10, 6, 4));  // ends exactly at the last frame
  // For mono 8-bit into stereo 8-bit, 2 clipboard bytes are 2 frames that each fill a 2-byte file
  // frame, so from offset 8 they reach 12.
  job.Case = 3;
  job.L = {M8, S8, 1, 2, 1, 2};
  EXPECT_TRUE(PasteOverwritePastEnd(job, 10, 8, 2));
  // Insert adds bytes instead of writing over them, so even a cursor at the end of the file is not
  // past it.
  job.Insert = true;
  EXPECT_FALSE(PasteOverwritePastEnd(job, 10, 10, 2));
}

TEST(EditFill, InsertFramesOfOneValue) {
  // 10 frames of -1 in 6-channel MC24: 180 bytes, all FF.
  std::uint8_t frame[3 * kMaxExtChannels];
  // 24-bit audio with six channels is 18 bytes per frame, so ten frames are 180 bytes, and -1
  // encodes as FF in every byte.
  BuildValueFrame(MC24, 6, -1, frame);
  std::vector<std::uint8_t> out(180, 0);
  RepeatFrame(frame, 18, 10, out.data());
  EXPECT_EQ(out, std::vector<std::uint8_t>(180, 0xFF));
  // 8-bit: 0 is 128, -128 is 0.
  BuildValueFrame(S8, 2, 0, frame);
  EXPECT_EQ(frame[0], 128);
  EXPECT_EQ(frame[1], 128);
  BuildValueFrame(M8, 1, -128, frame);
  EXPECT_EQ(frame[0], 0);
  // Counts that are not powers of two fill exactly.
  BuildValueFrame(S16, 2, 0x1234, frame);
  // The byte after 7 frames of 4 bytes keeps 0xAA, showing that RepeatFrame writes exactly the
  // count asked for.
  std::vector<std::uint8_t> seven(7 * 4 + 1, 0xAA);
  RepeatFrame(frame, 4, 7, seven.data());
  EXPECT_EQ(Dec(seven.data(), 28, S16), std::vector<std::int32_t>(14, 0x1234));
  EXPECT_EQ(seven.back(), 0xAA);
}

TEST(EditFill, ChosenChannelsOnlyAndSwap) {
  auto data = Enc({1, 2, 3, 11, 12, 13}, MC16);
  // Mask 0b101 picks channels 0 and 2 of each 6-byte frame. Those are set to 0, while channel 1
  // keeps 2 and 12.
  FillChannels(data.data(), 2, 6, MC16, 0b101, 0);
  EXPECT_EQ(Dec(data.data(), data.size(), MC16), (std::vector<std::int32_t>{0, 2, 0, 0, 12, 0}));
  auto s8 = Enc({5, -5, 7, -7}, S8);
  // In 8 bits the value 0 is stored as 128, so the left channel becomes 128. The right keeps -5
  // and -7, stored as 123 and 121.
  FillChannels(s8.data(), 2, 2, S8, 0b01, 0);
  EXPECT_EQ(s8, (std::vector<std::uint8_t>{128, 123, 128, 121}));
  auto sw = Enc({1, 2, 3, 11, 12, 13}, MC24);
  const auto orig = sw;
  // Swapping channels 0 and 2 of each 9-byte 24-bit frame reverses the three values, and a second
  // swap restores the original bytes.
  SwapChannels(sw.data(), 2, 9, MC24, 0, 2);
  EXPECT_EQ(Dec(sw.data(), sw.size(), MC24), (std::vector<std::int32_t>{3, 2, 1, 13, 12, 11}));
  SwapChannels(sw.data(), 2, 9, MC24, 0, 2);
  EXPECT_EQ(sw, orig);
}

TEST(EditModInd, WindowBounds) {
  const std::uint32_t hdr = 44;
  const std::size_t ba = 4;
  // Builds the call for a 1-based cursor frame in a file of the given frame count. The first
  // argument is that frame's byte offset, and the last is the end of the data.
  auto at = [&](int cursor, std::int64_t frames) {
    return ModIndWindowFor(hdr + static_cast<std::int64_t>(cursor - 1) * ba, hdr, ba, hdr + frames * ba);
  };
  struct Row {
    int Cursor;
    std::int64_t Frames;
    bool Ok;
    int Start, Stop;
  } rows[] = {{1, 1000, true, 0, 30},    {2, 1000, true, 0, 30},     {31, 1000, true, 0, 30},
              {32, 1000, true, -30, 30}, {1000, 1000, true, -30, 0}, {1, 31, true, 0, 30},
              {2, 31, false, 0, 0},      {31, 31, false, 0, 0},      {1, 30, false, 0, 0}};
  // Start and Stop are frame offsets from the cursor. Cursor 31 still takes the forward window
  // 0..30, cursor 32 the backward -30..30, and at frame 1000 of 1000 Stop drops to 0. A 31-frame
  // file allows only cursor 1, and a 30-frame file allows none.
  for (const Row& r : rows) {
    const TModIndWindow w = at(r.Cursor, r.Frames);
    EXPECT_EQ(w.Ok, r.Ok) << r.Cursor << " of " << r.Frames;
    EXPECT_EQ(w.Start, r.Start) << r.Cursor << " of " << r.Frames;
    EXPECT_EQ(w.Stop, r.Stop) << r.Cursor << " of " << r.Frames;
  }
}

TEST(EditFade, GainsOfThreeFrames) {
  // With 3 frames the step is 1/(3+1). Fading out with R 100, frame 1 gets 1 - 1/4 = 0.75, frame 3
  // gets 0.25 and frame 0 keeps 1.0. Fading in with R 50 starts at 0.5 and adds half of each step,
  // giving 0.625 and 0.875.
  EXPECT_EQ(FadeGain(100, 3, 1, false), 0.75);
  EXPECT_EQ(FadeGain(100, 3, 3, false), 0.25);
  EXPECT_EQ(FadeGain(100, 3, 0, false), 1.0);
  EXPECT_EQ(FadeGain(50, 3, 1, true), 0.625);
  EXPECT_EQ(FadeGain(50, 3, 3, true), 0.875);
}

namespace {
// Seven samples that cover both ends of the 16-bit range, odd values whose scaled halves round
// differently, and small values near zero.
const std::vector<std::int32_t> kSeven = {32767, -32768, 12345, -9999, 3, -3, 20001};

// Puts each value in both channels of an S16 frame and fades the channels in Chans (bit 0 left,
// bit 1 right). It returns channel ReadChan, so left and right results come from the same input.
std::vector<std::int32_t> FadeS16(double R, bool In, TChanSet Chans, int ReadChan) {
  std::vector<std::int32_t> inter;
  for (std::int32_t v : kSeven) {
    inter.push_back(v);
    inter.push_back(v);
  }
  auto bytes = Enc(inter, S16);
  ApplyFade(bytes.data(), kSeven.size(), {S16, 4, Chans, R, In});
  const auto back = Dec(bytes.data(), bytes.size(), S16);
  std::vector<std::int32_t> ch;
  for (std::size_t i = 0; i < kSeven.size(); ++i) ch.push_back(back[2 * i + ReadChan]);
  return ch;
}
}  // namespace

// Values from fade_reference.py: left rounds to the nearest, right and both truncate.
TEST(EditFade, PcmSixteenBitAgainstReference) {
  struct Row {
    double R;
    bool In;
    std::vector<std::int32_t> Nearest, Trunc;
  } rows[] = {
      {100, false, {28671, -24576, 7716, -5000, 1, -1, 2500}, {28671, -24576, 7715, -4999, 1, 0, 2500}},
      {100, true, {4096, -8192, 4629, -5000, 2, -2, 17501}, {4095, -8192, 4629, -4999, 1, -2, 17500}},
      {50, false, {30719, -28672, 10030, -7499, 2, -2, 11251}, {30719, -28672, 10030, -7499, 2, -1, 11250}},
      {50, true, {18431, -20480, 8487, -7499, 2, -3, 18751}, {18431, -20480, 8487, -7499, 2, -2, 18750}},
      {50.5, false, {30699, -28631, 10007, -7474, 2, -2, 11163}, {30698, -28631, 10007, -7474, 2, -1, 11163}},
      {50.5, true, {18288, -20357, 8449, -7474, 2, -3, 18738}, {18288, -20357, 8448, -7474, 2, -2, 18738}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "R " << r.R << (r.In ? " in" : " out"));
    EXPECT_EQ(FadeS16(r.R, r.In, 1, 0), r.Nearest);  // left
    EXPECT_EQ(FadeS16(r.R, r.In, 2, 1), r.Trunc);    // right
    EXPECT_EQ(FadeS16(r.R, r.In, 3, 0), r.Trunc);    // both: left truncates too
    EXPECT_EQ(FadeS16(r.R, r.In, 3, 1), r.Trunc);
  }
}

TEST(EditFade, HalfOfThreeIsTwoLeftAndOneRightOrBoth) {
  // One frame has gain 0.5, so 3 becomes 1.5. The left alone rounds to 2, the right alone
  // truncates to 1, and with both channels faded both truncate to 1.
  for (TChanSet chans : {1u, 2u, 3u}) {
    auto b = Enc({3, 3}, S16);
    ApplyFade(b.data(), 1, {S16, 4, chans, 100, false});  // N = 1: gain 0.5
    const auto v = Dec(b.data(), 4, S16);
    const std::vector<std::int32_t> want[] = {{2, 3}, {3, 1}, {1, 1}};
    EXPECT_EQ(v, want[chans - 1]) << chans;
  }
}

TEST(EditFade, ExtensibleStartsAtFullGainAndEightBitRounds) {
  const std::vector<std::int32_t> mc24 = {8388607, -8388608, 4194305, -1234567, 7, -7, 5000001};
  std::vector<std::int32_t> inter;
  // Channel 1 holds 55 in every frame and is left out of mask 0b101.
  for (std::int32_t v : mc24) inter.insert(inter.end(), {v, 55, v});
  auto b = Enc(inter, MC24);
  ApplyFade(b.data(), 7, {MC24, 9, 0b101, 50.5, false});
  const auto back = Dec(b.data(), b.size(), MC24);
  // The first frame keeps 8388607, showing that the first frame is faded at full gain.
  const std::vector<std::int32_t> want = {8388607, -7859077, 3664774, -1000771, 5, -5, 3106251};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(back[3 * i], want[i]);
    EXPECT_EQ(back[3 * i + 1], 55);  // unchecked channel untouched
    EXPECT_EQ(back[3 * i + 2], want[i]);
  }
  const std::vector<std::int32_t> s8 = {127, -128, 77, -77, 3, -3, 100};
  auto m8 = Enc(s8, M8);
  ApplyFade(m8.data(), 7, {M8, 1, 1, 50.5, true});
  EXPECT_EQ(Dec(m8.data(), 7, M8), (std::vector<std::int32_t>{71, -80, 53, -58, 2, -3, 94}));
}

TEST(EditFade, PiecesGiveTheWholeFadesBytes) {
  struct Row {
    TReadType Rt;
    std::size_t BlockAlign;
    TChanSet Chans;
    bool In;
  };
  const Row rows[] = {{S16, 4, 3, false}, {S16, 4, 1, true}, {MC24, 9, 0b101, true}, {M8, 1, 1, false}};
  constexpr std::uint64_t kFrames = 1000;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "layout " << r.Rt << " chans " << r.Chans);
    std::vector<std::uint8_t> whole(kFrames * r.BlockAlign);
    // A fixed-seed linear congruential generator fills the bytes, so every run fades the same
    // data.
    std::uint32_t x = 12345;
    for (std::uint8_t& b : whole) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    std::vector<std::uint8_t> pieces = whole;
    const TFadeJob job{r.Rt, r.BlockAlign, r.Chans, 63.5, r.In};
    ApplyFade(whole.data(), kFrames, job);
    // Uneven pieces in any order, the last one asking past the end.
    ApplyFade(pieces.data(), kFrames, job, 334, 2000);
    ApplyFade(pieces.data(), kFrames, job, 0, 333);
    ApplyFade(pieces.data(), kFrames, job, 333, 334);
    EXPECT_EQ(pieces, whole);
  }
}

TEST(EditCrossfade, AgainstReference) {
  struct Row {
    TReadType Rt;
    std::vector<std::int32_t> A, B, WantA, WantB;
    std::uint64_t Clips;
  } rows[] = {
      {S16, {3}, {5}, {4}, {4}, 0},
      {S16, {32767}, {32767}, {32767}, {32767}, 2},
      {S16, {-32768}, {-32768}, {-32768}, {-32768}, 0},
      {S16,
       kSeven,
       {20001, -3, 3, -9999, 12345, -32768, 32767},
       {31171, -24577, 7717, -10000, 7717, -24577, 31171},
       {21597, -8194, 4631, -10000, 4631, -8194, 21597},
       0},
      {S8, {3}, {5}, {4}, {3}, 0},
      {S8,
       {127, -128, 77, -77, 3, -3, 100},
       {100, -3, 3, -77, 77, -128, 127},
       {123, -96, 49, -76, 49, -97, 123},
       {102, -34, 29, -76, 29, -34, 102},
       0},
  };
  // Clips is the count ApplyCrossfade returns: 32767 in both channels counts 2, while -32768 in
  // both counts none. The values 3 and 5 meet at 4 and 4 in 16 bits but give 4 and 3 in 8 bits.
  for (const Row& r : rows) {
    std::vector<std::int32_t> inter;
    // A and B go to channels 0 and 1 of each frame. The frame size follows from the byte count: 4
    // for S16 and 2 for S8.
    for (std::size_t i = 0; i < r.A.size(); ++i) inter.insert(inter.end(), {r.A[i], r.B[i]});
    auto b = Enc(inter, r.Rt);
    const std::size_t ba = b.size() / r.A.size();
    EXPECT_EQ(ApplyCrossfade(b.data(), r.A.size(), ba, r.Rt, 0, 1), r.Clips);
    const auto back = Dec(b.data(), b.size(), r.Rt);
    for (std::size_t i = 0; i < r.A.size(); ++i) {
      EXPECT_EQ(back[2 * i], r.WantA[i]) << i;
      EXPECT_EQ(back[2 * i + 1], r.WantB[i]) << i;
    }
  }
  // Three-channel MC24, channels 2 and 0 crossfaded, channel 1 untouched.
  const std::vector<std::int32_t> a = {8388607, -8388608, 4194305, -1234567, 7, -7, 5000001};
  std::vector<std::int32_t> inter;
  // Channel 2 gets a in order and channel 0 gets it reversed, with 9 in channel 1. The call passes
  // channel 2 before channel 0, and both results come out mirror-symmetric about the middle frame.
  for (std::size_t i = 0; i < 7; ++i) inter.insert(inter.end(), {a[6 - i], 9, a[i]});
  auto b = Enc(inter, MC24);
  ApplyCrossfade(b.data(), 7, 9, MC24, 2, 0);
  const auto back = Dec(b.data(), b.size(), MC24);
  const std::vector<std::int32_t> wa = {7965031, -6291458, 2621444, -1234568, 2621444, -6291458, 7965031};
  const std::vector<std::int32_t> wb = {5423577, -2097157, 1572868, -1234568, 1572868, -2097157, 5423577};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(back[3 * i + 2], wa[i]);
    EXPECT_EQ(back[3 * i + 1], 9);
    EXPECT_EQ(back[3 * i], wb[i]);
  }
}

TEST(EditChans, FirstEightEntriesCopied) {
  TExtensChansArray table{};
  // Mask 0x3FFFF has 18 bits set, and BuildChanTable returns 18 for it. CopyFirst8Chans must then
  // copy the first eight texts.
  ASSERT_EQ(BuildChanTable(0x3FFFF, table), 18);
  const TInp8ChansArr eight = CopyFirst8Chans(table);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(eight[k].ChanTxt, table[k].ChanTxt);
}

TEST(EditFade, RoundingHelpersMatchTheLibrary) {
  // llrint in the default rounding mode rounds halves to even, so 0.5, 1.5 and 2.5 give 0, 2 and
  // 2. The list adds negative zero, a value just under a half, halves at the 24-bit limits and a
  // half near 1e15.
  for (long double p : {0.5L, 1.5L, 2.5L, -0.5L, -1.5L, -2.5L, 2.4999999999L, -7.75L, 7.75L, 0.0L, -0.0L,
                        8388607.5L, -8388608.5L, 1e15L + 0.5L}) {
    EXPECT_EQ(RoundEven(p), std::llrint(p)) << static_cast<double>(p);
    EXPECT_EQ(TruncZero(p), static_cast<std::int64_t>(std::trunc(p))) << static_cast<double>(p);
  }
}
