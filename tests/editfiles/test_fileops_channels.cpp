// The merge and combine header reads on files of other writers, the copied headers'
// rewrite, the mode rule, and separating and combining in both modes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "FileOpsChannels.h"
#include "FileOpsNames.h"
#include "SysUtils.h"
#include "TestEnv.h"
#include "WavBuilder.h"

using namespace fileops;
using kvtest::WavChunk;
using kvtest::WavSpec;

namespace {

std::string Put(const std::string& dir, const std::string& name, const WavSpec& s) {
  const std::string p = dir + "/" + name;
  kvtest::WriteFile(p, kvtest::BuildWav(s));
  return p;
}

}  // namespace

TEST(FileOpsWalk, MergeHeaderOfOtherWriters) {
  KvSetUpTestEnvironment();
  const std::string d = KvMakeTempSubdir("mwalk");
  WavSpec list = WavSpec::Pcm(2, 16).SetSamples(kvtest::MakeRamp(10, 2, 16));
  list.chunksBeforeFmt.push_back(WavChunk::ListInfo("odd"));  // an odd-sized chunk before "fmt "
  list.chunksAfterData.push_back(WavChunk::ListInfo("trailing"));
  TFileOpsHdr h;
  ASSERT_EQ(ReadMergeHeader(Put(d, "list.wav", list), h), TMergeHdr::Ok);
  kvtest::BuiltWavLayout lay;
  kvtest::BuildWav(list, &lay);
  EXPECT_EQ(h.FmtPos, lay.fmtOffset);
  EXPECT_EQ(h.DataStart, lay.firstSample);
  EXPECT_EQ(h.DataLen, 40u);  // what follows the data never becomes samples
  EXPECT_EQ(h.ReadType, S16);

  WavSpec nofact = WavSpec::Extensible(2, 24, 0x3).SetSamples(kvtest::MakeRamp(10, 2, 24));
  nofact.fact = kvtest::FactPlace::None;
  ASSERT_EQ(ReadMergeHeader(Put(d, "nofact.wav", nofact), h), TMergeHdr::Ok);
  EXPECT_EQ(h.ReadType, MC24);
  EXPECT_EQ(h.ChanMask, 0x3u);
  EXPECT_EQ(h.FactPos, 0u);

  struct Row {
    const char* name;
    WavSpec spec;
    TMergeHdr want;
  };
  WavSpec notRiff = WavSpec::Pcm(2, 16);
  notRiff.riffId = "RIFX";
  WavSpec notWave = WavSpec::Pcm(2, 16);
  notWave.formType = "AVI ";
  WavSpec fmt60 = WavSpec::Pcm(2, 16);
  fmt60.fmtSize = 60;
  WavSpec bits = WavSpec::Extensible(2, 32, 0, 44100, 20);
  WavSpec past = WavSpec::Pcm(2, 16);
  past.chunksBeforeFmt.push_back(WavChunk::Filler("JUNK", 10));
  WavSpec tag = WavSpec::Pcm(2, 16);
  tag.formatTag = 3;
  const Row rows[] = {
      {"riff.wav", notRiff, TMergeHdr::NotRiff}, {"wave.wav", notWave, TMergeHdr::NotWave},
      {"fmt60.wav", fmt60, TMergeHdr::Invalid},  {"bits.wav", bits, TMergeHdr::ExtBits},
      {"tag.wav", tag, TMergeHdr::Ok},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ReadMergeHeader(Put(d, r.name, r.spec), h), r.want) << r.name;
    if (r.want == TMergeHdr::Ok) {
      EXPECT_EQ(h.FormatTag, 0) << r.name;  // no fields: refused as another format
    }
  }
  // A chunk whose size runs past the end of the file.
  auto bytes = kvtest::BuildWav(past);
  kvtest::PutLe32(bytes, 16, 100000);
  kvtest::WriteFile(d + "/past.wav", bytes);
  EXPECT_EQ(ReadMergeHeader(d + "/past.wav", h), TMergeHdr::Invalid);
  EXPECT_STREQ(MergeHdrMessage(TMergeHdr::Invalid), "Invalid Merge File Format !");
}

TEST(FileOpsWalk, CombineHeaderRefusalsNameThePath) {
  KvSetUpTestEnvironment();
  const std::string d = KvMakeTempSubdir("cwalk");
  TFileOpsHdr h;
  const std::string pcm = Put(d, "pcm.wav", WavSpec::Pcm(1, 16));
  EXPECT_EQ(ReadCombineHeader(pcm, h), TCombineHdr::Invalid);
  EXPECT_EQ(CombineHdrMessage(TCombineHdr::Invalid, pcm),
            "Aborting - Invalid File Format in File... \n\r" + pcm);
  WavSpec big = WavSpec::Extensible(1, 16, 0x4);
  big.chunksBeforeData.push_back(WavChunk::Filler("JUNK", 70000));
  big.SetSamples(kvtest::MakeRamp(5, 1, 16));
  ASSERT_EQ(ReadCombineHeader(Put(d, "big.wav", big), h), TCombineHdr::Ok);
  EXPECT_GT(h.DataStart, 65536u);  // data beyond 64 KiB is read where it is
  EXPECT_EQ(SpeakerIndex(h.ChanMask), 2);
  EXPECT_EQ(SpeakerIndex(0), -1);
  EXPECT_EQ(SpeakerIndex(0xC0000), -1);  // bits 18 and up name no speaker
  EXPECT_EQ(SpeakerIndex(0x20008), 3);
}

TEST(FileOpsChannels, ModeRuleTable) {
  struct Row {
    std::uint64_t free, need, size;
    TChanMode want;
  } rows[] = {
      {1000, 999, 999, TChanMode::Memory},
      {1000, 1000, 1000, TChanMode::NotEnoughMemory},  // equality chooses file mode
      {1000000000, 409600000, 409600000, TChanMode::Memory},
      {1000000000, 409600001, 409600001, TChanMode::AskLarge},
      {409600001, 409600001, 409600001, TChanMode::NotEnoughMemory},
      {900000000, 800000000, 400000000, TChanMode::Memory},  // combine: inputs and output need it
      {700000000, 800000000, 400000000, TChanMode::NotEnoughMemory},
  };
  for (const Row& r : rows) EXPECT_EQ(ChooseChanMode(r.free, r.need, r.size), r.want) << r.need;
}

TEST(FileOpsChannels, CombinedHeaderOfSixSixteenBitChannelsAt48k) {
  WavSpec mono = WavSpec::Extensible(1, 16, 0x1, 48000);
  mono.SetSamples(kvtest::MakeRamp(7, 1, 16));
  kvtest::BuiltWavLayout lay;
  const auto b = kvtest::BuildWav(mono, &lay);
  const auto h = CombinedHeader(b.data(), static_cast<std::uint32_t>(lay.firstSample), lay.fmtOffset,
                                lay.factOffset, 6, 2, 48000, 0x3F, 5);
  std::vector<std::uint8_t> file = h;
  file.resize(h.size() + 5 * 12);
  const auto p = kvtest::ReadWavForTest(file);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.channels, 6);
  EXPECT_EQ(p.blockAlign, 12);
  EXPECT_EQ(p.avgBytes, 576000u);
  EXPECT_EQ(p.channelMask, 0x3Fu);
  EXPECT_EQ(p.factValue, 5u);  // the output's frame count, not the first input's
  EXPECT_EQ(p.dataSizeField, 60u);
  EXPECT_EQ(kvtest::Le32(file, 22 - 2), 0x0006FFFEu);  // tag and count at the canonical offsets
}

TEST(FileOpsChannels, HeaderRewriteFollowsTheFmtChunk) {
  WavSpec s = WavSpec::Extensible(2, 16, 0x3);
  s.chunksBeforeFmt.push_back(WavChunk::ListInfo("abc"));
  s.SetSamples(kvtest::MakeRamp(4, 2, 16));
  kvtest::BuiltWavLayout lay;
  const auto b = kvtest::BuildWav(s, &lay);
  ASSERT_NE(lay.fmtOffset, 12u);
  auto h = MonoHeader(b.data(), static_cast<std::uint32_t>(lay.firstSample), lay.fmtOffset, 44100, 2, 0x2, 4);
  h.resize(h.size() + 8);
  const auto p = kvtest::ReadWavForTest(h);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.channels, 1);
  EXPECT_EQ(p.blockAlign, 2);
  EXPECT_EQ(p.avgBytes, 88200u);
  EXPECT_EQ(p.channelMask, 0x2u);
  EXPECT_EQ(p.chunks.front().id, "LIST");  // kept as it was
}

namespace {

bool ChExists(const std::string& Path) { return ::access(Path.c_str(), F_OK) == 0; }

// A 7-channel EXTENSIBLE file of noise in memory and the job that separates it into Dir.
struct ChSplit {
  WavSpec Spec = WavSpec::Pcm(1, 16);
  std::vector<std::uint8_t> Orig;
  TSeparateJob Job;
};
constexpr std::uint32_t kChMask = 0x13F;

ChSplit ChMakeSplit(const std::string& Dir, int Bytes, std::uint64_t Frames, bool FileMode) {
  ChSplit r;
  r.Spec = WavSpec::Extensible(7, static_cast<std::uint16_t>(Bytes * 8), kChMask, 48000);
  r.Spec.SetSamples(kvtest::MakeNoise(Frames, 7, Bytes * 8, 3));
  kvtest::BuiltWavLayout lay;
  r.Orig = kvtest::BuildWav(r.Spec, &lay);
  TExtensChansArray used, ext;
  BuildChanTable(kChMask, used);
  PackChanTable(used, ext);
  TSeparateJob& j = r.Job;
  j.Header = r.Orig.data();
  j.HdrSize = static_cast<std::uint32_t>(lay.firstSample);
  j.FmtPos = lay.fmtOffset;
  j.Data = r.Orig.data() + lay.firstSample;
  j.Frames = Frames;
  j.Channels = 7;
  j.Bytes = Bytes;
  j.SampleRate = 48000;
  j.Names = SeparateOutputNames(Dir + "/take.wav", ext, 7);
  for (const auto& n : j.Names) j.Masks.push_back(ChanFilePrefix(n));
  j.FileMode = FileMode;
  return r;
}

// The job that combines separated files back, in the order of the speaker bits.
TCombineJob ChCombineJob(const TSeparateJob& J, const std::string& Out) {
  TCombineJob cj;
  for (const auto& n : J.Names) {
    TCombineInput in{n, {}};
    EXPECT_EQ(ReadCombineHeader(n, in.Hdr), TCombineHdr::Ok);
    cj.Inputs.push_back(in);
  }
  const auto first = kvtest::ReadFile(J.Names[0]);
  cj.Header = CombinedHeader(first.data(), cj.Inputs[0].Hdr.DataStart, cj.Inputs[0].Hdr.FmtPos,
                             cj.Inputs[0].Hdr.FactPos, 7, J.Bytes, 48000, kChMask, J.Frames);
  cj.Frames = J.Frames;
  cj.Bytes = J.Bytes;
  cj.OutPath = Out;
  cj.FileMode = J.FileMode;
  return cj;
}

}  // namespace

TEST(FileOpsChannels, SeparateThenCombineRestoresDataAndFormatInBothModes) {
  KvSetUpTestEnvironment();
  for (int bytes : {2, 3}) {
    for (bool fileMode : {false, true}) {
      SCOPED_TRACE(std::to_string(bytes) + (fileMode ? " file" : " memory"));
      const std::string d = KvMakeTempSubdir("sep");
      // Five blocks of 16,384 frames, the last one short: in file mode five rounds, in memory
      // mode three on two cores, so blocks and rounds meet and both rounds' buffers are reused.
      const std::uint64_t frames = 70000;
      const ChSplit sp = ChMakeSplit(d, bytes, frames, fileMode);
      const TSeparateJob& j = sp.Job;
      ASSERT_TRUE(WriteSeparated(j).Ok);

      // Each file is its column.
      const auto& all = sp.Spec.data;
      for (int c = 0; c < 7; ++c) {
        const auto p = kvtest::ReadWavForTest(kvtest::ReadFile(j.Names[c]));
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.channels, 1);
        EXPECT_EQ(p.channelMask, j.Masks[c]);
        EXPECT_EQ(p.data.size(), frames * bytes);
        for (std::size_t f = 0; f < frames; f += 9973)
          EXPECT_TRUE(kvtest::SameBytes(p.data, f * bytes, all, (f * 7 + c) * bytes, bytes));
      }
      // And back.
      const TCombineJob cj = ChCombineJob(j, d + "/back.wav");
      ASSERT_TRUE(WriteCombined(cj).Ok);
      EXPECT_EQ(kvtest::DescribeByteDiff(kvtest::ReadFile(cj.OutPath), sp.Orig), "");
    }
  }
}

// The first failure in block order is the one reported, whichever thread meets it first, and
// nothing is left behind.
TEST(FileOpsChannels, BothModesReportTheSameFirstFailure) {
  KvSetUpTestEnvironment();
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode ? "file" : "memory");
    const std::string d = KvMakeTempSubdir("sepfail");
    const ChSplit sp = ChMakeSplit(d, 3, 90000, fileMode);
    ASSERT_TRUE(WriteSeparated(sp.Job).Ok);
    // Inputs 5 and 2 end early, 5 in an earlier block than 2: 5 is named.
    const TCombineJob cj = ChCombineJob(sp.Job, d + "/back.wav");
    ASSERT_EQ(::truncate(sp.Job.Names[5].c_str(), static_cast<off_t>(cj.Inputs[5].Hdr.DataStart + 20000 * 3)),
              0);
    ASSERT_EQ(::truncate(sp.Job.Names[2].c_str(), static_cast<off_t>(cj.Inputs[2].Hdr.DataStart + 70000 * 3)),
              0);
    const TChanWriteResult r = WriteCombined(cj);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Path, sp.Job.Names[5]);
    EXPECT_EQ(r.Error, "short read");
    EXPECT_FALSE(ChExists(cj.OutPath));

    // Every file meets the size limit in the same block: the first file is named.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 100000;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const std::string d2 = KvMakeTempSubdir("sepbig");
    const ChSplit big = ChMakeSplit(d2, 3, 40000, fileMode);
    const TChanWriteResult w = WriteSeparated(big.Job);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(w.Ok);
    EXPECT_EQ(w.Path, big.Job.Names[0]);
    EXPECT_EQ(w.Error, SysErrorMessage(EFBIG));
    for (const auto& n : big.Job.Names) EXPECT_FALSE(ChExists(n));
  }
}
