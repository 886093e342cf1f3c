// Opening every layout the editor reads, with its status texts, header model and command
// states, and the headers it refuses (with their message or silence), leaving nothing open;
// the read ahead of a load, taken only while the file is the one read.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <ostream>

#include "../rtl/FsUserForTests.h"
#include "MainFormFixture.h"
#include "ReadAhead.h"
#include "U_FleInfo.h"
#include "WinKernel.h"

namespace {

using kvtest::WavChunk;
using kvtest::WavSpec;

// Expected command states after opening, by the layout and rate rules of the table.
struct OpenCmds {
  // Expected enabled state of each command group. Cross also stands for Swap Channels and Eq also
  // for Show Spectrum, as the test checks them in pairs.
  bool TrunCD, Cross, Eq, Stereolize, Pop, SepExt, Synth;
};

// One layout to open: the spec, its frame count, the read type the header reader must find, and
// the expected texts of status panels 4 to 8.
struct OpenCase {
  const char* Name;
  WavSpec Spec;
  std::size_t Frames;
  TReadType Type;
  const char* P4;
  const char* P5;
  const char* P6;
  const char* P7;
  const char* P8;
  OpenCmds Cmds;
};

// Shorthand for an extensible spec. A valid of 0 is passed on unchanged to WavSpec::Extensible.
WavSpec Ext(std::uint16_t ch, std::uint16_t bits, std::uint32_t mask, std::uint32_t rate, std::uint16_t valid = 0) {
  return WavSpec::Extensible(ch, bits, mask, rate, valid);
}

// The table is rebuilt on each call, so the parameter index and the test name both read the same
// rows. TrunCD is on only in the 10-second S16 row. Stereolize is on only for M16. Synth is on
// only for stereo S16 at 44100 or 48000 and for the two MC24 rows. Eq is off at 22050 and for 8
// bits. SepExt is on for extensible files of more than one channel.
std::vector<OpenCase> OpenCases() {
  return {
      {"M8_22050", WavSpec::Pcm(1, 8, 22050), 2205, M8, "PCM", "22050 hz", "8 bits", "Mono  ", " Dur: 00:00.10",
       {false, false, false, false, false, false, false}},
      {"S8_44100", WavSpec::Pcm(2, 8, 44100), 4410, S8, "PCM", "44100 hz", "8 bits", "Stereo", " Dur: 00:00.10",
       {false, true, false, false, false, false, false}},
      {"M16_44100", WavSpec::Pcm(1, 16, 44100), 4410, M16, "PCM", "44100 hz", "16 bits", "Mono  ",
       " Dur: 00:00.10", {false, false, true, true, true, false, false}},
      {"S16_44100_10s", WavSpec::Pcm(2, 16, 44100), 441000, S16, "PCM", "44100 hz", "16 bits", "Stereo",
       " Dur: 00:10.00", {true, true, true, false, true, false, true}},
      {"S16_48000", WavSpec::Pcm(2, 16, 48000), 4800, S16, "PCM", "48000 hz", "16 bits", "Stereo",
       " Dur: 00:00.10", {false, true, true, false, true, false, true}},
      {"S16_22050", WavSpec::Pcm(2, 16, 22050), 2205, S16, "PCM", "22050 hz", "16 bits", "Stereo",
       " Dur: 00:00.10", {false, true, false, false, true, false, false}},
      {"MC16_6ch_48000", Ext(6, 16, 0x3F, 48000), 4800, MC16, "EXTENS", "48000 hz", "16 bits", "6 ch",
       " Dur: 00:00.10", {false, true, true, false, false, true, false}},
      {"MC24_2ch_96000", Ext(2, 24, 0x3, 96000), 9600, MC24, "EXTENS", "96000 hz", "24 bits", "2 ch",
       " Dur: 00:00.10", {false, true, true, false, false, true, true}},
      {"MC24_20valid", Ext(2, 24, 0x3, 44100, 20), 4410, MC24, "EXTENS", "44100 hz", "20 bits", "2 ch",
       " Dur: 00:00.10", {false, true, true, false, false, true, true}},
      {"MC16_12valid_22050", Ext(2, 16, 0x3, 22050, 12), 2205, MC16, "EXTENS", "22050 hz", "12 bits", "2 ch",
       " Dur: 00:00.10", {false, true, false, false, false, true, false}},
      {"MC16_mono_centre", Ext(1, 16, 0x4, 44100), 4410, MC16, "EXTENS", "44100 hz", "16 bits", "1 ch",
       " Dur: 00:00.10", {false, false, true, false, false, false, false}},
      {"MC16_18ch", Ext(18, 16, 0x3FFFF, 44100), 4410, MC16, "EXTENS", "44100 hz", "16 bits", "18 ch",
       " Dur: 00:00.10", {false, true, true, false, false, true, false}},
  };
}

}  // namespace

class OpenLayoutTest : public MainFormTest, public ::testing::WithParamInterface<int> {};

// Opens one row's fixture through the menu and checks the caption, header model, status panels,
// command states and the extensible or PCM channel setup.
TEST_P(OpenLayoutTest, OpensWithItsStatusTextsAndCommandStates) {
  const OpenCase c = OpenCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.Name);
  const WavSpec spec = WithRamp(c.Spec, c.Frames);
  kvtest::BuiltWavLayout layout;
  // The layout records where the first sample byte lands in the built file, which the stream size
  // check needs.
  const std::vector<std::uint8_t> bytes = kvtest::BuildWav(spec, &layout);
  const std::string path = Dir + "/" + c.Name + ".wav";
  kvtest::WriteFile(path, bytes);
  CreateForm();
  OpenThroughMenu(path);

  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->Caption(), "Kelvara2 " + path);
  EXPECT_EQ(Form->gfWavFileName, path);
  EXPECT_EQ(Form->gfLastOpen, path);
  EXPECT_EQ(Form->gfOrigHdr.ReadType, c.Type);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, spec.channels);
  // gfFrom starts at the first sample, just past the header.
  EXPECT_EQ(Form->gfFrom, Form->gfOrigHdr.HdrSize);
  // The header and the data chunk (without a pad byte after odd-sized data).
  EXPECT_EQ(Form->gWrkStream->Size(), static_cast<Int64>(layout.firstSample + spec.data.size()));
  // Frames count samples per channel. For example, 441000 frames at 44100 Hz give the 10-second
  // duration " Dur: 00:10.00". Panel 2 shows the whole file's size, chunks included.
  EXPECT_EQ(Panel(1), std::to_string(c.Frames) + " smpl");
  EXPECT_EQ(Panel(2), std::to_string(bytes.size()) + " bytes");
  EXPECT_EQ(Panel(4), c.P4);
  EXPECT_EQ(Panel(5), c.P5);
  EXPECT_EQ(Panel(6), c.P6);
  EXPECT_EQ(Panel(7), c.P7);
  EXPECT_EQ(Panel(8), c.P8);
  EXPECT_EQ(Form->TrunCDRSect1->Enabled(), c.Cmds.TrunCD);
  EXPECT_EQ(Form->CrossFade1->Enabled(), c.Cmds.Cross);
  EXPECT_EQ(Form->SwapChannels1->Enabled(), c.Cmds.Cross);
  EXPECT_EQ(Form->EQ7->Enabled(), c.Cmds.Eq);
  EXPECT_EQ(Form->ShowSpec1->Enabled(), c.Cmds.Eq);
  EXPECT_EQ(Form->Stereolize1->Enabled(), c.Cmds.Stereolize);
  EXPECT_EQ(Form->HissFltr1->Enabled(), c.Cmds.Pop);
  EXPECT_EQ(Form->SepEXTChns1->Enabled(), c.Cmds.SepExt);
  EXPECT_EQ(Form->SynthEXT1->Enabled(), c.Cmds.Synth);
  // Every layout: what a file makes possible, and what only works without one.
  for (TMenuItem* on : {Form->Close1, Form->Save1, Form->SaveAs1, Form->Cut1, Form->Echo1, Form->FileInfo1,
                        Form->WholeFile1, Form->Cnvrt1}) {
    // These commands need an open file, so every layout must turn them on.
    EXPECT_TRUE(on->Enabled()) << on->Name();
  }
  // These work only without a file, so opening must turn them off.
  for (TMenuItem* off : {Form->New1, Form->Open1, Form->Rip1, Form->CmbEXTChns1, Form->Decode1}) {
    EXPECT_FALSE(off->Enabled()) << off->Name();
  }
  EXPECT_FALSE(Form->OpenButton1->Visible());
  EXPECT_TRUE(Form->CloseButton1->Visible());
  EXPECT_TRUE(Form->PosEdit1->Enabled());
  EXPECT_TRUE(Form->ScrollBar1->Enabled());
  EXPECT_EQ(Form->SizeEdit2->Text(), "0");
  // Extensible files use the extensible sound device offset by 2 and name their first channel from
  // the mask: "Front Center" for the mono centre row, "Front Left" otherwise.
  if (c.Type == MC16 || c.Type == MC24) {
    EXPECT_EQ(Form->EditPaintBox1->Hint(), "Extensible file - Right Click to Change Channels");
    EXPECT_EQ(Form->gfUseSndDev, Form->gfExtSndDev + 2);
    EXPECT_EQ(Form->gfExtChanArray[0].ChanTxt, c.Spec.channels == 1 ? "Front Center" : "Front Left");
  } else {
    EXPECT_EQ(Form->EditPaintBox1->Hint(), "Edit Window");
    EXPECT_EQ(Form->gfUseSndDev, Form->gfPCMSndDev);
    // gfBotChan is 1 when a second channel is drawn and -1 for mono.
    EXPECT_EQ(Form->gfBotChan, c.Spec.channels == 2 ? 1 : -1);
  }
}

// The third argument names each instance after its row, so a failure shows the layout name.
INSTANTIATE_TEST_SUITE_P(Layouts, OpenLayoutTest, ::testing::Range(0, static_cast<int>(OpenCases().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(OpenCases()[static_cast<std::size_t>(i.param)].Name);
                         });

// Files as other programs write them: the header model is found wherever its chunks are,
// and only the header and the data chunk become the working stream.
TEST_F(MainFormTest, OpensFilesWrittenByOtherPrograms) {
  // Each case adds one feature another writer may put in a file to a 1000-frame ramp: a LIST chunk
  // before or after the data, an 18-byte fmt body, a 7-byte chunk with or without its pad byte, an
  // extensible header without a fact chunk, a 70000-byte JUNK chunk, or 100 stray bytes after the
  // data.
  struct Case {
    const char* Name;
    WavSpec Spec;
  };
  std::vector<Case> cases;
  {
    WavSpec s = WithRamp(WavSpec::Pcm(2, 16), 1000);
    s.chunksBeforeData.push_back(WavChunk::ListInfo("Artist"));
    cases.push_back({"list_before_data", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Pcm(2, 16), 1000);
    s.chunksAfterData.push_back(WavChunk::ListInfo("A title"));
    cases.push_back({"list_after_data", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Pcm(1, 16), 1000);
    s.fmtSize = 18;
    cases.push_back({"fmt_18_bytes", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Pcm(2, 16), 1000);
    s.chunksBeforeData.push_back(WavChunk::Filler("odd ", 7));
    cases.push_back({"odd_chunk_padded", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Pcm(2, 16), 1000);
    WavChunk c = WavChunk::Filler("odd ", 7);
    c.pad = false;
    s.chunksBeforeData.push_back(c);
    cases.push_back({"odd_chunk_without_pad", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Extensible(2, 16), 1000);
    s.fact = kvtest::FactPlace::None;
    cases.push_back({"ext_without_fact", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Pcm(2, 16), 1000);
    s.chunksBeforeData.push_back(WavChunk::Filler("JUNK", 70000));
    cases.push_back({"large_chunk_before_data", s});
  }
  {
    WavSpec s = WithRamp(WavSpec::Pcm(2, 16), 1000);
    s.trailing = std::vector<std::uint8_t>(100, 0x55);
    cases.push_back({"bytes_after_data", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    kvtest::BuiltWavLayout layout;
    const std::vector<std::uint8_t> bytes = kvtest::BuildWav(c.Spec, &layout);
    const std::string path = Dir + "/" + c.Name + ".wav";
    kvtest::WriteFile(path, bytes);
    CreateForm();
    OpenThroughMenu(path);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    // HdrSize must equal the first sample's offset whatever chunks come before the data, and
    // DataSize the data chunk alone.
    EXPECT_EQ(Form->gfOrigHdr.HdrSize, layout.firstSample);
    EXPECT_EQ(Form->gfOrigHdr.DataSize, c.Spec.data.size());
    // The stream leaves out chunks and bytes after the data, so its size is the header plus the
    // samples, and the sample bytes must match the spec's.
    ASSERT_EQ(Form->gWrkStream->Size(), static_cast<Int64>(layout.firstSample + c.Spec.data.size()));
    const auto* mem = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory());
    EXPECT_EQ(kvtest::DescribeByteDiff(mem + layout.firstSample, c.Spec.data.size(), c.Spec.data.data(),
                                       c.Spec.data.size()),
              "");
    // Each case gets a fresh form, so no state from the previous file carries over.
    DestroyForm();
  }
}

namespace {

// One refused file. Bytes, when not empty, replaces the built spec, and CutTo, when not 0,
// truncates the built file.
struct BadCase {
  const char* Name;
  WavSpec Spec;
  const char* Message;    // the reader's text; "" for a silent refusal
  const char* Found;      // what the file held, on the line after its name; "" when the text says it
  std::size_t CutTo = 0;  // cut the built file to this many bytes
  std::vector<std::uint8_t> Bytes{};  // the file's bytes in place of Spec's
};

// Files with no message (24-bit PCM, three-channel PCM, a wrong block align) are the ones refused
// silently. The rest show kInvalid or a text of their own, with Found naming what the file held.
std::vector<BadCase> BadCases() {
  const char* const kInvalid = "Invalid File Format !";
  const char* const kBits = "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";
  std::vector<BadCase> v;
  // Most cases use a 100-frame ramp. The extensible 20- and 32-bit cases set their data bytes
  // directly instead.
  auto ramp = [](WavSpec s) { return WithRamp(s, 100); };
  WavSpec notRiff = ramp(WavSpec::Pcm(2, 16));
  notRiff.riffId = "RIFX";
  v.push_back({"not_riff", notRiff, kInvalid,
               "The file starts with 52 49 46 58 (\"RIFX\"), where a wave file starts with \"RIFF\"."});
  // A file that starts with an ID3 tag instead of "RIFF", zero-filled to 400 bytes. The
  // non-printing fourth byte shows as a dot in the expected text.
  std::vector<std::uint8_t> mp3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
  mp3.resize(400, 0);
  v.push_back({"mp3_named_wav",
               {},
               kInvalid,
               "The file starts with 49 44 33 04 (\"ID3.\"), where a wave file starts with \"RIFF\".",
               0,
               mp3});
  // Cutting the built file to 30 bytes ends it inside the header, and the text gives the byte
  // count the file holds.
  v.push_back({"thirty_bytes", ramp(WavSpec::Pcm(2, 16)), kInvalid,
               "The file ends inside its header. It holds 30 bytes.", 30});
  v.push_back({"pcm_24_bits", ramp(WavSpec::Pcm(2, 24)), "", ""});
  v.push_back({"pcm_3_channels", ramp(WavSpec::Pcm(3, 16)), "", ""});
  WavSpec badAlign = ramp(WavSpec::Pcm(2, 16));
  badAlign.blockAlign = 2;
  v.push_back({"pcm_wrong_block_align", badAlign, "", ""});
  WavSpec noChannels = ramp(WavSpec::Pcm(2, 16));
  noChannels.channels = 0;
  v.push_back({"pcm_no_channels", noChannels, kInvalid, "The header names no channels."});
  WavSpec zeroAlign = ramp(WavSpec::Pcm(2, 16));
  zeroAlign.blockAlign = 0;
  v.push_back(
      {"pcm_zero_block_align", zeroAlign, kInvalid,
       "The block align does not match the channels and bits. The header gives 0 for 2 channels of 16 "
       "bits."});
  WavSpec ext20 = WavSpec::Extensible(2, 20, 0, 44100, 20);
  ext20.data.assign(500, 0);
  v.push_back(
      {"ext_20_bit_container", ext20, kBits, "The header gives 20 bits per sample, 20 of them valid."});
  WavSpec ext32 = WavSpec::Extensible(2, 32, 0, 44100, 24);
  ext32.data.assign(800, 0);
  v.push_back({"ext_24_in_32", ext32, kBits, "The header gives 32 bits per sample, 24 of them valid."});
  WavSpec flt = ramp(WavSpec::Pcm(2, 16));
  flt.formatTag = 3;
  v.push_back({"float_tag", flt, "Kelvara2 only supports PCM or Extensible wave formats!",
               "The header gives format tag 3."});
  WavSpec noData = ramp(WavSpec::Pcm(2, 16));
  noData.omitData = true;
  v.push_back({"no_data_chunk", noData, kInvalid, "No \"data\" chunk found."});
  WavSpec noFmt = ramp(WavSpec::Pcm(2, 16));
  noFmt.omitFmt = true;
  v.push_back({"no_fmt_chunk", noFmt, kInvalid, "No \"fmt \" chunk found."});
  WavSpec longFmt = ramp(WavSpec::Pcm(2, 16));
  longFmt.fmtSize = 60;
  v.push_back({"fmt_body_too_long", longFmt, kInvalid, "The \"fmt \" chunk is too long."});
  WavSpec zeroRate = ramp(WavSpec::Pcm(2, 16));
  zeroRate.sampleRate = 0;
  v.push_back({"zero_rate", zeroRate, kInvalid, "The sample rate is 0."});
  v.push_back({"ext_19_channels", ramp(WavSpec::Extensible(19, 16, 0x3FFFF)),
               "Kelvara2 only supports Extensible files of up to 18 channels!",
               "The header names 19 channels."});
  WavSpec junk = ramp(WavSpec::Pcm(2, 16));
  junk.chunksBeforeData.push_back(WavChunk::Filler("JUNK", 400));
  // With a 16-byte fmt body, the JUNK chunk's body starts at byte 44 (12 bytes of RIFF header, 24
  // of fmt chunk, 8 of JUNK header). Cut to 144 bytes, the file holds only 100 of the 400 bytes
  // the chunk declares.
  v.push_back({"chunk_past_end", junk, kInvalid, "A chunk runs past the end of the file.", 44 + 100});
  return v;
}

// What the window shows of a file, or of none: the status panels, the hints the header reader
// sets and whether "&File Info..." is on.
struct FileLook {
  // The nine status panel texts, the hints of the edit window and of the left and right value
  // texts, and whether File Info is on. The defaulted == lets one comparison check them all.
  std::vector<String> Panels;
  String EditHint, LeftHint, RightHint;
  bool FileInfo;
  bool operator==(const FileLook&) const = default;
};

// Panels 0 to 8 are read in order, so two looks compare panel by panel.
FileLook LookOf(TMainForm& F) {
  FileLook l{{}, F.EditPaintBox1->Hint(), F.LeftStaticText1->Hint(), F.RightStaticText1->Hint(),
             F.FileInfo1->Enabled()};
  for (int i = 0; i < 9; ++i) l.Panels.push_back(F.StatusBar1->Panels()->Items(i)->Text());
  return l;
}

// gtest finds this PrintTo by argument lookup and uses it to print a FileLook when an EXPECT_EQ on
// two looks fails.
void PrintTo(const FileLook& L, std::ostream* Os) {
  for (const String& p : L.Panels) *Os << "[" << p << "]";
  *Os << " hints [" << L.EditHint << "][" << L.LeftHint << "][" << L.RightHint << "] info " << L.FileInfo;
}

}  // namespace

// Each refusal shows the reader's text, then the file and what it held; the layouts the editor
// does not take are refused silently. The window then shows what the closed editor showed
// before, never the refused file's figures.
TEST_F(MainFormTest, RefusedHeadersShowTheirMessageAndLeaveNothingOpen) {
  // A file opened and closed first: a refusal must not change the last file's model.
  const std::string good = WriteWav("good.wav", WithRamp(WavSpec::Pcm(1, 16, 22050), 100));
  CreateForm();
  OpenThroughMenu(good);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  Form->Close1Click(nullptr);
  ASSERT_FALSE(Form->gfWrkStreamOpen);
  // The window as the closed editor shows it after good.wav. Every refusal must leave exactly this
  // look.
  const FileLook closed = LookOf(*Form);
  ASSERT_EQ(closed.Panels[1], "0 smpl");

  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.Name);
    // The silent cases expect no message, and the driver's count before Open lets the test find
    // the one message a case adds.
    std::vector<std::uint8_t> bytes = c.Bytes.empty() ? kvtest::BuildWav(c.Spec) : c.Bytes;
    if (c.CutTo != 0) bytes.resize(c.CutTo);
    const std::string path = Dir + "/" + c.Name + ".wav";
    kvtest::WriteFile(path, bytes);
    Driver->expectOpenDialog(path);
    const std::size_t shown = Driver->Messages.size();
    if (*c.Message != '\0') Driver->expectMessage(c.Message);
    Form->Open1Click(nullptr);
    Driver->verify();
    if (*c.Message != '\0') {
      ASSERT_EQ(Driver->Messages.size(), shown + 1);
      // The expected text is the reader's text, "\n\r", the path, and then Found on a further line
      // only when Found is not empty.
      EXPECT_EQ(Driver->Messages.back().Text,
                std::string(c.Message) + "\n\r" + path + (*c.Found ? "\n\r" + std::string(c.Found) : ""));
    }
    EXPECT_FALSE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Form->gWrkStream, nullptr);
    EXPECT_FALSE(Form->Close1->Enabled());
    EXPECT_TRUE(Form->Open1->Enabled());
    EXPECT_EQ(Form->Caption(), "Kelvara2 1.0");
    // The header model is still good.wav's (M16 at 22050 Hz), so a refusal changes nothing the
    // last file set.
    EXPECT_EQ(Form->gfOrigHdr.ReadType, M16);
    EXPECT_EQ(Form->gfOrigHdr.SampleRate, 22050u);
    EXPECT_EQ(LookOf(*Form), closed);
  }
}

// A header read whole and then declined leaves the window as it was at start.
TEST_F(MainFormTest, ChannelMaskMismatchAsksAndOnlyYesOpens) {
  // The mask 0x3 names two speakers for a header of four channels, which makes the reader ask
  // before opening.
  WavSpec s = WithRamp(WavSpec::Extensible(4, 16, 0x3), 100);
  const std::string path = WriteWav("mismatch.wav", s);
  CreateForm();
  const FileLook atStart = LookOf(*Form);
  Driver->expectOpenDialog(path);
  Driver->expectMessage("Header Number of Channels <> Extensible Channel Mask", mrNo);
  Form->Open1Click(nullptr);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  // After No, the look equals the one before any open, so the header already read did not reach
  // the panels or hints.
  EXPECT_EQ(LookOf(*Form), atStart);

  Driver->expectOpenDialog(path);
  Driver->expectMessage("Header Number of Channels <> Extensible Channel Mask", mrYes);
  Form->Open1Click(nullptr);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  // After Yes, the second channel takes its name from the mask. The third has no speaker in the
  // mask and gets enum 0, and gfBotChan is 1 because a second channel exists.
  EXPECT_EQ(Form->gfExtChanArray[1].ChanTxt, "Front Right");
  EXPECT_EQ(Form->gfExtChanArray[2].ChanEnum, 0);
  EXPECT_EQ(Form->gfBotChan, 1);
}

// gfLastOpen names a file that was never written, so the dialog starts in gfDfltWrkDir with the
// "*.wav" filter as its name.
TEST_F(MainFormTest, OpenDialogStartsInTheWorkingFolderWhenTheLastFileIsGone) {
  CreateForm();
  Form->gfLastOpen = Dir + "/deleted.wav";
  Form->gfDfltWrkDir = Dir;
  Driver->expectOpenDialogCancel();
  Form->Open1Click(nullptr);
  ASSERT_EQ(Driver->FileDialogs.size(), 1u);
  EXPECT_EQ(Driver->FileDialogs[0].FileName, "*.wav");
  EXPECT_EQ(Driver->FileDialogs[0].InitialDir, Dir);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
}

// A missing file, a link to one included, is not found.
TEST_F(MainFormTest, WrongTypeAndMissingFileAreReported) {
  // notes.txt is never written, so its type is refused by its name before any check that it
  // exists.
  CreateForm();
  Driver->expectOpenDialog(Dir + "/notes.txt");
  Driver->expectMessage("Invalid File Type !");
  Form->Open1Click(nullptr);
  const std::string dangling = Dir + "/dangling.wav";
  ASSERT_EQ(symlink("gone.wav", dangling.c_str()), 0);
  // A plain missing file, a link to it, and a path inside a folder that does not exist all give
  // the same not-found text.
  for (const std::string& path : {Dir + "/gone.wav", dangling, Dir + "/gone/x.wav"}) {
    Driver->expectOpenDialog(path);
    Driver->expectMessage("Unable to find file -\n\r" + path + " !!");
    Form->Open1Click(nullptr);
    Driver->verify();
  }
  EXPECT_FALSE(Form->gfWrkStreamOpen);
}

// A file that exists but may not be read says why (the system's text, with the name).
TEST_F(MainFormTest, AFileThatMayNotBeReadIsReportedAndNothingOpens) {
  CreateForm();
  const std::string path = WriteWav("locked.wav", WithRamp(kvtest::WavSpec::Pcm(2, 16), 100));
  // Mode 0 denies reading. The folder is opened to others and the open runs as an ordinary user,
  // so the system refuses it and its reason follows the name in an error-type box.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  OpenFolderToOthers(KvTestDir(), Dir);
  Driver->expectOpenDialog(path);
  Driver->expectMessage("Cannot open file \"" + path + "\". Permission denied");
  {
    AsOrdinaryUser user;  // as root, so that the permission binds
    Form->Open1Click(nullptr);
  }
  Driver->verify();
  EXPECT_EQ(Driver->Messages[0].Type, mtError);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_TRUE(Form->Open1->Enabled());
}

// A FIFO or a folder under a wave file's name is refused with the reason, never waited on; a
// link that points to itself is there but leads nowhere: the system's reason, not a missing file.
TEST_F(MainFormTest, NoRegularFileIsRefusedWithoutWaiting) {
  CreateForm();
  // Each row needs a different system reason. mkfifo makes a pipe whose open would block, the
  // folder has a wave file's name, and the link points to itself, so resolving it loops.
  const std::string fifo = Dir + "/pipe.wav", folder = Dir + "/folder.wav", loop = Dir + "/loop.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ForceDirectories(folder);
  ASSERT_EQ(symlink("loop.wav", loop.c_str()), 0);
  const struct {
    std::string Path;
    const char* Reason;
  } rows[] = {
      {fifo, "Not a regular file"}, {folder, "Is a directory"}, {loop, "Too many levels of symbolic links"}};
  for (const auto& r : rows) {
    Driver->expectOpenDialog(r.Path);
    Driver->expectMessage("Cannot open file \"" + r.Path + "\". " + r.Reason);
    Form->Open1Click(nullptr);
    Driver->verify();
    EXPECT_FALSE(Form->gfWrkStreamOpen);
  }
}

// Only the refusal expects a message. The 1024-byte call is expected to pass without showing one.
TEST_F(MainFormTest, MemoryRuleComparesInSixtyFourBits) {
  CreateForm();
  // 44 + 0xFFFFFFF0 wraps to 28 in 32 bits; the rule must still refuse it.
  Driver->expectMessage("Not Enough Memory To Open File!");
  EXPECT_FALSE(Form->MemoryRuleAllows(44ull + 0xFFFFFFF0ull, "Not Enough Memory To Open File!\n\rAborting..."));
  EXPECT_TRUE(Form->MemoryRuleAllows(1024, "unused"));
}

// A 10-second stereo 16-bit file at 44100 Hz. Its block align is 2 channels × 2 bytes = 4, and
// 44100 × 4 = 176400 is the per-second figure the dialog shows.
TEST_F(MainFormTest, FileInfoShowsTheHeader) {
  const std::string path = WriteWav("info.wav", WithRamp(WavSpec::Pcm(2, 16, 44100), 441000));
  CreateForm();
  OpenThroughMenu(path);
  Driver->expectModal<TWavFileInfo>([](ModalHandle& h) {
    auto* f = h.form<TWavFileInfo>();
    EXPECT_EQ(f->Edit1->Text(), "info.wav");
    EXPECT_EQ(f->StaticText6->Caption(), "File Format = PCM");
    EXPECT_EQ(f->StaticText7->Caption(), "Channels = Stereo");
    EXPECT_EQ(f->StaticText8->Caption(), "Sample Rate = 44100");
    EXPECT_EQ(f->StaticText10->Caption(), "Avg Bits/Sec = 176400");
    EXPECT_EQ(f->StaticText11->Caption(), "Block Align = 4");
    EXPECT_EQ(f->StaticText4->Caption(), "Duration = 0:10.0");
    h.close(mrOk);
  });
  Form->FileInfo1Click(nullptr);
}

TEST_F(MainFormTest, ReadAheadGivesOnlyTheFileAsItStillIs) {
  const std::string path = Dir + "/ahead.wav";
  std::vector<std::uint8_t> bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  // Meanwhile changes the file between the finished read and Take. Take names the file asked for,
  // Need is the byte count asked for, and Given says whether a stream must come back.
  struct Case {
    const char* Name;
    std::function<void()> Meanwhile;  // after the read
    std::string Take;                 // the name taken ("" for the file's)
    std::uint64_t Need;
    bool Given;
  };
  const std::uint64_t size = bytes.size();
  // Only an unchanged file asked for by its own name and for no more than it holds is given. A
  // rewrite to 69996 bytes refuses even a need of 69992 that would still fit.
  const Case cases[] = {
      {"the header and data of an unchanged file", nullptr, "", size - 100, true},
      {"the whole file", nullptr, "", size, true},
      {"another file", nullptr, Dir + "/other.wav", size, false},
      {"more than it holds", nullptr, "", size + 1, false},
      {"rewritten", [&] { kvtest::WriteFile(path, std::vector<std::uint8_t>(size - 4, 1)); }, "", size - 8, false},
      {"deleted", [&] { std::remove(path.c_str()); }, "", size, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fixture is rewritten before each case, so the deleted and rewritten cases start from the
    // same 70000 bytes.
    kvtest::WriteFile(path, bytes);
    TReadAhead ahead(path);
    ahead.Wait();
    if (c.Meanwhile) c.Meanwhile();
    const std::unique_ptr<TMemoryStream> got = ahead.Take(c.Take.empty() ? path : c.Take, c.Need);
    // A stream that is given must hold exactly Need bytes, start at position 0, and match the
    // file's first Need bytes.
    ASSERT_EQ(got != nullptr, c.Given);
    if (!got) continue;
    ASSERT_EQ(got->Size(), static_cast<Int64>(c.Need));
    EXPECT_EQ(got->Position(), 0);
    EXPECT_EQ(kvtest::DescribeByteDiff(static_cast<const std::uint8_t*>(got->Memory()), c.Need, bytes.data(), c.Need), "");
  }
  // A large file, read in stretches on several threads, of an odd length.
  std::vector<std::uint8_t> large((std::size_t{40} << 20) + 3);
  // 40 MiB plus 3 bytes, so the last stretch is not a whole one. The pattern mixes in i >> 12, so
  // bytes landing in the wrong stretch would differ.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i ^ (i >> 12));
  kvtest::WriteFile(path, large);
  {
    TReadAhead ahead(path);
    const std::unique_ptr<TMemoryStream> got = ahead.Take(path, large.size());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(kvtest::DescribeByteDiff(static_cast<const std::uint8_t*>(got->Memory()), large.size(), large.data(),
                                       large.size()),
              "");
  }
  // Too large to be held twice beside what is held: left to the loader.
  kvtest::WriteFile(path, bytes);
  KvSetMemoryFiguresForTests([&](KvMemoryFigures& f) {
    // size × 15 / 8 is 131250 for the 70000-byte file, below the 140000 that two copies take, so
    // Take gives nothing.
    f = KvMemoryFigures{1u << 30, size * 15 / 8, 0, 0, 1u << 30, 1u << 30};
    return true;
  });
  TReadAhead tight(path);
  EXPECT_EQ(tight.Take(path, size), nullptr);
  KvSetMemoryFiguresForTests(nullptr);
}

// A data chunk that declares more than the file holds (a cut download, a recording that
// stopped): opened with the whole frames there, and the user told once, through the real Open,
// with the file, the size the header gives and what is there. Save writes what was opened; the
// reload of Undo says nothing again.
TEST_F(MainFormTest, AShortDataChunkOpensWithWhatIsThereAndSaysSoOnce) {
  // Holds is how many sample bytes remain after the cut, and Opens is how many whole frames they
  // make. At 4 bytes a frame, 100001 bytes give 25000 frames. At 6 × 3 = 18 bytes a frame, 9000
  // bytes give 500.
  const struct {
    const char* Name;
    WavSpec Spec;
    std::size_t Frames;
    std::size_t Holds;  // sample bytes left by the cut
    std::size_t Opens;  // whole frames of them
  } cases[] = {
      {"cut_download_s16", WavSpec::Pcm(2, 16), 44100, 100001, 25000},
      {"stopped_recording_mc24", WavSpec::Extensible(6, 24, 0x3F, 48000), 4800, 9000, 500},
  };
  CreateForm();
  Form->Show();
  KvPump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    kvtest::BuiltWavLayout layout;
    std::vector<std::uint8_t> bytes = kvtest::BuildWav(WithRamp(c.Spec, c.Frames), &layout);
    // Everything after the first sample in the uncut built file, which the test takes as the size
    // the header gives.
    const std::size_t declared = bytes.size() - layout.firstSample;
    bytes.resize(layout.firstSample + c.Holds);
    const std::string path = Dir + "/" + c.Name + ".wav";
    kvtest::WriteFile(path, bytes);
    const std::size_t shown = Driver->Messages.size();
    Driver->expectOpenDialog(path);
    Driver->expectMessage("The file is shorter than its header says !");
    // Opens through the button on the shown window rather than the menu handler.
    KvClick(Form->OpenButton1);
    Driver->verify();
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    ASSERT_EQ(Driver->Messages.size(), shown + 1);
    const TMessageRequest& m = Driver->Messages.back();
    EXPECT_EQ(m.Type, mtWarning);
    // 25000 × 4 = 100000 and 500 × 18 = 9000, so the single leftover byte of the S16 cut is
    // dropped.
    const std::size_t bytesOpened = c.Opens * c.Spec.BlockAlign();
    EXPECT_EQ(m.Text, "The file is shorter than its header says !\n\r" + path + "\n\rThe header gives " +
                          std::to_string(declared) + " bytes of sample data; the file holds " +
                          std::to_string(c.Holds) + ".\n\rIt opens with the " + std::to_string(c.Opens) +
                          " whole samples there (" + std::to_string(bytesOpened) +
                          " bytes); saving it writes that size.");
    EXPECT_EQ(Form->gfOrigHdr.DataSize, bytesOpened);
    EXPECT_EQ(Panel(1), std::to_string(c.Opens) + " smpl");

    // Marking the file modified makes Undo ask before reloading. The count then rises by only that
    // question, so the reload repeats no shortness warning.
    Form->gfModified = true;
    Driver->expectMessage("This will delete all changes since last Save Command !", mrOk);
    Form->Undo1Click(nullptr);
    Driver->verify();
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Driver->Messages.size(), shown + 2) << "the reload says nothing";

    Form->Save1Click(nullptr);
    // Save writes the header and the whole frames opened, e.g. one byte less than the cut S16
    // file.
    EXPECT_EQ(FileSizeOf(path), static_cast<Int64>(layout.firstSample + bytesOpened));
    Form->Close1Click(nullptr);
  }
  // A file whose data chunk fits says nothing.
  OpenWav("whole.wav", WithRamp(WavSpec::Pcm(2, 16), 100));
  EXPECT_TRUE(Form->gfWrkStreamOpen);
}
