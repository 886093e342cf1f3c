// The track split's scan on 1,000 Hz fixtures, so one second is 1,000 frames.
#include <gtest/gtest.h>

#include <vector>

#include "FileOpsSilence.h"
#include "WavBuilder.h"

using namespace fileops;

namespace {

struct Seg {
  std::uint64_t first, last;  // frame indices
  std::uint32_t k;
  bool operator==(const Seg& o) const { return first == o.first && last == o.last && k == o.k; }
};
std::ostream& operator<<(std::ostream& os, const Seg& s) {
  return os << "{" << s.first << ".." << s.last << " k" << s.k << "}";
}

struct ScanRun {
  std::vector<Seg> segs;
  TScanOutcome outcome;
};

// Runs the scan over a file of the given layout holding the per-frame values (every channel
// the same value).
ScanRun ScanFile(const kvtest::WavSpec& base, const std::vector<std::int32_t>& perFrame, std::int32_t t,
                 std::uint32_t l) {
  kvtest::WavSpec spec = base;
  std::vector<std::int32_t> all;
  for (std::int32_t v : perFrame)
    for (unsigned c = 0; c < spec.channels; ++c) all.push_back(v);
  spec.SetSamples(all);
  kvtest::BuiltWavLayout lay;
  const auto bytes = kvtest::BuildWav(spec, &lay);
  TSilenceParams p;
  p.ReadType = spec.formatTag == 1
                   ? (spec.bits == 8 ? (spec.channels == 1 ? M8 : S8) : (spec.channels == 1 ? M16 : S16))
                   : (spec.bits == 16 ? MC16 : MC24);
  p.BlockAlign = spec.BlockAlign();
  p.HdrSize = static_cast<std::uint32_t>(lay.firstSample);
  p.SampleRate = spec.sampleRate;
  p.Threshold = t;
  p.MinFrames = l;
  ScanRun r;
  const std::uint64_t size = lay.firstSample + spec.data.size();
  r.outcome = ScanTracks(bytes.data(), size, p, [&](std::uint64_t a, std::uint64_t b, std::uint32_t k) {
    r.segs.push_back({(a - p.HdrSize) / p.BlockAlign, (b - p.HdrSize) / p.BlockAlign, k});
  });
  return r;
}

// Sound (value Loud) and silence (0) runs, in frames.
std::vector<std::int32_t> Runs(std::initializer_list<std::pair<std::int32_t, std::size_t>> runs) {
  std::vector<std::int32_t> v;
  for (const auto& [value, n] : runs) v.insert(v.end(), n, value);
  return v;
}

constexpr std::int32_t kLoud = 1000;
const kvtest::WavSpec kMono16 = kvtest::WavSpec::Pcm(1, 16, 1000);

}  // namespace

TEST(FileOpsSilence, CutAtTheMiddleFrameForFourAndFiveFrames) {
  for (std::size_t n : {4u, 5u}) {
    SCOPED_TRACE(n);
    const auto r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, n}, {kLoud, 2000}}), 10, 3);
    ASSERT_GE(r.segs.size(), 1u);
    EXPECT_EQ(r.segs[0], (Seg{0, 12, 0}));  // s = 10, cut at s + 2
  }
}

TEST(FileOpsSilence, LengthLimitAroundL) {
  // A silence of n frames is cut when n - 1 >= L.
  struct Row {
    std::size_t n;
    std::uint32_t l;
    bool cut;
  } rows[] = {{5, 5, false}, {6, 5, true}, {5, 4, true}, {1, 0, true}};
  for (const Row& row : rows) {
    const auto r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, row.n}, {kLoud, 2000}}), 10, row.l);
    EXPECT_EQ(!r.segs.empty(), row.cut) << row.n << " " << row.l;
  }
}

TEST(FileOpsSilence, LastSegmentOfAFileEndingInSoundStartsAtTheLastCut) {
  const auto r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, 5}, {kLoud, 2000}}), 10, 3);
  const std::vector<Seg> want = {{0, 12, 0}, {12, 2014, 1}};
  EXPECT_EQ(r.segs, want);
}

TEST(FileOpsSilence, ASecondOrLessOfSoundAfterTheLastSilenceIsNotWritten) {
  // The scan resumes one frame after the silence ends (frame 16): the rest counts from there.
  for (std::size_t sound : {1001u, 1002u, 1003u}) {
    const auto r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, 5}, {kLoud, sound}}), 10, 3);
    const std::uint64_t rest = 15 + sound - 16;  // frames from the resume position to the end
    EXPECT_EQ(r.segs.size(), rest > 1001 ? 2u : 1u) << sound;
  }
}

TEST(FileOpsSilence, EachFamilyAtMagnitudeT) {
  const std::int32_t t = 100;
  // 16-bit PCM: T does not begin a silence, nor end one.
  auto r = ScanFile(kMono16, Runs({{kLoud, 10}, {t, 3}, {0, 1}, {t, 4}, {kLoud, 2000}}), t, 3);
  ASSERT_EQ(r.segs.size(), 2u);
  EXPECT_EQ(r.segs[0].last, 13u + 5 / 2);  // s = 13 (the 0), n = 5
  r = ScanFile(kMono16, Runs({{kLoud, 10}, {-t, 1}, {0, 4}, {kLoud, 2000}}), t, 3);
  EXPECT_EQ(r.segs[0].last, 11u + 2);  // -T (magnitude T) does not begin one either
  // EXTENSIBLE: T ends a silence.
  r = ScanFile(kvtest::WavSpec::Extensible(2, 16, 0, 1000),
               Runs({{kLoud, 10}, {0, 4}, {t, 1}, {0, 9}, {kLoud, 2000}}), t, 3);
  ASSERT_GE(r.segs.size(), 2u);
  EXPECT_EQ(r.segs[0].last, 12u);      // the first run of 4 is cut on its own
  EXPECT_EQ(r.segs[1].last, 15u + 4);  // then the run of 9 after the T frame
  // 8-bit: T begins and continues; 0 finds exact digital silence.
  r = ScanFile(kvtest::WavSpec::Pcm(2, 8, 1000), Runs({{100, 10}, {t / 10, 5}, {100, 2000}}), t / 10, 3);
  ASSERT_GE(r.segs.size(), 1u);
  EXPECT_EQ(r.segs[0].last, 12u);
  r = ScanFile(kvtest::WavSpec::Pcm(1, 8, 1000), Runs({{100, 10}, {0, 5}, {100, 2000}}), 0, 3);
  EXPECT_EQ(r.segs.size(), 2u);
  // Threshold 0 finds nothing in 16-bit and 24-bit files.
  r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, 50}, {kLoud, 2000}}), 0, 3);
  EXPECT_TRUE(r.segs.empty());
  r = ScanFile(kvtest::WavSpec::Extensible(1, 24, 0, 1000), Runs({{kLoud, 10}, {0, 50}, {kLoud, 2000}}), 0,
               3);
  EXPECT_TRUE(r.segs.empty());
  // -32768 has magnitude 32768: above the largest threshold, so it is sound.
  r = ScanFile(kMono16, Runs({{-32768, 10}, {0, 5}, {-32768, 2000}}), 32767, 3);
  ASSERT_EQ(r.segs.size(), 2u);
  EXPECT_EQ(r.segs[0].last, 12u);
}

TEST(FileOpsSilence, EndingInsideASilence) {
  const auto frames = Runs({{kLoud, 10}, {0, 5}, {kLoud, 20}, {0, 30}});  // 65 frames, last 64
  // PCM: the last segment runs to the last frame.
  auto r = ScanFile(kMono16, frames, 10, 3);
  std::vector<Seg> want = {{0, 12, 0}, {12, 64, 1}};
  EXPECT_EQ(r.segs, want);
  EXPECT_FALSE(r.outcome.NoSilence);
  // EXTENSIBLE: to the middle of the trailing silence. s = 35, m = 64 - 35 frames read.
  r = ScanFile(kvtest::WavSpec::Extensible(3, 24, 0, 1000), frames, 10, 3);
  want = {{0, 12, 0}, {12, 35 + (29 + 1) / 2, 1}};
  EXPECT_EQ(r.segs, want);
  // Without a cut before it: nothing written, "No more Silence Found".
  r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, 30}}), 10, 3);
  EXPECT_TRUE(r.segs.empty());
  EXPECT_TRUE(r.outcome.NoSilence);
  // Ending in sound without a cut: nothing, silently.
  r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, 2}, {kLoud, 3000}}), 10, 3);
  EXPECT_TRUE(r.segs.empty());
  EXPECT_FALSE(r.outcome.NoSilence);
}

TEST(FileOpsSilence, SegmentsCountWhateverTheWriterDid) {
  const auto r = ScanFile(kMono16, Runs({{kLoud, 10}, {0, 5}, {kLoud, 10}, {0, 5}, {kLoud, 2000}}), 10, 3);
  const std::vector<Seg> want = {{0, 12, 0}, {12, 27, 1}, {27, 2029, 2}};
  EXPECT_EQ(r.segs, want);
  EXPECT_EQ(r.outcome.Segments, 3u);
}
