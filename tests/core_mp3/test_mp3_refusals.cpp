// What the MP3 open says when it cannot go on, on the real main window: every refusal names the
// MP3 file and the reason, and a memory refusal after the decode keeps the decoded wave file
// and says where it is.
#include <new>

#include "Mp3TestSupport.h"
#include "StreamBlocks.h"
#include "U_DS_Infce2.h"

namespace {

using mp3test::kOpenQuestion;

struct RefusalRow {
  const char* Name;
  const char* Decoder;  // "real" or a stand-in
  std::vector<std::uint8_t> Bytes;
  bool Ask;  // "Decode MP3...." with its dialogs; else "&Open..." of the file
  const char* Message;
  const char* Reason;  // the line after the MP3 file's name
};
void PrintTo(const RefusalRow& Row, std::ostream* Os) { *Os << Row.Name; }

std::vector<std::uint8_t> Text(const std::string& S) { return {S.begin(), S.end()}; }

std::vector<std::uint8_t> WaveBytes() {
  kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, 16, 44100);
  spec.SetSamples(kvtest::MakeSine(4410, 2, 44100, 16, 440.0, 0.4));
  return kvtest::BuildWav(spec);
}

// An ID3v2.3 tag of 2,000 bytes and nothing after it.
std::vector<std::uint8_t> TagOnly() {
  std::vector<std::uint8_t> v = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x0F, 0x50};
  v.resize(10 + 2000, 0);
  return v;
}

constexpr const char* kInvalid = "File does not appear to be a valid MP3 File !";

class Mp3RefusalTest : public Mp3FormTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(Mp3RefusalTest, NamesTheFileAndTheReason) {
  const RefusalRow& row = GetParam();
  if (std::string(row.Decoder) == "real")
    InstallRealLibraries();
  else
    Install(mp3test::FakeLibrary(row.Decoder), "Hordel2.so");
  CreateForm();
  ASSERT_TRUE(Form->gfDecoderOK);
  std::string mp3 = Dir + "/bad.mp3";
  if (row.Bytes.empty() && std::string(row.Decoder) != "real")
    std::filesystem::copy_file(LameMp3("good.mp3", 2, 44100, 4410), mp3);
  else
    kvtest::WriteFile(mp3, row.Bytes);
  Driver->expectOpenDialog(mp3);
  if (!row.Ask) Driver->expectMessage(kOpenQuestion, mrYes);
  // "Decode MP3...." asks for the wave file after the MP3 check, before the decoder.
  if (row.Ask && std::string(row.Message) != kInvalid) Driver->expectSaveDialog(Dir + "/out.wav");
  Driver->expectMessage(row.Message);  // and no box after it
  if (row.Ask)
    KvClickMenu(Form->Decode1);
  else
    KvClickMenu(Form->Open1);
  Driver->verify();
  ASSERT_FALSE(Driver->Messages.empty());
  EXPECT_EQ(Driver->Messages.back().Text, std::string(row.Message) + "\n\r" + mp3 + "\n\r" + row.Reason);
  EXPECT_EQ(Driver->Messages.back().Type, mtError);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, Mp3RefusalTest,
    ::testing::Values(RefusalRow{"EmptyFile",
                                 "real",
                                 {},
                                 false,
                                 "Can NOT Set Up Decoder !",
                                 "No MPEG audio stream the decoder can read"},
                      RefusalRow{"EmptyFileDecoded",
                                 "real",
                                 {},
                                 true,
                                 "Can NOT Set Up Decoder !",
                                 "No MPEG audio stream the decoder can read"},
                      RefusalRow{"TextFile", "real", Text("These are the words of a song, not its sound.\n"),
                                 false, kInvalid, "No MPEG audio layer III frame at its start"},
                      RefusalRow{"WaveNamedMp3", "real", WaveBytes(), false, kInvalid,
                                 "No MPEG audio layer III frame at its start"},
                      RefusalRow{"Id3v2TagOnly", "real", TagOnly(), false, kInvalid,
                                 "An ID3v2 tag and no MPEG audio after it"},
                      RefusalRow{"Id3v2TagThenText", "real",
                                 [] {
                                   std::vector<std::uint8_t> v = TagOnly();
                                   const std::vector<std::uint8_t> t = Text("<html>Not found</html>");
                                   v.insert(v.end(), t.begin(), t.end());
                                   return v;
                                 }(),
                                 true, kInvalid, "No MPEG audio layer III frame follows its ID3v2 tag"},
                      // The decoder stops in the middle of the stream: the library says no more than that.
                      RefusalRow{"StreamBreaksOff",
                                 "dec_fails",
                                 {},
                                 false,
                                 "MP3 Decoding Failed !\n\rAborting....",
                                 "The decoder could not read its MPEG audio stream to the end"}),
    [](const ::testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.Name); });

// Passes every request to the driver, and at the box whose text starts with Text raises the
// system's refusal of memory, as an allocation failing at that step of the open would.
class MemoryRefusedAtBox : public TDialogService {
 public:
  MemoryRefusedAtBox(TestDriver& Driver, std::string Text) : FDriver(Driver), FText(std::move(Text)) {
    SetDialogService(this);
  }
  ~MemoryRefusedAtBox() override { SetDialogService(&FDriver); }
  MemoryRefusedAtBox(const MemoryRefusedAtBox&) = delete;
  MemoryRefusedAtBox& operator=(const MemoryRefusedAtBox&) = delete;
  int Message(const TMessageRequest& Request) override {
    const int answer = FDriver.Message(Request);
    if (Request.Text.rfind(FText, 0) == 0) throw std::bad_alloc();
    return answer;
  }
  bool FileDialog(TFileDialogRequest& Request) override { return FDriver.FileDialog(Request); }
  bool Directory(TDirectoryRequest& Request) override { return FDriver.Directory(Request); }
  void Beep(UINT Type) override { FDriver.Beep(Type); }

 private:
  TestDriver& FDriver;
  std::string FText;
};

// The stored DirectSound route with no device shows a box while the audio output opens, once
// the decoded file is loaded; the memory refusal is raised there.
class Mp3OpenMemoryTest : public Mp3FormTest {
 protected:
  void TearDown() override {
    DSDeviceCount = FDevices;
    Mp3FormTest::TearDown();
  }
  static constexpr const char* kDirectSoundBox = "Direct Sound Load Error";
  static constexpr std::size_t kFrames = 44100;
  Integer FDevices = DSDeviceCount;

  // Opens Mp3 through the menu with the memory refused after the load; returns the last box.
  std::string OpenRefused(const std::string& Mp3) {
    Form->gfDfltTmpDir = Dir + "/tmp";  // beside the MP3 file, on its file system
    ForceDirectories(Form->gfDfltTmpDir);
    Form->gfPCMSndDev = 1;  // DirectSound, with no device
    DSDeviceCount = 0;
    Driver->expectOpenDialog(Mp3);
    Driver->expectMessage(kOpenQuestion, mrYes);
    Driver->expectMessage(kDirectSoundBox);
    Driver->expectMessage("Not Enough Memory To Open File!");
    {
      MemoryRefusedAtBox refuse(*Driver, kDirectSoundBox);
      KvClickMenu(Form->Open1);
    }
    Driver->verify();
    EXPECT_FALSE(Form->gfWrkStreamOpen);
    EXPECT_FALSE(Form->gfModified);
    EXPECT_EQ(Form->Caption(), "Kelvara2 1.0");
    return Driver->Messages.empty() ? "" : Driver->Messages.back().Text;
  }
  std::string Expected(const std::string& Mp3, const std::string& Kept) const {
    return "Not Enough Memory To Open File!\n\rAborting...\n\r" + Mp3 + "\n\rOut of memory with the file's " +
           std::to_string(44 + kFrames * 4) + " bytes loaded\n\rThe decoded wave file is kept as " + Kept;
  }
  // The kept file opens as the decoded stream.
  void ExpectOpens(const std::string& Kept) {
    Form->gfPCMSndDev = 0;
    Driver->expectOpenDialog(Kept);
    KvClickMenu(Form->Open1);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Form->gfOrigHdr.DataSize, kFrames * 4);
    EXPECT_EQ(Driver->FileDialogs.back().FileName, Kept);  // the dialog starts at it
  }
};

TEST_F(Mp3OpenMemoryTest, KeepsTheDecodedWaveBesideTheMp3AndSaysSo) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("song.mp3", 2, 44100, kFrames);
  const std::string kept = Dir + "/~song.wav";
  EXPECT_EQ(OpenRefused(mp3), Expected(mp3, kept));
  EXPECT_TRUE(Temporaries().empty());
  ExpectOpens(kept);
}

TEST_F(Mp3OpenMemoryTest, KeepsTheDecodedWaveInTheTemporaryFolderWhenTheNameIsTaken) {
  InstallRealLibraries();
  CreateForm();
  const std::string mp3 = LameMp3("song.mp3", 2, 44100, kFrames);
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  kvtest::WriteFile(Dir + "/~song.wav", mine);
  const std::string box = OpenRefused(mp3);
  ASSERT_EQ(Temporaries().size(), 1u);
  const std::string kept = Form->gfDfltTmpDir + "/" + Temporaries()[0];
  EXPECT_EQ(box, Expected(mp3, kept));
  EXPECT_EQ(kvtest::ReadFile(Dir + "/~song.wav"), mine);
  ExpectOpens(kept);
  std::filesystem::remove(kept);
}

// The decoded file is too large for the memory the system gives: nothing is loaded, and the
// decoded file is kept all the same.
TEST_F(Mp3OpenMemoryTest, KeepsTheDecodedWaveWhoseStreamTheSystemRefuses) {
  InstallRealLibraries();
  CreateForm();
  Form->gfDfltTmpDir = Dir + "/tmp";
  ForceDirectories(Form->gfDfltTmpDir);
  constexpr std::size_t kLong = 44100 * 100;  // its stream is past the size that gets a block
  const std::string mp3 = LameMp3("long.mp3", 2, 44100, kLong);
  const std::string kept = Dir + "/~long.wav";
  GiveBackKeptStreamBlocks();
  Driver->expectOpenDialog(mp3);
  Driver->expectMessage(kOpenQuestion, mrYes);
  Driver->expectMessage("Not Enough Memory To Open File!");
  RefuseStreamBlocksForTests([](std::size_t) { return true; });
  KvClickMenu(Form->Open1);
  RefuseStreamBlocksForTests(nullptr);
  Driver->verify();
  ASSERT_FALSE(Driver->Messages.empty());
  EXPECT_EQ(Driver->Messages.back().Text, "Not Enough Memory To Open File!\n\rAborting...\n\r" + mp3 +
                                              "\n\rOut of memory\n\rThe decoded wave file is kept as " +
                                              kept);
  EXPECT_FALSE(Form->gfWrkStreamOpen);
  EXPECT_FALSE(Form->gfModified);
  ASSERT_TRUE(FileExists(kept));
  EXPECT_EQ(std::filesystem::file_size(kept), 44 + kLong * 4);
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
