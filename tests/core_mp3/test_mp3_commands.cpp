// The MP3 commands on the real main window: opening an ".mp3" through "&Open...", "Decode
// MP3....", "Encode to MP3...", with the real codec libraries and with stand-ins that fail.
#include <cstdlib>
#include <fstream>

#include "Mp3TestSupport.h"

namespace {

using mp3test::kOpenQuestion;
// Matched verbatim, including the "\n\r" pair between its two lines.
constexpr const char* kDecodeFailed = "MP3 Decoding Failed !\n\rAborting....";
// One second at 44100 Hz. As 16-bit stereo this is 44100 × 4 = 176400 bytes, the kFrames * 4 of
// the DataSize checks.
constexpr std::size_t kFrames = 44100;

using mp3test::EncoderAnswers;

class Mp3CommandTest : public Mp3FormTest {
 protected:
  // A file the user owns under a name the commands' temporaries are named after.
  std::string UserFile(const std::string& Name) {
    const std::string path = Dir + "/" + Name;
    // The four bytes "mine" let ExpectUserFileKept tell whether a command overwrote or removed the
    // file.
    kvtest::WriteFile(path, {'m', 'i', 'n', 'e'});
    return path;
  }
  void ExpectUserFileKept(const std::string& Path) {
    ASSERT_TRUE(FileExists(Path)) << Path;
    EXPECT_EQ(kvtest::ReadFile(Path), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'})) << Path;
  }
  // Both answers are queued before Open1Click, because the open dialog and the MP3 question come
  // up inside that call.
  void OpenMp3(const std::string& Mp3) {
    Driver->expectOpenDialog(Mp3);
    Driver->expectMessage(kOpenQuestion, mrYes);
    Form->Open1Click(nullptr);
  }
};

TEST_F(Mp3CommandTest, OpenOfAnMp3OpensTheDecodedStreamMarkedModified) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("a.mp3", 2, 44100, kFrames);
  // A user's file lies at the name beside the MP3. The editor must still report that path while
  // the file's bytes stay "mine", so the decode has to write elsewhere.
  const std::string mine = UserFile("~a.wav");
  OpenMp3(mp3);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");
  // The name beside the MP3, though the bytes came from a temporary of our own.
  EXPECT_EQ(Form->gfWavFileName, mine);
  EXPECT_EQ(Form->Caption(), "Kelvara2 " + mine);
  EXPECT_EQ(Form->OpenDialog1->FilterIndex(), 2);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 2);
  EXPECT_EQ(Form->gfOrigHdr.SampleRate, 44100u);
  EXPECT_EQ(Form->gfOrigHdr.BitsSample, 16);
  // 44100 frames × 2 channels × 2 bytes = 176400, the same as the source WAV's data.
  EXPECT_EQ(Form->gfOrigHdr.DataSize, kFrames * 4);  // gapless: the source's length exactly
  ExpectUserFileKept(mine);
  // Temporaries lists only "Kelvara2-" files in gfDfltTmpDir, so an empty list shows that the
  // decode removed its own.
  EXPECT_TRUE(Temporaries().empty());
}

// Answering No to the question leaves no decoded wave beside the MP3 and none in the temporary
// folder.
TEST_F(Mp3CommandTest, OpenOfAnMp3AnsweredNoDoesNothing) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("a.mp3", 1, 22050, 2205);
  Driver->expectOpenDialog(mp3);
  Driver->expectMessage(kOpenQuestion, mrNo);
  Form->Open1Click(nullptr);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_FALSE(FileExists(Dir + "/~a.wav"));
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(Mp3CommandTest, AFailedDecodeIsReportedAndOpensNothing) {
  Install(mp3test::FakeLibrary("dec_fails"), "Hordel2.so");
  CreateForm();
  ASSERT_TRUE(Form->gfDecoderOK);
  const std::string mp3 = LameMp3("a.mp3", 2, 44100, 4410);
  const std::string mine = UserFile("~a.wav");
  Driver->expectOpenDialog(mp3);
  Driver->expectMessage(kOpenQuestion, mrYes);
  Driver->expectMessage(kDecodeFailed);  // and no second box after it
  Form->Open1Click(nullptr);
  Driver->verify();
  // The two messages are the question and then the failure, which must have type mtError.
  ASSERT_EQ(Driver->Messages.size(), 2u);
  EXPECT_EQ(Driver->Messages[1].Type, mtError);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_FALSE(Form->gfModified);
  ExpectUserFileKept(mine);
  EXPECT_TRUE(Temporaries().empty());

  // out starts non-empty to prove DecodeMP3File clears it on failure. With false, the call decodes
  // the given MP3 without any dialog, so only the failure box is expected.
  String out = "left over";
  Driver->expectMessage(kDecodeFailed);
  Form->DecodeMP3File(false, mp3, out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(Temporaries().empty());
}

// Decode1Click asks for the MP3, proposes the wave name as the MP3's name with ".wav", and then
// asks whether to open it. Yes leads into Open, whose dialog starts at the decoded file.
TEST_F(Mp3CommandTest, DecodeMp3WritesTheChosenWaveAndOffersToOpenIt) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("b.mp3", 1, 22050, 22050);
  const std::string out = Dir + "/out.wav";
  Driver->expectOpenDialog(mp3);
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Open converted MP3 file ?", mrYes);
  Driver->expectOpenDialog(out);
  Form->Decode1Click(nullptr);
  Driver->verify();
  ASSERT_EQ(Driver->FileDialogs.size(), 3u);
  EXPECT_EQ(Driver->FileDialogs[0].Filter, "Mpeg Audio (*.mp3)|*.mp3|Mpeg Audio (*.mp3)|*.mp3");
  EXPECT_EQ(Driver->FileDialogs[0].DefaultExt, "*.mp3");
  EXPECT_EQ(Driver->FileDialogs[0].FileName, "");
  EXPECT_EQ(Driver->FileDialogs[1].FileName, Dir + "/b.wav");
  EXPECT_EQ(Driver->FileDialogs[2].FileName, out);  // Open starts at the decoded file
  // Once the decode is over, the open dialog has its wave default extension and combined filter
  // back.
  EXPECT_EQ(Form->OpenDialog1->DefaultExt(), "*.wav");
  EXPECT_EQ(Form->OpenDialog1->Filter(),
            "Wave Sound (*.wav),   Mpeg Audio (*.mp3)|*.wav;*.mp3|Wave Sound (*.wav)|*.wav|Mpeg Audio "
            "(*.mp3)|*.mp3");
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfWavFileName, out);
  // A file opened through this offer is a saved wave, unlike an MP3 opened directly, which is
  // marked modified.
  EXPECT_FALSE(Form->gfModified);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 1);
  // 22050 mono 16-bit frames make 44100 bytes.
  EXPECT_EQ(Form->gfOrigHdr.DataSize, 22050u * 2);
  EXPECT_TRUE(FileExists(out));  // the user's file stays
}

TEST_F(Mp3CommandTest, DecodeMp3RefusesAnInvalidFileAndKeepsTheDialogState) {
  InstallRealLibraries();
  CreateForm();
  // A 400-byte file with a three-byte header, which must be refused with the invalid-file box and
  // no save dialog.
  std::vector<std::uint8_t> layer2(400, 0);
  layer2[0] = 0xFF;
  layer2[1] = 0xFD;
  layer2[2] = 0x90;
  const std::string path = Dir + "/l2.mp3";
  kvtest::WriteFile(path, layer2);
  Driver->expectOpenDialog(path);
  Driver->expectMessage("File does not appear to be a valid MP3 File !");
  Form->Decode1Click(nullptr);

  // A second run, cancelled at the open dialog, checks that the refusal left the dialog's "*.wav"
  // default in place.
  Driver->expectOpenDialogCancel();
  Form->Decode1Click(nullptr);
  EXPECT_EQ(Form->OpenDialog1->DefaultExt(), "*.wav");
  EXPECT_FALSE(Form->gfWrkStreamOpen);
}

// Each failure of the decoding steps shows its own text and leaves nothing behind; a wave file
// the decoder cannot write is named with the reason.
struct DecodeFailureRow {
  const char* Name;
  const char* Decoder;  // a stand-in, "real" or "" (none)
  bool LongMp3Name;     // a path over 255 bytes: the library refuses it
  const char* WavName;  // through the dialogs: "long" (over 255 bytes), "folder" (a folder's name); "" none
  const char* Message;
  const char* Reason = "";  // the line after the wave file's name
};
// gtest prints this name for a failing row instead of the struct's bytes.
void PrintTo(const DecodeFailureRow& Row, std::ostream* Os) { *Os << Row.Name; }

class Mp3DecodeFailureTest : public Mp3CommandTest, public ::testing::WithParamInterface<DecodeFailureRow> {};

// Each row installs its decoder and places the MP3 either at Dir/c.mp3 or deep under a long
// folder. It then calls DecodeMP3File through the dialogs when WavName is set, and with the MP3
// name only otherwise.
TEST_P(Mp3DecodeFailureTest, ShowsItsTextAndReturnsNoName) {
  const DecodeFailureRow& row = GetParam();
  const std::string dec = row.Decoder;
  if (dec == "real")
    Install(mp3test::RealLibrary("Hordel2.so"), "Hordel2.so");
  else if (!dec.empty())
    Install(mp3test::FakeLibrary(dec), "Hordel2.so");
  CreateForm();
  // 200 + 1 + 60 + 4 = 265 characters after Dir, so both long names pass 255 bytes whatever Dir
  // is.
  const std::string deep = Dir + "/" + std::string(200, 'd');
  ForceDirectories(deep);
  const std::string mp3 = row.LongMp3Name ? deep + "/" + std::string(60, 'm') + ".mp3" : Dir + "/c.mp3";
  std::filesystem::copy_file(LameMp3("src.mp3", 2, 44100, 4410), mp3);
  const std::string kind = row.WavName;
  const std::string wav = kind == "long"     ? deep + "/" + std::string(60, 'w') + ".wav"
                          : kind == "folder" ? Dir + "/taken.wav"
                                             : "";
  // Making taken.wav a folder makes the decoder's write of the wave fail with "Is a directory".
  if (kind == "folder") ForceDirectories(wav);
  String out = "left over";
  if (!wav.empty()) {
    Driver->expectOpenDialog(mp3);
    Driver->expectSaveDialog(wav);
  }
  Driver->expectMessage(row.Message);
  Form->DecodeMP3File(!wav.empty(), mp3, out);
  Driver->verify();
  EXPECT_EQ(out, "");
  EXPECT_EQ(Driver->Messages.back().Type, mtError);
  // Rows with a Reason check the full text: the message, "\n\r", the wave path, "\n\r", and then
  // the reason.
  if (*row.Reason != '\0') {
    EXPECT_EQ(Driver->Messages.back().Text, std::string(row.Message) + "\n\r" + wav + "\n\r" + row.Reason);
  }
  EXPECT_TRUE(Temporaries().empty());
  // The long wave name must not have been created, not even partly.
  EXPECT_FALSE(FileExists(deep + "/" + std::string(60, 'w') + ".wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Mp3DecodeFailureTest,
    ::testing::Values(DecodeFailureRow{"NoLibrary", "", false, "", "Error loading Decoder Dll - exiting!!"},
                      DecodeFailureRow{"MissingEntryPoint", "dec_no_outfile", false, "",
                                       "Error loading DLL function 4!!"},
                      DecodeFailureRow{"Mp3NameTooLong", "real", true, "", "Can NOT Set Up Decoder !"},
                      DecodeFailureRow{"WaveNameTooLong", "real", false, "long",
                                       "FATAL Decoder Startup Error #300", "File name too long"},
                      DecodeFailureRow{"WaveNameIsAFolder", "real", false, "folder",
                                       "FATAL Decoder Startup Error #300", "Is a directory"}),
    [](const ::testing::TestParamInfo<DecodeFailureRow>& info) { return std::string(info.param.Name); });

// A WAV is opened, encoded with the encoder window's answers taken from HORMAT2_TEST_ANSWERS, and
// the resulting MP3 is opened again to compare lengths.
TEST_F(Mp3CommandTest, EncodeOfTheOpenFileGivesAnMp3OfTheSameLength) {
  InstallRealLibraries();
  CreateForm();
  const std::string song = WriteSineWav("song.wav", 2, 44100, kFrames);
  // A user's file under a name the encode's temporaries are named after must come through
  // unchanged.
  const std::string mine = UserFile("~__song.wav");
  Driver->expectOpenDialog(song);
  Form->Open1Click(nullptr);
  ASSERT_TRUE(Form->gfWrkStreamOpen);

  const std::string mp3 = Dir + "/song.mp3";
  Driver->expectSaveDialog(mp3);
  {
    // The scope removes the answers as soon as Encode1Click returns, so no later encoder window
    // sees them.
    EncoderAnswers answers("action=encode\nlog=" + Dir + "/encoder.log");
    Form->Encode1Click(nullptr);
  }
  Driver->verify();
  ASSERT_EQ(Driver->FileDialogs.size(), 2u);
  EXPECT_EQ(Driver->FileDialogs[1].FileName, mp3);  // "~__" removed, ".mp3"
  EXPECT_EQ(Driver->FileDialogs[1].Filter, "MP3 Sound (*.mp3)|*.mp3");
  EXPECT_EQ(Driver->FileDialogs[1].DefaultExt, "mp3");
  // After the encode, the save dialog has its wave extension and filter back.
  EXPECT_EQ(Form->SaveDialog1->DefaultExt(), "wav");
  EXPECT_EQ(Form->SaveDialog1->Filter(), "Wave Sound (*.wav)|*.wav");
  ASSERT_TRUE(FileExists(mp3));
  ExpectUserFileKept(mine);
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_FALSE(Form->gfModified);

  // The round trip through encode and decode must give back exactly kFrames * 4 bytes at the same
  // rate.
  Form->Close1Click(nullptr);
  OpenMp3(mp3);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfOrigHdr.DataSize, kFrames * 4);
  EXPECT_EQ(Form->gfOrigHdr.SampleRate, 44100u);
}

TEST_F(Mp3CommandTest, EncodeCancelledInTheSaveDialogRunsNothing) {
  InstallRealLibraries();
  CreateForm();
  const std::string song = WriteSineWav("song.wav", 1, 22050, 2205);
  Driver->expectOpenDialog(song);
  Form->Open1Click(nullptr);
  Driver->expectSaveDialogCancel();
  Form->Encode1Click(nullptr);
  EXPECT_EQ(Form->SaveDialog1->DefaultExt(), "wav");
  EXPECT_FALSE(FileExists(Dir + "/song.mp3"));
  EXPECT_TRUE(Temporaries().empty());
}

// With no open file, Encode1Click shows no file dialog, and the encoder's window takes source and
// destination from the answers.
TEST_F(Mp3CommandTest, EncodeWithoutAFileStartsTheEncoderWithoutNames) {
  InstallRealLibraries();
  CreateForm();
  const std::string song = WriteSineWav("free.wav", 2, 48000, 4800);
  const std::string mp3 = Dir + "/free.mp3";
  {
    EncoderAnswers answers("source=" + song + "\ndest=" + mp3 + "\naction=encode\nlog=" + Dir +
                           "/encoder.log");
    Form->Encode1Click(nullptr);
  }
  EXPECT_TRUE(Driver->FileDialogs.empty());
  EXPECT_TRUE(FileExists(mp3));
}

// A name the library cannot carry is refused by the encoder's own window, never cut.
TEST_F(Mp3CommandTest, EncodeToANameTooLongIsRefusedByTheEncoder) {
  InstallRealLibraries();
  CreateForm();
  const std::string song = WriteSineWav("song.wav", 2, 44100, 4410);
  Driver->expectOpenDialog(song);
  Form->Open1Click(nullptr);
  const std::string deep = Dir + "/" + std::string(200, 'd');
  ForceDirectories(deep);
  const std::string mp3 = deep + "/" + std::string(60, 'e') + ".mp3";
  const std::string log = Dir + "/encoder.log";
  Driver->expectSaveDialog(mp3);
  {
    EncoderAnswers answers("action=encode\nlog=" + log);
    Form->Encode1Click(nullptr);
  }
  Driver->verify();
  EXPECT_EQ(Driver->Messages.size(), 0u);  // the editor adds nothing to the encoder's report
  ASSERT_TRUE(FileExists(log));
  const std::vector<std::uint8_t> text = kvtest::ReadFile(log);
  // The refusal appears only in the encoder's log, which must mention "too long". Nothing may be
  // written in the deep folder.
  EXPECT_NE(std::string(text.begin(), text.end()).find("too long"), std::string::npos);
  EXPECT_TRUE(mp3test::FilesIn(deep).empty());
  EXPECT_TRUE(Temporaries().empty());
}

// Encode first writes a temporary copy of the working file in gfDfltTmpDir. These tests make that
// write fail.
class Mp3EncodeCopyTest : public Mp3CommandTest {
 protected:
  // The open working file, and the temporary folder pointed at Folder.
  void OpenSong(const std::string& Folder) {
    InstallRealLibraries();
    CreateForm();
    Driver->expectOpenDialog(WriteSineWav("song.wav", 2, 44100, kFrames));
    Form->Open1Click(nullptr);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    // Set after the open, so that only the encode writes in Folder.
    Form->gfDfltTmpDir = Folder;
  }
  // Encode reports the reason, asks for no MP3 name, runs no encoder and leaves nothing behind.
  void ExpectRefused(const std::string& Folder, const std::string& Reason) {
    Driver->verify();
    ASSERT_FALSE(Driver->Messages.empty());
    EXPECT_EQ(Driver->Messages.back().Text,
              "Unable to write temporary file in -\n\r" + Folder + "\n\r" + Reason + " !!");
    EXPECT_EQ(Driver->Messages.back().Type, mtError);
    // Only the open dialog appeared, so the refusal came before any MP3 name was asked for.
    EXPECT_EQ(Driver->FileDialogs.size(), 1u);  // the open only
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_FALSE(FileExists(Dir + "/song.mp3"));
    EXPECT_TRUE(Form->gfWrkStreamOpen);
  }
};

TEST_F(Mp3EncodeCopyTest, ACopyTheKernelRefusesToWriteIsReportedWithTheFolderAndReason) {
  const std::string tmp = Dir + "/tmp";
  ForceDirectories(tmp);
  OpenSong(tmp);
  Driver->expectMessage("Unable to write temporary file in");
  {
    // A 64 KB limit is below the working file's 176400 bytes of data, so writing the copy fails
    // with "File too large".
    const KvFileSizeLimit limit(64 * 1024);  // the working file is 176 KB
    Form->Encode1Click(nullptr);
  }
  ExpectRefused(tmp, "File too large");
}

TEST_F(Mp3EncodeCopyTest, AFullTemporaryFolderIsReportedWithTheFolderAndReason) {
  const std::string tmp = Dir + "/full";
  ForceDirectories(tmp);
  // A real full file system where mounting one is allowed (root, and a runner that permits it).
  KvSmallTmpfs fs(tmp);
  // Without a mounted small tmpfs the folder would not fill, so the test is skipped.
  if (!fs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  {
    std::ofstream fill(tmp + "/filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    // Up to 64 blocks of 4096 bytes, stopping at the first failed write, fill the small file
    // system.
    for (int i = 0; i < 64 && fill.write(block.data(), block.size()); ++i) fill.flush();
  }
  OpenSong(tmp);
  Driver->expectMessage("Unable to write temporary file in");
  Form->Encode1Click(nullptr);
  ExpectRefused(tmp, "No space left on device");
}

struct EncodeFailureRow {
  const char* Name;
  const char* Encoder;
  const char* Message;
};
void PrintTo(const EncodeFailureRow& Row, std::ostream* Os) { *Os << Row.Name; }

class Mp3EncodeFailureTest : public Mp3CommandTest, public ::testing::WithParamInterface<EncodeFailureRow> {};

TEST_P(Mp3EncodeFailureTest, ShowsItsText) {
  const EncodeFailureRow& row = GetParam();
  if (*row.Encoder != '\0') Install(mp3test::FakeLibrary(row.Encoder), "Hormat2.so");
  CreateForm();
  Driver->expectMessage(row.Message);
  Form->Encode1Click(nullptr);
  Driver->verify();
  // Only the row's message appears, and it has type mtError.
  EXPECT_EQ(Driver->Messages.back().Type, mtError);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Mp3EncodeFailureTest,
    ::testing::Values(EncodeFailureRow{"NoLibrary", "", "Error loading Encoder Dll - exiting!!"},
                      EncodeFailureRow{"MissingEntryPoint", "no_entry", "Error loading Enc function 10!!"}),
    [](const ::testing::TestParamInfo<EncodeFailureRow>& info) { return std::string(info.param.Name); });

}  // namespace
