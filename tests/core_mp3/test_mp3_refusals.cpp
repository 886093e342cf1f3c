// What the MP3 open says when it cannot go on, on the real main window: every refusal names the
// MP3 file and the reason, and a memory refusal after the decode keeps the decoded wave file
// with a saved file's mode and says where it is.
#include <sys/stat.h>

#include <new>
#include <optional>

#include "Mp3TestSupport.h"
#include "StreamBlocks.h"
#include "TestEnv.h"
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
    ::testing::Values(
        RefusalRow{"EmptyFile", "real", {}, false, "Can NOT Set Up Decoder !", "The file is empty"},
        RefusalRow{"EmptyFileDecoded", "real", {}, true, "Can NOT Set Up Decoder !", "The file is empty"},
        RefusalRow{"TextFile", "real", Text("These are the words of a song, not its sound.\n"), false,
                   kInvalid, "No MPEG audio layer III frame at its start"},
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
class MemoryRefusedAtBox : public KvDriverInFront {
 public:
  MemoryRefusedAtBox(TestDriver& Driver, std::string Text)
      : KvDriverInFront(Driver), FText(std::move(Text)) {}
  int Message(const TMessageRequest& Request) override {
    const int answer = Driver().Message(Request);
    if (Request.Text.rfind(FText, 0) == 0) throw std::bad_alloc();
    return answer;
  }

 private:
  std::string FText;
};

enum class MemoryRefused {
  AtTheDeviceBox,  // the stored DirectSound route with no device shows a box once the file is loaded
  ForTheStream     // no stream block is given: nothing is loaded
};

struct MemoryRow {
  const char* Name;
  MemoryRefused How;
  bool TempElsewhere;  // the temporary folder on another file system than the MP3's
  bool Mp3FolderFull;  // the MP3's folder on a small file system the decoded file does not fit on
  bool NameTaken;      // a file of the user's is "~song.wav" beside the MP3 already
  bool KeptBeside;     // else it stays in the temporary folder
};
void PrintTo(const MemoryRow& Row, std::ostream* Os) { *Os << Row.Name; }

// A memory refusal after the decode: the decoded wave file is kept beside the MP3 when that name
// is free (moved, or copied whole from another file system), else in the temporary folder, and
// the box says where, and why when it could not be put beside the MP3.
class Mp3OpenMemoryTest : public Mp3FormTest, public ::testing::WithParamInterface<MemoryRow> {
 protected:
  void TearDown() override {
    DSDeviceCount = FDevices;
    Mp3FormTest::TearDown();
  }
  static constexpr const char* kDirectSoundBox = "Direct Sound Load Error";
  Integer FDevices = DSDeviceCount;

  // Opens Mp3 through the menu with the memory refused as the row says; returns the last box.
  std::string OpenRefused(const std::string& Mp3, MemoryRefused How) {
    Driver->expectOpenDialog(Mp3);
    Driver->expectMessage(kOpenQuestion, mrYes);
    if (How == MemoryRefused::AtTheDeviceBox) {
      Form->gfPCMSndDev = 1;  // DirectSound, with no device
      DSDeviceCount = 0;
      Driver->expectMessage(kDirectSoundBox);
      Driver->expectMessage("Not Enough Memory To Open File!");
      MemoryRefusedAtBox refuse(*Driver, kDirectSoundBox);
      KvClickMenu(Form->Open1);
    } else {
      GiveBackKeptStreamBlocks();
      Driver->expectMessage("Not Enough Memory To Open File!");
      RefuseStreamBlocksForTests([](std::size_t) { return true; });
      KvClickMenu(Form->Open1);
      RefuseStreamBlocksForTests(nullptr);
    }
    Driver->verify();
    EXPECT_FALSE(Form->gfWrkStreamOpen);
    EXPECT_FALSE(Form->gfModified);
    EXPECT_EQ(Form->Caption(), "Kelvara2 1.0");
    return Driver->Messages.empty() ? "" : Driver->Messages.back().Text;
  }
  // The kept file opens as the decoded stream, the dialog starting at it.
  void ExpectOpens(const std::string& Kept, std::size_t Frames) {
    Form->gfPCMSndDev = 0;
    Driver->expectOpenDialog(Kept);
    KvClickMenu(Form->Open1);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    EXPECT_EQ(Form->gfOrigHdr.DataSize, Frames * 4);
    EXPECT_EQ(Driver->FileDialogs.back().FileName, Kept);
  }
};

TEST_P(Mp3OpenMemoryTest, KeepsTheDecodedWaveAndSaysWhere) {
  const MemoryRow& row = GetParam();
  struct Umask {
    mode_t Old = ::umask(022);
    ~Umask() { ::umask(Old); }
  } mask;
  InstallRealLibraries();
  CreateForm();
  // The stream refused is past the size that gets a block.
  const std::size_t frames = row.How == MemoryRefused::ForTheStream ? 44100 * 100 : 44100;
  std::string music = Dir;
  std::optional<KvSmallTmpfs> full;
  if (row.Mp3FolderFull) {
    music = Dir + "/music";
    ForceDirectories(music);
    full.emplace(music, "64k");  // the MP3 fits, its 176 KB wave file does not
    if (!full->Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here for a full file system";
  }
  ForceDirectories(Dir + "/tmp");
  std::optional<KvFolderElsewhere> elsewhere;
  Form->gfDfltTmpDir = Dir + "/tmp";
  if (row.TempElsewhere) {
    elsewhere.emplace(Dir, Dir + "/tmp");
    if (elsewhere->Path().empty())
      GTEST_SKIP() << "no tmpfs can be mounted here and /dev/shm is no other file system";
    Form->gfDfltTmpDir = elsewhere->Path();
  }
  const std::string mp3 = music + "/song.mp3";
  std::filesystem::copy_file(LameMp3("lame.mp3", 2, 44100, frames), mp3);
  const std::string beside = music + "/~song.wav";
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  if (row.NameTaken) kvtest::WriteFile(beside, mine);

  const std::string box = OpenRefused(mp3, row.How);
  ASSERT_EQ(Temporaries().size(), row.KeptBeside ? 0u : 1u);
  const std::string kept = row.KeptBeside ? beside : Form->gfDfltTmpDir + "/" + Temporaries()[0];
  std::string want = "Not Enough Memory To Open File!\n\rAborting...\n\r" + mp3 + "\n\rOut of memory";
  if (row.How == MemoryRefused::AtTheDeviceBox)
    want += " with the file's " + std::to_string(44 + frames * 4) + " bytes loaded";
  want += "\n\rThe decoded wave file is kept as " + kept;
  if (row.Mp3FolderFull)
    want += "\n\rIt could not be put beside the MP3 file as " + beside + ": No space left on device";
  EXPECT_EQ(box, want);
  if (row.NameTaken) {
    EXPECT_EQ(kvtest::ReadFile(beside), mine);
  } else if (!row.KeptBeside) {
    EXPECT_FALSE(FileExists(beside));
  }
  // The user's file now: a saved file's mode (0666 less the umask), not a temporary's.
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Nothing is left half written beside the MP3.
  for (const std::string& name : mp3test::FilesIn(music)) EXPECT_NE(name.rfind(".kv2save", 0), 0u) << name;
  ExpectOpens(kept, frames);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Mp3OpenMemoryTest,
    ::testing::Values(MemoryRow{"BesideTheMp3", MemoryRefused::AtTheDeviceBox, false, false, false, true},
                      MemoryRow{"InTheTemporaryFolderWhenTheNameIsTaken", MemoryRefused::AtTheDeviceBox,
                                false, false, true, false},
                      MemoryRow{"BesideTheMp3WhenTheSystemRefusesTheStream", MemoryRefused::ForTheStream,
                                false, false, false, true},
                      MemoryRow{"CopiedBesideTheMp3FromAnotherFileSystem", MemoryRefused::AtTheDeviceBox,
                                true, false, false, true},
                      MemoryRow{"NeverCopiedOverATakenName", MemoryRefused::AtTheDeviceBox, true, false, true,
                                false},
                      MemoryRow{"InTheTemporaryFolderWhenTheCopyFails", MemoryRefused::AtTheDeviceBox, false,
                                true, false, false}),
    [](const ::testing::TestParamInfo<MemoryRow>& info) { return std::string(info.param.Name); });

}  // namespace
