#include "CodecFixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CodecLibs.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {

const std::string& FixtureDir() {
  static const std::string dir = KvMakeTempSubdir("codec-fixtures");
  return dir;
}

namespace {
bool Exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}
}  // namespace

std::string WriteSineWav(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                         double amplitude) {
  const std::string path = FixtureDir() + "/" + name + ".wav";
  if (Exists(path)) return path;
  kvtest::WavSpec spec =
      kvtest::WavSpec::Pcm(static_cast<std::uint16_t>(channels), 16, static_cast<std::uint32_t>(rate));
  spec.SetSamples(kvtest::MakeSine(frames, static_cast<unsigned>(channels), static_cast<std::uint32_t>(rate),
                                   16, freqHz, amplitude));
  kvtest::WriteFile(path, kvtest::BuildWav(spec));
  return path;
}

std::string OurMp3(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                   double amplitude, const std::string& settings) {
  const std::string mp3 = FixtureDir() + "/" + name + ".mp3";
  if (Exists(mp3)) return mp3;
  const std::string wav = WriteSineWav(name, channels, rate, frames, freqHz, amplitude);
  EXPECT_EQ(EncodeWav(wav, mp3, settings), kEncDone) << name;
  return mp3;
}

std::string LameMp3(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                    const std::vector<std::string>& args) {
  const std::string mp3 = FixtureDir() + "/" + name + ".lame.mp3";
  if (Exists(mp3)) return mp3;
  const std::string wav = WriteSineWav(name, channels, rate, frames, freqHz, 0.5);
  std::vector<std::string> argv = {"lame", "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(wav);
  argv.push_back(mp3);
  EXPECT_EQ(RunProgram(argv), 0) << "lame failed for " << name;
  return mp3;
}

}  // namespace codectest
