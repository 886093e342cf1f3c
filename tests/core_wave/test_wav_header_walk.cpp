// The header walk as a table over fixtures built in code: every accepted layout with its
// header model, every refusal with its message (or silence), and the reading rules for
// files written by other programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "TestEnv.h"
#include "WavBuilder.h"
#include "WavHeaderWalk.h"

using namespace kvtest;

namespace {

// Runs the header walk over WAV files built in code by WavSpec and BuildWav. AcceptRows pairs each
// accepted layout with the read type, panel texts and any clamped data size it should yield, and
// AcceptedHeaders checks the whole header model, the extension fields and the status panels
// against the spec. RefuseRows pairs each malformed file with its TWavHdrResult and message, and
// an empty message means the refusal must be silent. Standalone tests cover panels left by a
// refusal, a data chunk beyond 4 GiB seen through a read callback, the missing pad-byte rule,
// files on disk, and errors raised by the source.
TWavHdrWalk Walk(const std::vector<std::uint8_t>& b) { return WalkWavHeader(b.data(), b.size()); }

// Fills the spec with a ramp at its channel count and valid bits, so the data size is frames ×
// block align.
WavSpec WithFrames(WavSpec s, std::size_t frames) {
  s.SetSamples(MakeRamp(frames, s.channels, s.ValidBits()));
  return s;
}

// One accepted layout: a spec factory plus the read type and panel texts the walk must produce.
struct AcceptRow {
  const char* name;
  std::function<WavSpec()> make;
  TReadType readType;
  const char* panel7;          // channels text
  const char* panel6;          // bits text (valid bits when they differ)
  // A value of zero or more means the walk must clamp the data to that size and set DataClamped.
  std::int64_t dataSize = -1;  // expected DataSize; -1: the data bytes built
};

// Indexed by whether the format is extensible: 0 for PCM and 1 for extensible.
const char* const kPanel4[] = {"PCM", "EXTENS"};

std::vector<AcceptRow> AcceptRows() {
  return {
      {"PcmMono8", [] { return WithFrames(WavSpec::Pcm(1, 8, 22050), 100); }, M8, "Mono  ", "8 bits"},
      {"PcmStereo8", [] { return WithFrames(WavSpec::Pcm(2, 8, 11025), 100); }, S8, "Stereo", "8 bits"},
      {"PcmMono16", [] { return WithFrames(WavSpec::Pcm(1, 16, 48000), 100); }, M16, "Mono  ", "16 bits"},
      {"PcmStereo16", [] { return WithFrames(WavSpec::Pcm(2, 16, 96000), 100); }, S16, "Stereo", "16 bits"},
      {"ExtMono16", [] { return WithFrames(WavSpec::Extensible(1, 16, 0x4), 10); }, MC16, "1 ch", "16 bits"},
      {"ExtStereo16", [] { return WithFrames(WavSpec::Extensible(2, 16), 10); }, MC16, "2 ch", "16 bits"},
      {"Ext6Ch24", [] { return WithFrames(WavSpec::Extensible(6, 24, 0x3F), 10); }, MC24, "6 ch", "24 bits"},
      {"Ext18Ch24", [] { return WithFrames(WavSpec::Extensible(18, 24, 0x3FFFF), 10); }, MC24, "18 ch",
       "24 bits"},
      {"Ext18Ch16", [] { return WithFrames(WavSpec::Extensible(18, 16, 0x3FFFF), 10); }, MC16, "18 ch",
       "16 bits"},
      {"Ext24Valid20", [] { return WithFrames(WavSpec::Extensible(2, 24, 3, 44100, 20), 10); }, MC24, "2 ch",
       "20 bits"},
      {"Ext16Valid12", [] { return WithFrames(WavSpec::Extensible(2, 16, 3, 44100, 12), 10); }, MC16, "2 ch",
       "12 bits"},
      {"ExtMaskMismatchIsLeftToTheChannelQuestion",
       [] { return WithFrames(WavSpec::Extensible(4, 16, 3), 10); }, MC16, "4 ch", "16 bits"},
      {"PcmFmt18Bytes",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 10);
         // A PCM fmt chunk of 18 bytes, with room for an extension size field, is still read as
         // plain PCM.
         s.fmtSize = 18;
         return s;
       },
       S16, "Stereo", "16 bits"},
      {"PcmWithFactChunk",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(1, 16), 10);
         // A fact chunk is accepted in a PCM file as well.
         s.fact = FactPlace::BeforeData;
         return s;
       },
       M16, "Mono  ", "16 bits"},
      {"ListBeforeData",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 10);
         s.chunksBeforeData.push_back(WavChunk::ListInfo("made elsewhere"));
         return s;
       },
       S16, "Stereo", "16 bits"},
      {"ListAfterDataNotCounted",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 10);
         // A chunk after the data does not move HdrSize, which stays at the first sample.
         s.chunksAfterData.push_back(WavChunk::ListInfo("tail"));
         return s;
       },
       S16, "Stereo", "16 bits"},
      {"JunkBeforeFmt",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(1, 8), 10);
         // The walk skips a chunk that comes before fmt.
         s.chunksBeforeFmt.push_back(WavChunk::Filler("JUNK", 28));
         return s;
       },
       M8, "Mono  ", "8 bits"},
      {"OtherFormTypeKept",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(1, 8), 10);
         // The form type is not checked; AudioDataType reports "WAVX" as built.
         s.formType = "WAVX";
         return s;
       },
       M8, "Mono  ", "8 bits"},
      {"OddChunkWithPadByte",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 10);
         // The odd LIST body is followed by its pad byte, so the next chunk sits at the padded
         // offset.
         s.chunksBeforeData.push_back(WavChunk{"LIST", {'a', 'b', 'c'}, true});
         return s;
       },
       S16, "Stereo", "16 bits"},
      {"OddChunkWithoutPadByte",
       [] {
         WavSpec s = WithFrames(WavSpec::Extensible(2, 16), 10);
         // Neither odd chunk is padded, so the walk must find each following chunk at the unpadded
         // offset.
         s.chunksAfterFmt.push_back(WavChunk{"bext", {1, 2, 3, 4, 5}, false});
         s.chunksBeforeData.push_back(WavChunk{"abcd", {1}, false});
         return s;
       },
       MC16, "2 ch", "16 bits"},
      {"LargeChunkPutsDataBeyond64KiB",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 10);
         // The filler pushes the first sample beyond 64 KiB.
         s.chunksBeforeData.push_back(WavChunk::Filler("JUNK", 70000));
         return s;
       },
       S16, "Stereo", "16 bits"},
      {"ExtWithoutFact",
       [] {
         WavSpec s = WithFrames(WavSpec::Extensible(2, 24), 10);
         // An extensible file without a fact chunk is accepted.
         s.fact = FactPlace::None;
         return s;
       },
       MC24, "2 ch", "24 bits"},
      {"ExtFactAfterData",
       [] {
         WavSpec s = WithFrames(WavSpec::Extensible(2, 16), 10);
         s.fact = FactPlace::AfterData;
         return s;
       },
       MC16, "2 ch", "16 bits"},
      {"ExtFactOf50Bytes",
       [] {
         WavSpec s = WithFrames(WavSpec::Extensible(2, 16), 10);
         // A 50-byte fact body is accepted; the refusal table shows that 51 bytes is too long.
         s.factBody = std::vector<std::uint8_t>(50, 7);
         return s;
       },
       MC16, "2 ch", "16 bits"},
      {"DeclaredSizeBeyondFileClampedToWholeFrames",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 10);
         // 41 data bytes are present against a declared 100000, so the walk clamps to whole
         // frames: 40 bytes, or 10 frames × 4.
         s.data.push_back(9);  // half a sample of an eleventh frame
         s.padData = false;
         s.dataSizeField = 100000;
         return s;
       },
       S16, "Stereo", "16 bits", 40},
      {"StreamingWriterSizeAllOnes",
       [] {
         WavSpec s = WithFrames(WavSpec::Extensible(3, 24, 7), 5);
         // An all-ones size field is clamped to the bytes present: 5 frames × 3 channels × 3 bytes
         // = 45.
         s.dataSizeField = 0xFFFFFFFFu;
         return s;
       },
       MC24, "3 ch", "24 bits", 45},
      {"TrailingBytesAfterDataNotData",
       [] {
         WavSpec s = WithFrames(WavSpec::Pcm(1, 16), 10);
         // Bytes after the data chunk do not count as data.
         s.trailing = {1, 2, 3, 4, 5, 6, 7};
         return s;
       },
       M16, "Mono  ", "16 bits"},
      {"EmptyData", [] { return WavSpec::Pcm(2, 16); }, S16, "Stereo", "16 bits"},
  };
}

class AcceptedHeaders : public ::testing::TestWithParam<AcceptRow> {};

TEST_P(AcceptedHeaders, ParseToTheirHeaderModel) {
  const AcceptRow& row = GetParam();
  const WavSpec spec = row.make();
  BuiltWavLayout lay;
  const auto bytes = BuildWav(spec, &lay);
  const TWavHdrWalk w = Walk(bytes);
  ASSERT_EQ(w.Result, TWavHdrResult::Accepted) << WavHdrMessage(w.Result);
  const TWavFileHdr& h = w.Hdr;
  const bool ext = spec.formatTag == 0xFFFE;
  EXPECT_EQ(h.FormatTag, spec.formatTag);
  EXPECT_EQ(h.NumChannels, spec.channels);
  EXPECT_EQ(h.SampleRate, spec.sampleRate);
  // The expected average rate is computed in 32 bits from block align times sample rate.
  EXPECT_EQ(h.AvgBytes, std::uint32_t{spec.BlockAlign()} * spec.sampleRate);
  EXPECT_EQ(h.BlockAlign, spec.BlockAlign());
  EXPECT_EQ(h.BitsSample, spec.bits);
  EXPECT_EQ(h.ReadType, row.readType);
  // HdrSize must equal the offset of the first sample, whatever chunks come before data.
  EXPECT_EQ(h.HdrSize, lay.firstSample);
  const std::uint32_t expectData = row.dataSize >= 0 ? static_cast<std::uint32_t>(row.dataSize)
                                                     : static_cast<std::uint32_t>(spec.data.size());
  EXPECT_EQ(h.DataSize, expectData);
  // DeclaredDataSize reports the raw size field, while DataSize above may be clamped.
  EXPECT_EQ(w.DeclaredDataSize, spec.dataSizeField ? *spec.dataSizeField : spec.data.size());
  EXPECT_EQ(w.DataClamped, row.dataSize >= 0);
  EXPECT_LE(w.LoadSize(), bytes.size());
  EXPECT_EQ(w.StreamSize, bytes.size());
  EXPECT_EQ(w.AudioFileType, "RIFF");
  EXPECT_EQ(w.AudioDataType, spec.formType);
  EXPECT_EQ(w.Branch, ext ? TWavHdrBranch::Extensible : TWavHdrBranch::Pcm);
  if (ext) {
    EXPECT_EQ(w.ExtHdr.CbSz, 22u);
    EXPECT_EQ(w.ExtHdr.ValidBitsSample, spec.ValidBits());
    EXPECT_EQ(w.ExtHdr.ChanMask, spec.Mask());
    EXPECT_EQ(w.ExtHdr.SubFormat, kPcmSubFormatGuid);
  } else {
    // On the PCM branch every extension field must stay zero.
    EXPECT_EQ(w.ExtHdr.CbSz, 0u);
    EXPECT_EQ(w.ExtHdr.ValidBitsSample, 0u);
    EXPECT_EQ(w.ExtHdr.ChanMask, 0u);
    EXPECT_EQ(w.ExtHdr.SubFormat, (std::array<Byte, 16>{}));
  }
  // Each panel index holds one item: 1 the frame count, 2 the file size, 4 the format kind, 5 the
  // rate, 6 the bits, 7 the channels and 8 the duration.
  EXPECT_EQ(WavHdrStatusPanels(w).Text[2], std::to_string(bytes.size()) + " bytes");
  EXPECT_EQ(WavHdrStatusPanels(w).Text[4], kPanel4[ext]);
  EXPECT_EQ(WavHdrStatusPanels(w).Text[5], std::to_string(spec.sampleRate) + " hz");
  EXPECT_EQ(WavHdrStatusPanels(w).Text[6], row.panel6);
  EXPECT_EQ(WavHdrStatusPanels(w).Text[7], row.panel7);
  // The frame count is the data size over block align, for example 40 / 4 = 10 smpl; the EmptyData
  // row gives 0.
  EXPECT_EQ(WavHdrStatusPanels(w).Text[1], std::to_string(expectData / spec.BlockAlign()) + " smpl");
  EXPECT_TRUE(WavHdrStatusPanels(w).Set[8]);
  // An accepted header never sets panels 0 and 3.
  EXPECT_FALSE(WavHdrStatusPanels(w).Set[0] || WavHdrStatusPanels(w).Set[3]);
}

INSTANTIATE_TEST_SUITE_P(WavHeaderWalk, AcceptedHeaders, ::testing::ValuesIn(AcceptRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused input: its bytes, the result it must produce and its message.
struct RefuseRow {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  TWavHdrResult result;
  const char* message;  // "" for a silent refusal
};

std::vector<std::uint8_t> Built(const std::function<void(WavSpec&)>& change,
                                WavSpec s = WavSpec::Pcm(2, 16)) {
  // The frames are added before the change is applied, so a changed channel count, bit depth or
  // block align alters only the header fields and leaves the data already made.
  s = WithFrames(s, 10);
  change(s);
  return BuildWav(s);
}

WavSpec Ext(std::uint16_t ch, std::uint16_t bits, std::uint16_t valid = 0) {
  // Mask 0 and a rate of 44100, with the valid bits left as given.
  return WavSpec::Extensible(ch, bits, 0, 44100, valid);
}

const char* const kInvalid = "Invalid File Format !";
// Shared by the refusals for bit depth, container width, and valid bits above the container.
const char* const kBitsMsg = "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";

std::vector<RefuseRow> RefuseRows() {
  const auto none = [](WavSpec&) {};
  return {
      {"EmptyFile", [] { return std::vector<std::uint8_t>{}; }, TWavHdrResult::NotRiff, kInvalid},
      {"NotRiff", [=] { return Built([](WavSpec& s) { s.riffId = "RIFX"; }); }, TWavHdrResult::NotRiff,
       kInvalid},
      {"RiffIdOnly", [] { return std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0}; },
       TWavHdrResult::Truncated, "Invalid File Format !\n\rThe file ends inside its header."},
      {"NoFmt", [=] { return Built([](WavSpec& s) { s.omitFmt = true; }); }, TWavHdrResult::NoFmtChunk,
       "Invalid File Format !\n\rNo \"fmt \" chunk found."},
      {"ChunkBeforeFmtPastEnd",
       [=] {
         auto b = Built([](WavSpec& s) { s.chunksBeforeFmt.push_back(WavChunk::Filler("JUNK", 4)); });
         // The JUNK chunk comes right after the 12-byte RIFF header, so offset 16 is its size
         // field.
         PutLe32(b, 16, 1000000);
         return b;
       },
       TWavHdrResult::ChunkPastEnd, "Invalid File Format !\n\rA chunk runs past the end of the file."},
      {"ChunkBeforeDataPastEnd",
       [=] {
         auto b = Built([](WavSpec& s) { s.chunksBeforeData.push_back(WavChunk::Filler("LIST", 4)); });
         // In this PCM layout the LIST chunk starts at 12 + 24 = 36, so offset 40 is its size
         // field.
         PutLe32(b, 40, 0xFFFFFFF0u);
         return b;
       },
       TWavHdrResult::ChunkPastEnd, "Invalid File Format !\n\rA chunk runs past the end of the file."},
      {"FmtLongerThanItsBuffer", [=] { return Built([](WavSpec& s) { s.fmtSize = 52; }, Ext(2, 16)); },
       TWavHdrResult::FmtTooLong, "Invalid File Format !\n\rThe \"fmt \" chunk is too long."},
      {"FmtCutByEndOfFile",
       [=] {
         auto b = Built(none);
         // Cutting the file to 30 bytes ends it inside the 16-byte fmt body, which runs from
         // offset 20 to 36.
         b.resize(30);
         return b;
       },
       TWavHdrResult::Truncated, "Invalid File Format !\n\rThe file ends inside its header."},
      {"FmtShorterThanPcmFields", [=] { return Built([](WavSpec& s) { s.fmtSize = 14; }); },
       TWavHdrResult::FmtTooShort, "Invalid File Format !\n\rThe \"fmt \" chunk is too short."},
      {"ExtFmtWithoutExtension", [=] { return Built([](WavSpec& s) { s.fmtSize = 18; }, Ext(2, 16)); },
       TWavHdrResult::FmtTooShort, "Invalid File Format !\n\rThe \"fmt \" chunk is too short."},
      {"FloatTag", [=] { return Built([](WavSpec& s) { s.formatTag = 3; }); },
       TWavHdrResult::UnknownFormatTag, "Kelvara2 only supports PCM or Extensible wave formats!"},
      {"Pcm24Bits", [=] { return Built(none, WavSpec::Pcm(2, 24)); }, TWavHdrResult::PcmLayout, ""},
      {"Pcm3Channels", [=] { return Built(none, WavSpec::Pcm(3, 16)); }, TWavHdrResult::PcmLayout, ""},
      {"PcmNoChannels", [=] { return Built([](WavSpec& s) { s.channels = 0; }, WavSpec::Pcm(1, 16)); },
       TWavHdrResult::ZeroChannels, "Invalid File Format !\n\rThe header names no channels."},
      {"PcmZeroBlockAlign", [=] { return Built([](WavSpec& s) { s.blockAlign = 0; }); },
       TWavHdrResult::BadBlockAlign,
       "Invalid File Format !\n\rThe block align does not match the channels and bits."},
      {"PcmWrongBlockAlign", [=] { return Built([](WavSpec& s) { s.blockAlign = 2; }); },
       TWavHdrResult::PcmLayout, ""},
      {"PcmZeroRate", [=] { return Built([](WavSpec& s) { s.sampleRate = 0; }); },
       TWavHdrResult::ZeroSampleRate, "Invalid File Format !\n\rThe sample rate is 0."},
      {"Ext20In20", [=] { return Built([](WavSpec& s) { s.bits = 20; }, Ext(2, 24, 20)); },
       TWavHdrResult::ExtBits, kBitsMsg},
      {"Ext24ValidIn32Container", [=] { return Built(none, Ext(2, 32, 24)); }, TWavHdrResult::ExtContainer,
       kBitsMsg},
      {"Ext16ValidIn32Container", [=] { return Built(none, Ext(2, 32, 16)); }, TWavHdrResult::ExtContainer,
       kBitsMsg},
      {"Ext24ValidIn16Container", [=] { return Built(none, Ext(2, 16, 24)); },
       TWavHdrResult::ExtValidAboveContainer, kBitsMsg},
      {"ExtNoChannels", [=] { return Built([](WavSpec& s) { s.channels = 0; }, Ext(2, 16)); },
       TWavHdrResult::ZeroChannels, "Invalid File Format !\n\rThe header names no channels."},
      {"Ext19Channels", [=] { return Built(none, WavSpec::Extensible(19, 16, 0x7FFFF)); },
       TWavHdrResult::TooManyChannels, "Kelvara2 only supports Extensible files of up to 18 channels!"},
      {"ExtZeroBlockAlign", [=] { return Built([](WavSpec& s) { s.blockAlign = 0; }, Ext(2, 16)); },
       TWavHdrResult::BadBlockAlign,
       "Invalid File Format !\n\rThe block align does not match the channels and bits."},
      {"ExtInconsistentBlockAlign", [=] { return Built([](WavSpec& s) { s.blockAlign = 6; }, Ext(2, 16)); },
       TWavHdrResult::BadBlockAlign,
       "Invalid File Format !\n\rThe block align does not match the channels and bits."},
      {"ExtZeroRate", [=] { return Built([](WavSpec& s) { s.sampleRate = 0; }, Ext(2, 24)); },
       TWavHdrResult::ZeroSampleRate, "Invalid File Format !\n\rThe sample rate is 0."},
      {"FactLongerThanItsBuffer",
       [=] { return Built([](WavSpec& s) { s.factBody = std::vector<std::uint8_t>(51, 0); }, Ext(2, 16)); },
       TWavHdrResult::FactTooLong, "Invalid File Format !\n\rThe \"fact\" chunk is too long."},
      {"NoData", [=] { return Built([](WavSpec& s) { s.omitData = true; }); }, TWavHdrResult::NoDataChunk,
       "Invalid File Format !\n\rNo \"data\" chunk found."},
      {"ExtNoDataAfterFact", [=] { return Built([](WavSpec& s) { s.omitData = true; }, Ext(2, 16)); },
       TWavHdrResult::NoDataChunk, "Invalid File Format !\n\rNo \"data\" chunk found."},
      {"DataBeforeFmt",
       [=] {
         // The data chunk is built without fmt and a mono 8-bit fmt chunk is appended after it, so
         // data comes first and is not taken.
         WavSpec s = WithFrames(WavSpec::Pcm(1, 8), 4);
         s.omitFmt = true;
         auto b = BuildWav(s);
         std::vector<std::uint8_t> fmt = {'f',  'm',  't', ' ', 16,   0,    0, 0, 1, 0, 1, 0,
                                          0x44, 0xAC, 0,   0,   0x44, 0xAC, 0, 0, 1, 0, 8, 0};
         b.insert(b.end(), fmt.begin(), fmt.end());
         return b;
       },
       TWavHdrResult::NoDataChunk, "Invalid File Format !\n\rNo \"data\" chunk found."},
  };
}

class RefusedHeaders : public ::testing::TestWithParam<RefuseRow> {};

TEST_P(RefusedHeaders, GiveTheirMessageOrSilence) {
  const RefuseRow& row = GetParam();
  const TWavHdrWalk w = Walk(row.make());
  EXPECT_EQ(w.Result, row.result);
  EXPECT_STREQ(WavHdrMessage(w.Result), row.message);
  // A refusal is silent exactly when its table message is empty.
  EXPECT_EQ(WavHdrSilent(w.Result), *row.message == '\0');
}

INSTANTIATE_TEST_SUITE_P(WavHeaderWalk, RefusedHeaders, ::testing::ValuesIn(RefuseRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// 1764000 bytes / 4 = 441000 frames, and 441000 / 44100 = 10 s.
TEST(WavHeaderWalk, TenSecondsOfCdAudioCountFramesAndDuration) {
  WavSpec s = WavSpec::Pcm(2, 16);
  s.data.assign(1764000, 0);
  const TWavHdrWalk w = Walk(BuildWav(s));
  ASSERT_TRUE(w.Accepted());
  EXPECT_EQ(WavHdrStatusPanels(w).Text[1], "441000 smpl");
  EXPECT_EQ(WavHdrStatusPanels(w).Text[8], " Dur: 00:10.00");
  EXPECT_EQ(w.Hdr.Duration.Mins, 0);
  EXPECT_EQ(w.Hdr.Duration.Secs, 10);
  EXPECT_EQ(w.Hdr.Duration.Tens, 0);
}

TEST(WavHeaderWalk, RefusedHeaderLeavesPanelsAsFarAsItGot) {
  // A silent PCM layout refusal still fills the kind, bits and channel panels, but not the frame
  // count or the duration.
  const TWavHdrWalk pcm = Walk(BuildWav(WithFrames(WavSpec::Pcm(2, 24), 3)));
  ASSERT_EQ(pcm.Result, TWavHdrResult::PcmLayout);
  EXPECT_EQ(pcm.Branch, TWavHdrBranch::Pcm);
  EXPECT_EQ(WavHdrStatusPanels(pcm).Text[4], "PCM");
  EXPECT_EQ(WavHdrStatusPanels(pcm).Text[6], "24 bits");
  EXPECT_EQ(WavHdrStatusPanels(pcm).Text[7], "Stereo");
  EXPECT_FALSE(WavHdrStatusPanels(pcm).Set[1]);
  EXPECT_FALSE(WavHdrStatusPanels(pcm).Set[8]);

  WavSpec twenty = WithFrames(WavSpec::Extensible(2, 24, 0, 44100, 20), 3);
  // The container is set to 20 bits so that the bit test refuses it.
  twenty.bits = 20;
  const TWavHdrWalk ext = Walk(BuildWav(twenty));
  ASSERT_EQ(ext.Result, TWavHdrResult::ExtBits);
  EXPECT_EQ(ext.Branch, TWavHdrBranch::Extensible);
  EXPECT_EQ(WavHdrStatusPanels(ext).Text[4], "EXTENS");
  EXPECT_EQ(WavHdrStatusPanels(ext).Text[6], "20 bits");
  EXPECT_EQ(WavHdrStatusPanels(ext).Text[7], "2 ch");

  // Valid bits that pass the bit test replace the container's bits before the container is refused;
  // a body too short to hold them leaves the container's.
  const TWavHdrWalk wide = Walk(BuildWav(WithFrames(WavSpec::Extensible(2, 32, 3, 44100, 24), 3)));
  ASSERT_EQ(wide.Result, TWavHdrResult::ExtContainer);
  // The valid bits of 24 replace the 32-bit container in the bits panel.
  EXPECT_EQ(WavHdrStatusPanels(wide).Text[6], "24 bits");
  WavSpec shortFmt = WithFrames(WavSpec::Extensible(2, 24, 3, 44100, 20), 3);
  // A 20-byte fmt is too short to hold the valid bits, so the bits panel keeps the container's 24.
  shortFmt.fmtSize = 20;
  const TWavHdrWalk cut = Walk(BuildWav(shortFmt));
  ASSERT_EQ(cut.Result, TWavHdrResult::FmtTooShort);
  EXPECT_EQ(WavHdrStatusPanels(cut).Text[6], "24 bits");
  EXPECT_FALSE(WavHdrStatusPanels(cut).Set[1]);
  // A file that cannot be opened sets no panel.
  const TWavHdrPanels none = WavHdrStatusPanels(WalkWavHeaderFile("/nonexistent/x.wav"));
  EXPECT_EQ(none.Set, (std::array<bool, 9>{}));
}

// A fake source of more than 4 GiB: the data chunk sits beyond what 32-bit offsets reach.
TEST(WavHeaderWalk, DataBeyondFourGigabytesRefused) {
  WavSpec s = WavSpec::Pcm(2, 16);
  s.omitData = true;
  auto head = BuildWav(s);
  // The JUNK chunk declares 0xFFFFFFF0 body bytes, so the data chunk after it starts beyond 4 GiB.
  const std::uint64_t junkBody = 0xFFFFFFF0u;
  std::vector<std::uint8_t> junk = {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF};
  head.insert(head.end(), junk.begin(), junk.end());
  const std::uint64_t tailAt = head.size() + junkBody;
  const std::vector<std::uint8_t> tail = {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
  const std::uint64_t size = tailAt + tail.size();
  // Serves the header bytes, zeros for the JUNK body and the tail bytes, without storing the
  // gigabytes between them.
  auto read = [&](std::uint64_t pos, Byte* dst, std::size_t n) -> std::size_t {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t p = pos + i;
      dst[i] = p < head.size() ? head[p] : p >= tailAt ? tail[p - tailAt] : 0;
    }
    return n;
  };
  // This overload reads through the callback with 64-bit positions and the given total size.
  const TWavHdrWalk w = WalkWavHeader(size, read);
  EXPECT_EQ(w.Result, TWavHdrResult::HeaderTooLarge);
  // Unlike a layout refusal, this one is reported with a message.
  EXPECT_FALSE(WavHdrSilent(w.Result));
}

TEST(WavHeaderWalk, MissingPadByteOnlyTrustedWhereAKnownIdStands) {
  // An odd chunk followed by an unknown chunk: with no known id at either place the
  // standard (padded) position is kept, so a lost step is refused rather than guessed.
  WavSpec s = WithFrames(WavSpec::Pcm(2, 16), 4);
  s.chunksBeforeData.push_back(WavChunk{"zzzz", {1, 2, 3}, false});
  s.chunksBeforeData.push_back(WavChunk{"yyyy", {}, true});
  EXPECT_NE(Walk(BuildWav(s)).Result, TWavHdrResult::Accepted);
  // With a known id at the unpadded position, the missing pad byte is accepted.
  s.chunksBeforeData.back().id = "JUNK";
  EXPECT_EQ(Walk(BuildWav(s)).Result, TWavHdrResult::Accepted);
}

TEST(WavHeaderWalk, ReadsFilesOnDisk) {
  const std::string dir = KvMakeTempSubdir("walk");
  WavSpec s = WithFrames(WavSpec::Extensible(6, 24, 0x3F), 20);
  // The odd 70001-byte filler places the data beyond 64 KiB, so the file reader must reach it and
  // agree with the in-memory walk.
  s.chunksBeforeData.push_back(WavChunk::Filler("JUNK", 70001));
  const auto bytes = BuildWav(s);
  WriteFile(dir + "/six.wav", bytes);
  const TWavHdrWalk f = WalkWavHeaderFile(dir + "/six.wav");
  const TWavHdrWalk m = Walk(bytes);
  ASSERT_TRUE(f.Accepted());
  EXPECT_EQ(f.Hdr.HdrSize, m.Hdr.HdrSize);
  EXPECT_GT(f.Hdr.HdrSize, 65536u);
  // 20 frames × 6 channels × 3 bytes = 360.
  EXPECT_EQ(f.Hdr.DataSize, 20u * 18u);
  EXPECT_EQ(WavHdrStatusPanels(f).Text, WavHdrStatusPanels(m).Text);

  EXPECT_EQ(WalkWavHeaderFile(dir + "/missing.wav").Result, TWavHdrResult::OpenFailed);
  // A directory cannot be read as a file and gives OpenFailed.
  EXPECT_EQ(WalkWavHeaderFile(dir).Result, TWavHdrResult::OpenFailed);
  EXPECT_TRUE(WavHdrSilent(TWavHdrResult::OpenFailed));
  // Forty bytes end inside the header, so the walk returns Truncated.
  WriteFile(dir + "/short.wav", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40));
  EXPECT_EQ(WalkWavHeaderFile(dir + "/short.wav").Result, TWavHdrResult::Truncated);
}

TEST(WavHeaderWalk, SourceErrorsPassToTheCaller) {
  const auto bytes = BuildWav(WithFrames(WavSpec::Pcm(2, 16), 4));
  auto failing = [&](std::uint64_t pos, Byte* dst, std::size_t n) -> std::size_t {
    // In this PCM file the data chunk header is at offset 36, so the first read there throws and
    // the exception reaches the caller.
    if (pos >= 36) throw std::runtime_error("device gone");
    std::memcpy(dst, bytes.data() + pos, n);
    return n;
  };
  EXPECT_THROW(WalkWavHeader(bytes.size(), failing), std::runtime_error);
  auto shortReads = [&](std::uint64_t pos, Byte* dst, std::size_t n) -> std::size_t {
    std::memcpy(dst, bytes.data() + pos, n);
    // A read that returns 0 bytes is treated as the end of the file and gives Truncated.
    return pos >= 36 ? 0 : n;
  };
  EXPECT_EQ(WalkWavHeader(bytes.size(), shortReads).Result, TWavHdrResult::Truncated);
}

}  // namespace
