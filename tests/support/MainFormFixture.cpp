/*
 * Sets up and tears down each main-window test in its own temporary folder, and drives the audio
 * clock until the work it caused has been served. SetUp redirects the registry to a file in that
 * folder and seeds it with "InstallDir". It then picks the null audio device with its manual
 * clock, registers the sound modules and creates the test driver. Tests then create the form and
 * open files through the menu. TearDown deletes the form, settles pending work, checks the
 * driver's script and progress-window titles, and clears the environment variables a test may have
 * set.
 */
#include "MainFormFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <typeinfo>
#include <vector>

#include "AudioDevice.h"
#include "Aspi.h"
#include "DSound.h"
#include "LayoutCheck.h"
#include "Registry.h"
#include "SysUtils.h"
#include "Thread.h"
#include "U_FileProg.h"
#include "U_Wait.h"

namespace {

// A folder name from the running test's suite ("Routes/PlayRoutes" for a parameterised one).
std::string SuiteFolderPrefix() {
  // Outside a running test current_test_info returns null, and the folder falls back to "main".
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info != nullptr ? info->test_suite_name() : "main";
  // A parameterised suite such as "Routes/PlayRoutes" becomes the single folder name
  // "Routes-PlayRoutes" rather than a nested path.
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

}  // namespace

void MainFormTest::SetUp() {
  Dir = KvMakeTempSubdir(SuiteFolderPrefix());
  // The registry file must be redirected before SetRegString, so the seeded "InstallDir" lands in
  // this test's file and not in a shared one.
  RegistrySetFileForTests(Dir + "/HKCU.reg");
  InstallDir = Dir + "/install";
  ForceDirectories(InstallDir);
  SetRegString(kPrgmDataKey, "InstallDir", InstallDir);
  kvaudio::SelectAudioDevice("null:manual");
  RegisterDirectSoundModule();  // as the program's main does before the form exists
  RegisterAspiModule();
  // The driver is created last, so TearDown's null check finds it only when every earlier step of
  // SetUp ran.
  Driver = std::make_unique<TestDriver>();
}

void MainFormTest::TearDown() {
  // The form is deleted before KvSettle, so whatever its destruction queued is served before the
  // driver's script is verified.
  DestroyForm();
  KvSettle();
  if (Driver) {  // absent when SetUp failed before it
    Driver->verify();
    // No progress window the test showed had its title cut short.
    for (const TestDriver::TTitleFault& f : Driver->TitleFaults) {
      // Only faults on the two progress-window types fail the test; title faults on other forms
      // are recorded but not checked here.
      EXPECT_TRUE(*f.Type != typeid(TFileProg) && *f.Type != typeid(TWaitDlg1)) << f.Fault;
    }
    Driver.reset();
  }
  // A test that captured output or fed input leaves the next one the plain null device.
  unsetenv("WAVEAUDIO_CAPTURE");
  unsetenv("WAVEAUDIO_INPUT");
  RegistrySetFileForTests("");
}

TMainForm* MainFormTest::CreateForm() {
  Form = new TMainForm(nullptr);
  return Form;
}

void MainFormTest::DestroyForm() {
  delete Form;
  Form = nullptr;
}

std::string MainFormTest::WriteWav(const std::string& Name, const kvtest::WavSpec& Spec) const {
  const std::string path = Dir + "/" + Name;
  kvtest::WriteFile(path, kvtest::BuildWav(Spec));
  return path;
}

void MainFormTest::OpenThroughMenu(const std::string& Path) {
  Driver->expectOpenDialog(Path);
  Form->Open1Click(nullptr);
}

std::string MainFormTest::OpenWav(const std::string& Name, const kvtest::WavSpec& Spec) {
  const std::string path = WriteWav(Name, Spec);
  OpenThroughMenu(path);
  return path;
}

String MainFormTest::Panel(int i) const { return Form->StatusBar1->Panels()->Items(i)->Text(); }

void MainFormTest::SetRegString(const String& Key, const String& Name, const String& Value) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // On failure, ASSERT_TRUE returns only from this void helper, so the value is not written and
  // the test is marked failed.
  ASSERT_TRUE(reg.OpenKey(Key, true));
  reg.WriteString(Name, Value);
  reg.CloseKey();
  RegistryFlush();
}

void KvSettle() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int quiet = 0;
  // Settled means three polls in a row, about 2 ms apart, with no DirectSound notification in
  // flight and no synchronized call pending; the 3 s limit ends the wait regardless.
  while (std::chrono::steady_clock::now() < until && quiet < 3) {
    KvPump();
    if (DirectSoundNotificationsInFlight() == 0 && !SynchronizedPending()) {
      ++quiet;
    } else {
      quiet = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last pump serves anything queued during the final sleep.
  KvPump();
}

void KvAdvanceSettled(int Ms) {
  while (Ms > 0) {
    // For example, 120 ms advances as 50, 50 and 20, each step settled before the next, so refills
    // happen at the times they would in real play; zero or a negative Ms does nothing.
    const int step = std::min(Ms, 50);
    AudioAdvanceManualClock(step);
    KvSettle();
    Ms -= step;
  }
}

void KvSaveShot(TCustomForm* Form, const std::string& Name, const std::vector<KvDesignedOverlap>& Designed) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  // KV_BINARY_DIR, when set, decides where shots go; otherwise they go under KvTestDir().
  const std::string dir = std::string(bin != nullptr ? bin : KvTestDir().c_str()) + "/shots";
  ForceDirectories(dir);
  const std::string path = dir + "/" + Name + ".png";
  EXPECT_TRUE(SaveFormScreenshot(Form, path)) << path;
  EXPECT_GT(FileSizeOf(path), 0) << path;
  KvExpectLayoutFits(Form, Name, Designed);
}

kvtest::WavSpec WithRamp(kvtest::WavSpec Spec, std::size_t Frames) {
  // The ramp takes the spec's own channel count and valid bit depth, so the same call fits any
  // format.
  Spec.SetSamples(kvtest::MakeRamp(Frames, Spec.channels, Spec.ValidBits()));
  return Spec;
}
