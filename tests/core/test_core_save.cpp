// Save, Save As and Save Selected As: byte-exact files, the old file kept on every failure,
// links and modes kept, auto-truncation to CD sectors.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../rtl/FsUserForTests.h"
#include "MainFormFixture.h"
#include "U_Main_Save.h"

using kvtest::WavSpec;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& p) { return kvtest::ReadFile(p); }

}  // namespace

TEST_F(MainFormTest, SaveAndSaveAsWriteTheStreamByteForByte) {
  // An odd-sized 8-bit file as the editor's own writers leave it: no pad byte.
  WavSpec odd = WithRamp(WavSpec::Pcm(1, 8, 11025), 3001);
  odd.padData = false;
  const WavSpec specs[] = {
      WithRamp(WavSpec::Pcm(2, 16), 3000),
      odd,
      WithRamp(WavSpec::Extensible(6, 24, 0x3F, 48000), 500),
  };
  int n = 0;
  for (const WavSpec& spec : specs) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> original = kvtest::BuildWav(spec);
    const std::string path = Dir + "/save" + std::to_string(n) + ".wav";
    const std::string other = Dir + "/saveas" + std::to_string(n++) + ".wav";
    kvtest::WriteFile(path, original);
    CreateForm();
    OpenThroughMenu(path);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    Form->gfModified = true;
    Form->Undo1->SetEnabled(true);
    Form->StatusBar1->Panels()->Items(0)->SetText("Modified");
    Form->Save1Click(nullptr);
    EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(path), original), "");
    EXPECT_FALSE(Form->gfModified);
    EXPECT_FALSE(Form->Undo1->Enabled());
    EXPECT_EQ(Panel(0), "");

    Driver->expectSaveDialog(other);
    Form->SaveAs1Click(nullptr);
    EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(other), original), "");
    EXPECT_EQ(Form->gfWavFileName, other);
    EXPECT_EQ(Form->Caption(), "Kelvara2 " + other);
    // No temporary file is left beside the saved ones.
    for (const auto& e : std::filesystem::directory_iterator(Dir)) {
      EXPECT_EQ(e.path().filename().string().rfind(".kv2save", 0), std::string::npos) << e.path();
    }
    DestroyForm();
  }
}

TEST_F(MainFormTest, SaveSelectedAsWritesTheHeaderAndTheSelection) {
  WavSpec spec = WithRamp(WavSpec::Extensible(3, 16, 0x7, 44100), 200);
  spec.chunksBeforeData.push_back(kvtest::WavChunk::ListInfo("kept"));
  kvtest::BuiltWavLayout layout;
  const std::vector<std::uint8_t> original = kvtest::BuildWav(spec, &layout);
  const std::string path = Dir + "/sel.wav";
  kvtest::WriteFile(path, original);
  CreateForm();
  OpenThroughMenu(path);
  ASSERT_TRUE(Form->gfWrkStreamOpen);

  // Nine frames are refused; ten are written.
  Form->gfSmplSelected = true;
  Form->gfSelectedLength = 9;
  Driver->expectMessage("Less than 10 sample selected - ABORTING!");
  Form->SavSelASClick(nullptr);

  const std::size_t hs = layout.firstSample, ba = 6, first = 20, count = 25;
  Form->gfFrom = static_cast<Cardinal>(hs + first * ba);
  Form->gfSelectedLength = count;
  const std::string out = Dir + "/part.wav";
  Driver->expectSaveDialog(out);
  Form->SavSelASClick(nullptr);

  std::vector<std::uint8_t> expected(original.begin(), original.begin() + static_cast<long>(hs));
  expected.insert(expected.end(), original.begin() + static_cast<long>(hs + first * ba),
                  original.begin() + static_cast<long>(hs + (first + count) * ba));
  kvtest::PutLe32(expected, 4, static_cast<std::uint32_t>(expected.size() - 8));
  kvtest::PutLe32(expected, hs - 4, static_cast<std::uint32_t>(count * ba));
  EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(out), expected), "");
  const kvtest::ParsedWav parsed = kvtest::ReadWavForTest(Bytes(out));
  EXPECT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.hasFact);
  EXPECT_EQ(Form->gfWavFileName, path);  // the working file is unchanged
}

TEST_F(MainFormTest, SaveReplacesALinksTargetAndKeepsItsMode) {
  const WavSpec spec = WithRamp(WavSpec::Pcm(2, 16), 500);
  const std::string target = Dir + "/target.wav";
  const std::string link = Dir + "/link.wav";
  kvtest::WriteFile(target, kvtest::BuildWav(spec));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  CreateForm();
  OpenThroughMenu(link);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  auto* mem = static_cast<std::uint8_t*>(Form->gWrkStream->Memory());
  mem[Form->gfOrigHdr.HdrSize] ^= 0xFF;  // a change to find again
  Form->gfModified = true;
  Form->Save1Click(nullptr);

  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Bytes(target)[Form->gfOrigHdr.HdrSize], mem[Form->gfOrigHdr.HdrSize]);
}

TEST_F(MainFormTest, AutoTruncationCutsToWholeCdSectorsOnlyForCdAudio) {
  struct Case {
    std::uint32_t Rate;
    bool Option;
    std::size_t SavedData;
  };
  // 250,000 frames = 1,000,000 bytes; 1,000,000 mod 2,352 = 400.
  const Case cases[] = {{44100, true, 999600}, {44100, false, 1000000}, {48000, true, 1000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rate);
    const std::string path = WriteWav("cd.wav", WithRamp(WavSpec::Pcm(2, 16, c.Rate), 250000));
    CreateForm();
    Form->gfAutoTrunc = c.Option;
    OpenThroughMenu(path);
    Form->Save1Click(nullptr);
    const kvtest::ParsedWav parsed = kvtest::ReadWavForTest(Bytes(path));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.data.size(), c.SavedData);
    EXPECT_EQ(Form->gfOrigHdr.DataSize, c.SavedData);
    EXPECT_EQ(Panel(1), std::to_string(c.SavedData / 4) + " smpl");
    DestroyForm();
  }
}

TEST_F(MainFormTest, BytesAfterTheDataAreNotSavedAndTheSizesAgree) {
  WavSpec spec = WithRamp(WavSpec::Pcm(2, 16), 300);
  spec.chunksAfterData.push_back(kvtest::WavChunk::ListInfo("trailing"));
  const std::string path = WriteWav("trail.wav", spec);
  CreateForm();
  OpenThroughMenu(path);
  Form->Save1Click(nullptr);
  const std::vector<std::uint8_t> saved = Bytes(path);
  const kvtest::ParsedWav parsed = kvtest::ReadWavForTest(saved);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(saved.size(), 44u + 1200u);
  EXPECT_EQ(parsed.riffSize, saved.size() - 8);
  EXPECT_EQ(parsed.data, spec.data);
}

// The old file survives a save that cannot be completed, and the changes stay marked.
TEST_F(MainFormTest, AFailingSaveLosesNothing) {
  const std::vector<std::uint8_t> original = kvtest::BuildWav(WithRamp(WavSpec::Pcm(2, 16), 20000));
  const std::string path = Dir + "/keep.wav";
  kvtest::WriteFile(path, original);
  CreateForm();
  OpenThroughMenu(path);
  auto* mem = static_cast<std::uint8_t*>(Form->gWrkStream->Memory());
  mem[100] ^= 0xFF;
  Form->gfModified = true;
  Form->StatusBar1->Panels()->Items(0)->SetText("Modified");

  // A real write failure: the file-size limit stops the write half-way (root ignores
  // folder permissions, but not this).
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Driver->expectMessage("Unable to save to Orig file");
  Form->Save1Click(nullptr);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(path), original), "");
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");

  // A written file whose size disagrees is never put in the old one's place.
  SetSaveSizeProbeForTests([](long long real) { return real - 1; });
  Driver->expectMessage("Bad Save Byte Count - File Error!");
  Form->Save1Click(nullptr);
  SetSaveSizeProbeForTests(nullptr);
  EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(path), original), "");
  EXPECT_TRUE(Form->gfModified);

  // A read-only folder (for a user whom permissions bind).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(Dir.c_str(), 0555), 0);
    Driver->expectMessage("Unable to save to Orig file");
    Form->Save1Click(nullptr);
    chmod(Dir.c_str(), 0755);
    EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(path), original), "");
    EXPECT_TRUE(Form->gfModified);
  }
  // The same save then succeeds.
  Form->Save1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_EQ(Bytes(path)[100], mem[100]);
}

// A save that would pass the process's file-size limit fails as a write (the program ignores
// the signal): the file and "File too large" are shown, the old file, the changes and their
// mark are kept, and no temporary stays. A large stream goes straight from memory to the disk.
TEST_F(MainFormTest, SavePastTheFileSizeLimitKeepsEverything) {
  struct Row {
    const char* Name;
    std::size_t Frames;
    bool SaveAs;
  };
  const Row rows[] = {{"save", 250000, false},
                      {"save as", 250000, true},
                      {"save, from memory", 4500000, false},
                      {"save as, from memory", 4500000, true}};
  CreateForm();
  int k = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    const std::string path =
        WriteWav("big" + std::to_string(k) + ".wav", WithRamp(WavSpec::Pcm(2, 16), r.Frames));
    const std::string other = Dir + "/other" + std::to_string(k++) + ".wav";
    const std::vector<std::uint8_t> original = Bytes(path);
    OpenThroughMenu(path);
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    auto* mem = static_cast<std::uint8_t*>(Form->gWrkStream->Memory());
    mem[100] ^= 0xFF;
    const std::vector<std::uint8_t> edited(mem, mem + Form->gWrkStream->Size());
    Form->gfModified = true;
    Form->Undo1->SetEnabled(true);
    Form->StatusBar1->Panels()->Items(0)->SetText("Modified");
    const std::string target = r.SaveAs ? other : path;
    if (r.SaveAs) Driver->expectSaveDialog(other);
    Driver->expectMessage((r.SaveAs ? "File Save Error!!\n\r" : "Unable to save to Orig file\n\r") + target +
                          "\n\rFile too large");
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    KvClickMenu(r.SaveAs ? Form->SaveAs1 : Form->Save1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    Driver->verify();
    EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(path), original), "");
    EXPECT_FALSE(FileExists(other));
    ASSERT_TRUE(Form->gfWrkStreamOpen);
    EXPECT_EQ(kvtest::DescribeByteDiff(static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()),
                                       static_cast<std::size_t>(Form->gWrkStream->Size()), edited.data(),
                                       edited.size()),
              "");
    EXPECT_TRUE(Form->gfModified);
    EXPECT_TRUE(Form->Undo1->Enabled());
    EXPECT_EQ(Panel(0), "Modified");
    EXPECT_EQ(Form->gfWavFileName, path);
    EXPECT_EQ(Form->Caption(), "Kelvara2 " + path);
    for (const auto& e : std::filesystem::directory_iterator(Dir))
      EXPECT_EQ(e.path().filename().string().rfind(".kv2save", 0), std::string::npos) << e.path();
    Form->gfModified = false;
    Form->Close1Click(nullptr);
  }
}

// A target the save cannot take says what is wrong with it: a folder that does not exist, one
// where no file can be created (pseudo file systems, whose free space reads 0: the system's
// reason, never a shortage), or one truly short of space, with the figures.
TEST_F(MainFormTest, SaveAsAndSaveSelectedAsSayWhatIsWrongWithTheTarget) {
  const std::string path = WriteWav("space.wav", WithRamp(WavSpec::Pcm(2, 16), 100));
  // A real full file system where mounting one is allowed (root, and a runner that permits it).
  const std::string full = Dir + "/full";
  ForceDirectories(full);
  const bool mounted = mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") == 0;
  if (mounted) {
    std::ofstream fill(full + "/filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    for (int i = 0; i < 2 && fill.write(block.data(), block.size()); ++i) fill.flush();
  }
  CreateForm();
  OpenThroughMenu(path);
  Form->gfSmplSelected = true;
  Form->gfSelectedLength = 10;
  const std::string size = std::to_string(Form->gWrkStream->Size());
  struct Row {
    bool Selected;
    std::string Target, Message;
  } rows[] = {
      {false, Dir + "/no/such/x.wav",
       "File Save Error!!\n\r" + Dir + "/no/such/x.wav\n\rThe folder " + Dir + "/no/such does not exist"},
      {true, Dir + "/no/such/x.wav",
       "File Copy Error!!\n\r" + Dir + "/no/such/x.wav\n\rThe folder " + Dir + "/no/such does not exist"},
      {false, "/proc/x.wav",
       "File Save Error!!\n\r/proc/x.wav\n\rNo file can be created in /proc: No such file or directory"},
      {true, "/proc/x.wav",
       "File Copy Error!!\n\r/proc/x.wav\n\rNo file can be created in /proc: No such file or directory"},
      {false, "/sys/x.wav",
       "File Save Error!!\n\r/sys/x.wav\n\rNo file can be created in /sys: Permission denied"},
      {false, full + "/x.wav",
       "Insufficient Disk Space for New File!!\n\r" + full + "\n\r" + size + " bytes needed, 0 bytes free"},
      {true, full + "/x.wav",
       "Insufficient Disk Space for Files!!\n\r" + full + "\n\r" + size + " bytes needed, 0 bytes free"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Message);
    if (r.Target.rfind(full, 0) == 0 && !mounted) continue;  // no tmpfs can be mounted here
    Driver->expectSaveDialog(r.Target);
    Driver->expectMessage(r.Message);
    if (r.Selected)
      Form->SavSelASClick(nullptr);
    else
      Form->SaveAs1Click(nullptr);
    Driver->verify();
    EXPECT_EQ(Driver->Messages.back().Text, r.Message);
    EXPECT_EQ(Form->gfWavFileName, path);
  }
  if (mounted) {
    for (const auto& e : std::filesystem::directory_iterator(full))  // no temporary left
      EXPECT_EQ(e.path().filename().string(), "filler");
    umount2(full.c_str(), MNT_DETACH);
  }
}

// Save never replaces a file the user may not write, nor writes into a folder they may not
// change: refused before anything is written, with the system's reason, changes kept.
TEST_F(MainFormTest, SaveRefusesWhatTheUserMayNotWrite) {
  const std::vector<std::uint8_t> original = kvtest::BuildWav(WithRamp(WavSpec::Pcm(2, 16), 100));
  const std::string ro = Dir + "/readonly.wav", theirs = Dir + "/theirs.wav";
  const std::string roDir = Dir + "/rodir";
  kvtest::WriteFile(ro, original);
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  kvtest::WriteFile(theirs, original);  // root's file; another owner's for the user below
  ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
  ForceDirectories(roDir);
  kvtest::WriteFile(roDir + "/in.wav", original);
  ASSERT_EQ(chmod((roDir + "/in.wav").c_str(), 0666), 0);
  ASSERT_EQ(chmod(roDir.c_str(), 0555), 0);
  OpenFolderToOthers(KvTestDir(), Dir);
  CreateForm();
  OpenThroughMenu(ro);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  static_cast<std::uint8_t*>(Form->gWrkStream->Memory())[60] ^= 0xFF;
  Form->gfModified = true;
  for (const std::string& target : {ro, theirs, roDir + "/in.wav"}) {
    SCOPED_TRACE(target);
    if (target == theirs && geteuid() != 0) continue;  // only root can make another owner's file
    Form->gfWavFileName = target;
    Driver->expectMessage("Unable to save to Orig file\n\r" + target + "\n\rPermission denied");
    {
      AsOrdinaryUser user;  // as root, so that permissions bind
      Form->Save1Click(nullptr);
    }
    Driver->verify();
    EXPECT_EQ(kvtest::DescribeByteDiff(Bytes(target), original), "");
    EXPECT_TRUE(Form->gfModified);
  }
  // Save As to a new name says which file and why, not the open file's text.
  const std::string fresh = roDir + "/new.wav";
  Driver->expectSaveDialog(fresh);
  Driver->expectMessage("File Save Error!!\n\r" + fresh + "\n\rPermission denied");
  {
    AsOrdinaryUser user;
    Form->SaveAs1Click(nullptr);
  }
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_TRUE(Form->gfModified);
  for (const std::string& dir : {Dir, roDir})
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().rfind(".kv2save", 0), std::string::npos) << e.path();
  chmod(roDir.c_str(), 0755);
}
