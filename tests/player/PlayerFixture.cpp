/*
 * Builds the player's test world and drives the main form in it. SetUp gives each test its own
 * temp folder, registry file and install folder, selects the null audio device with a manual
 * clock, and creates the TestDriver that answers dialogs. CreateForm and DestroyForm bracket the
 * form's life and copy the build's codec libraries in unless a test called Install first. Time
 * moves only through Advance, which steps the device clock and then lets Settle drain queued work.
 * TearDown closes the form before the driver checks its expectations.
 */
#include "PlayerFixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "AudioDevice.h"
#include "LayoutCheck.h"
#include "Registry.h"
#include "SysUtils.h"
#include "Thread.h"
#include "WavBuilder.h"

// The spawned lame and mpg123 get this environment, so anything set with setenv before a spawn
// reaches them.
extern char** environ;

namespace {

// Searches PATH for Argv[0] and waits for it. Returns its exit code, or -1 if the spawn or wait
// fails or the child ended without exiting, such as by a signal.
int PlayerRun(const std::vector<std::string>& Argv) {
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers; the strings in Argv outlive the call.
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void PlayerTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr ? info->test_suite_name() : "player";
  // Nested or parameterised suite names can contain '/', which would make a nested path instead of
  // one folder name.
  std::replace(name.begin(), name.end(), '/', '-');
  Dir = KvMakeTempSubdir(name);
  // The registry must point at this test's file before the key is written, and RegistryFlush must
  // run before the form starts and reads InstallDir.
  RegistrySetFileForTests(Dir + "/HKCU.reg");
  InstallDir = Dir + "/install";
  ForceDirectories(InstallDir + "/Brisona2");
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kPlayerKey, true));
    reg.WriteString("InstallDir", InstallDir);
    reg.CloseKey();
  }
  RegistryFlush();
  // With the manual clock, audio advances only when Advance moves it, so playback timing is
  // repeatable.
  kvaudio::SelectAudioDevice("null:manual");
  Driver = std::make_unique<TestDriver>();
}

void PlayerTest::TearDown() {
  // The form closes first so its close handlers run. Settle lets their queued work finish before
  // verify checks that every dialog the driver expected was used.
  DestroyForm();
  Settle();
  if (Driver) {
    Driver->verify();
    Driver.reset();
  }
  unsetenv("WAVEAUDIO_CAPTURE");
  RegistrySetFileForTests("");
}

std::string PlayerTest::RealLibrary(const std::string& File) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  // If KV_BINARY_DIR is unset, this becomes a path from the filesystem root.
  return std::string(bin == nullptr ? "" : bin) + "/Veltrix/Brisona2/" + File;
}

std::string PlayerTest::FakeLibrary(const std::string& Name) {
  return std::string(KV_FAKE_CODEC_DIR) + "/" + Name + ".so";
}

void PlayerTest::Install(const std::string& From, const std::string& AsFile) {
  // Set even when From is empty, so CreateForm skips the real libraries and a test can run with a
  // library missing.
  Installed = true;
  if (From.empty()) return;
  ASSERT_TRUE(FileExists(From)) << From;
  std::filesystem::copy_file(From, InstallDir + "/Brisona2/" + AsFile,
                             std::filesystem::copy_options::overwrite_existing);
}

void PlayerTest::InstallRealLibraries() {
  Install(RealLibrary("Hordel2.so"), "Hordel2.so");
  Install(RealLibrary("Hormat2.so"), "Hormat2.so");
}

TMainForm1* PlayerTest::CreateForm() {
  if (!Installed) InstallRealLibraries();
  Form = new TMainForm1(nullptr);
  Settle();
  return Form;
}

void PlayerTest::DestroyForm() {
  if (Form == nullptr) return;
  // As the program ends: the close runs (settings, device, decoder) unless a test refused it.
  bool can = true;
  // The query can set can to false; then FormClose is skipped, but the form is still deleted.
  Form->FormCloseQuery(nullptr, can);
  if (can) {
    TCloseAction a = caFree;
    Form->FormClose(nullptr, a);
  }
  delete Form;
  Form = nullptr;
}

std::string PlayerTest::MakeMp3(const std::string& Name, int Channels, int Rate, std::size_t Frames,
                                const std::string& Bitrate) {
  kvtest::WavSpec spec =
      kvtest::WavSpec::Pcm(static_cast<std::uint16_t>(Channels), 16, static_cast<std::uint32_t>(Rate));
  spec.SetSamples(kvtest::MakeSine(Frames, static_cast<unsigned>(Channels), static_cast<std::uint32_t>(Rate),
                                   16, 440.0, 0.4));
  const std::string wav = Dir + "/" + Name + ".src.wav";
  kvtest::WriteFile(wav, kvtest::BuildWav(spec));
  const std::string mp3 = Dir + "/" + Name;
  EXPECT_EQ(PlayerRun({"lame", "--quiet", "-b", Bitrate, wav, mp3}), 0);
  return mp3;
}

std::string PlayerTest::ReferenceWav(const std::string& Mp3) {
  const std::string wav = Mp3 + ".reference.wav";
  EXPECT_EQ(PlayerRun({"mpg123", "-q", "-w", wav, Mp3}), 0);
  return wav;
}

void PlayerTest::OpenThroughDialog(const std::string& Path) {
  Driver->expectOpenDialog(Path);
  Form->OpenSpdBtn1Click(nullptr);
}

void PlayerTest::PlayThenDecode(const std::string& Mp3, const std::string& PlayedWav,
                                const std::string& DecodedWav) {
  // Capture starts before the file opens and stops before decoding, so PlayedWav holds only what
  // playback sent to the device.
  setenv("WAVEAUDIO_CAPTURE", PlayedWav.c_str(), 1);
  OpenThroughDialog(Mp3);
  EXPECT_TRUE(Form->IsOpen);
  KvClick(Form->PlayBitBtn1);
  // 2.5 s of device time in 50 ms steps; playback must have ended by then.
  Advance(2500);
  EXPECT_FALSE(Form->PlayActive());
  unsetenv("WAVEAUDIO_CAPTURE");
  Driver->expectSaveDialog(DecodedWav);
  KvClick(Form->DecSpdBtn1);
}

void PlayerTest::DragThumb(int ToX) {
  TVxSlider* s = Form->VxSlider;
  const TSliderRect b = s->ThumbBounds();
  // Presses 2 px inside the thumb's left edge. Settle runs before the move so the press is handled
  // first.
  s->DoMouseDown(mbLeft, {}, b.Left + 2, 10);
  Settle();
  s->DoMouseMove({ssLeft}, ToX, 10);
  s->DoMouseUp(mbLeft, {}, ToX, 10);
  Settle();
}

void PlayerTest::Settle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int quiet = 0;
  // Stops after three pumps in a row with no Synchronize pending, or after 3 s, whichever comes
  // first.
  while (std::chrono::steady_clock::now() < until && quiet < 3) {
    KvPump();
    quiet = SynchronizedPending() ? 0 : quiet + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  KvPump();
}

void PlayerTest::Advance(int Ms) {
  while (Ms > 0) {
    const int step = std::min(Ms, 50);
    AudioAdvanceManualClock(step);
    Settle();
    Ms -= step;
  }
}

std::vector<std::string> FolderEntries(const std::string& Dir) {
  std::vector<std::string> out;
  // Only file names, sorted, so comparisons don't depend on the order the directory lists them.
  for (const auto& e : std::filesystem::directory_iterator(Dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void PlayerShot(TCustomForm* Form, const std::string& Name) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  const std::string dir = std::string(bin != nullptr ? bin : KvTestDir().c_str()) + "/shots";
  ForceDirectories(dir);
  const std::string path = dir + "/" + Name + ".png";
  // The main window is never shown in the tests otherwise; a shown window paints as the
  // program's does.
  if (!Form->Visible()) Form->SetVisible(true);
  KvPump();
  EXPECT_TRUE(SaveFormScreenshot(Form, path)) << path;
  KvExpectLayoutFits(Form, Name);
}
