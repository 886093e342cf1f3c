/*
 * Builds fixture files in one temporary folder for the whole process, and runs work in a child
 * process under a deadline. WriteSineWav, OurMp3 and LameMp3 return a path at once when an entry
 * of that name already exists, so the first call's arguments decide what a name holds for the rest
 * of the run. The two MP3 makers first build the sine WAV of the same name, then encode it with
 * the codec library or the lame program. InChildWithin forks; the child writes its result into a
 * pipe, and the parent reads until the pipe closes or time runs out.
 */
#include "CodecFixtures.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "CodecLibs.h"
#include "TestEnv.h"
#include "WavBuilder.h"

namespace codectest {

// A function-local static: the folder is made on the first call only, and every later call gets
// the same path.
const std::string& FixtureDir() {
  static const std::string dir = KvMakeTempSubdir("codec-fixtures");
  return dir;
}

namespace {
// stat succeeds for any entry, so a folder of that name also counts as existing.
bool Exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}
}  // namespace

std::string WriteSineWav(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                         double amplitude) {
  const std::string path = FixtureDir() + "/" + name + ".wav";
  // Cached by path alone: a later call with the same name but another tone, length or rate gets
  // the first file back.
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
  // A failed encode fails the test through EXPECT, but the path is returned either way.
  EXPECT_EQ(EncodeWav(wav, mp3, settings), kEncDone) << name;
  return mp3;
}

std::string LameMp3(const std::string& name, int channels, int rate, std::size_t frames, double freqHz,
                    const std::vector<std::string>& args) {
  // The ".lame.mp3" suffix keeps lame's output apart from OurMp3's file of the same name, while
  // both share one WAV.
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

std::optional<std::string> InChildWithin(std::chrono::milliseconds deadline,
                                         const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    // The child runs the work and hands its text back in a single write; it exits 0 only when
    // every byte went out in that write.
    const std::string out = work();
    const ssize_t written = ::write(fds[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  const auto end = std::chrono::steady_clock::now() + deadline;
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    // The timeout is at least 1 ms, so a deadline under a millisecond away still waits once; a
    // timeout or an interrupted poll (result 0 or below) only sends the loop back to check the
    // clock.
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    // A read of 0 bytes means the child closed its end; a read error of -1 neither appends nor
    // ends the loop.
    closed = n == 0;
  }
  ::close(fds[0]);
  // The child is killed only when no end of stream came before the deadline; waitpid then reaps it
  // in both cases.
  if (!closed) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A result comes back only when the pipe closed and the child exited normally with status 0.
  if (!closed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace codectest
