// A main window whose install folder holds the codec libraries a test chooses: the real ones
// of the build tree or stand-ins that break the contract, and MP3 fixtures made from WAV files
// built in code by the `lame` command line.
#pragma once
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MainFormFixture.h"
#include "SysUtils.h"

extern char** environ;

namespace mp3test {

// The question Open asks before it decodes an MP3 file.
inline constexpr const char* kOpenQuestion = "You have chosen to open an MP3 file";

// The real library of the build tree, or a stand-in by its name ("" for none).
inline std::string RealLibrary(const std::string& File) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  return std::string(bin == nullptr ? "" : bin) + "/Veltrix/Kelvara2/" + File;
}
inline std::string FakeLibrary(const std::string& Name) {
  return std::string(KV_FAKE_CODEC_DIR) + "/" + Name + ".so";
}

inline int RunProgram(const std::vector<std::string>& Argv) {
  std::vector<char*> args;
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// HORMAT2_TEST_ANSWERS for the encoder's window, unset again at the end of the scope.
class EncoderAnswers {
 public:
  explicit EncoderAnswers(const std::string& Lines) { setenv("HORMAT2_TEST_ANSWERS", Lines.c_str(), 1); }
  ~EncoderAnswers() { unsetenv("HORMAT2_TEST_ANSWERS"); }
};

inline std::vector<std::string> FilesIn(const std::string& Dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Dir, ec))
    names.push_back(e.path().filename().string());
  return names;
}

}  // namespace mp3test

class Mp3FormTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    ForceDirectories(InstallDir + "/Kelvara2");
  }

  // Puts a library file into the install folder under the name the program loads ("" leaves it out).
  void Install(const std::string& From, const std::string& AsFile) {
    if (From.empty()) return;
    ASSERT_TRUE(FileExists(From)) << From;
    std::filesystem::copy_file(From, InstallDir + "/Kelvara2/" + AsFile);
  }
  void InstallRealLibraries() {
    Install(mp3test::RealLibrary("Hordel2.so"), "Hordel2.so");
    Install(mp3test::RealLibrary("Hormat2.so"), "Hormat2.so");
  }

  // A 16-bit PCM sine WAV in the test folder.
  std::string WriteSineWav(const std::string& Name, int Channels, int Rate, std::size_t Frames) {
    kvtest::WavSpec spec =
        kvtest::WavSpec::Pcm(static_cast<std::uint16_t>(Channels), 16, static_cast<std::uint32_t>(Rate));
    spec.SetSamples(kvtest::MakeSine(Frames, static_cast<unsigned>(Channels),
                                     static_cast<std::uint32_t>(Rate), 16, 440.0, 0.4));
    return WriteWav(Name, spec);
  }
  // The lame command line's MP3 of a sine WAV.
  std::string LameMp3(const std::string& Name, int Channels, int Rate, std::size_t Frames) {
    const std::string wav = WriteSineWav(Name + ".src.wav", Channels, Rate, Frames);
    const std::string mp3 = Dir + "/" + Name;
    EXPECT_EQ(mp3test::RunProgram({"lame", "--quiet", "-b", "128", wav, mp3}), 0);
    return mp3;
  }

  // The files the MP3 commands left in the temporary folder.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> out;
    for (const std::string& n : mp3test::FilesIn(Form->gfDfltTmpDir))
      if (n.rfind("Kelvara2-", 0) == 0) out.push_back(n);
    return out;
  }
};
