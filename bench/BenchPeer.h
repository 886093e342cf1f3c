// Running a peer program beside a benchmark: its input as a 16-bit PCM wave file (or a whole
// file image) in a temporary folder of its own, the program started without a shell, and SoX
// timed through an effect chain; a run that prints our jobs beside their peers' with the
// ratio.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

// Makes a new temporary folder and opens Name in it for writing; the path goes to Path.
inline std::FILE* KvOpenPeerFile(const char* Name, std::string& Path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kv_bench_peer.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return nullptr;
  Path = dir + "/" + Name;
  return std::fopen(Path.c_str(), "wb");
}

// Writes the 44-byte header of a 16-bit PCM wave file of Channels channels at Rate holding
// DataBytes bytes of frames.
inline void KvPutWavHeader(std::FILE* f, std::uint32_t DataBytes, int Channels, std::uint32_t Rate) {
  auto Le = [f](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
  };
  std::fwrite("RIFF", 1, 4, f);
  Le(36 + DataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Le(16, 4);
  Le(1, 2);
  Le(static_cast<std::uint32_t>(Channels), 2);
  Le(Rate, 4);
  Le(Rate * 2 * static_cast<std::uint32_t>(Channels), 4);
  Le(2 * static_cast<std::uint32_t>(Channels), 2);
  Le(16, 2);
  std::fwrite("data", 1, 4, f);
  Le(DataBytes, 4);
}

// Writes Data (16-bit frames of Channels channels at Rate) behind a 44-byte header into a new
// temporary folder; returns the file's path, or "" on failure.
inline std::string KvWritePeerWav(const char* Name, const std::vector<std::uint8_t>& Data, int Channels,
                                  std::uint32_t Rate) {
  std::string path;
  std::FILE* f = KvOpenPeerFile(Name, path);
  if (f == nullptr) return "";
  KvPutWavHeader(f, static_cast<std::uint32_t>(Data.size()), Channels, Rate);
  const bool ok = std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
  return std::fclose(f) == 0 && ok ? path : "";
}

// Writes Image, a whole file with its header, into a new temporary folder; returns the
// file's path, or "" on failure.
inline std::string KvWritePeerFile(const char* Name, const std::vector<std::uint8_t>& Image) {
  std::string path;
  std::FILE* f = KvOpenPeerFile(Name, path);
  if (f == nullptr) return "";
  const bool ok = std::fwrite(Image.data(), 1, Image.size(), f) == Image.size();
  return std::fclose(f) == 0 && ok ? path : "";
}

// Removes a file KvWritePeerWav wrote (and others named in Extra) and its folder.
inline void KvRemovePeerFiles(const std::string& Path, const std::vector<std::string>& Extra = {}) {
  if (Path.empty()) return;
  for (const std::string& e : Extra) std::remove(e.c_str());
  std::remove(Path.c_str());
  rmdir(Path.substr(0, Path.rfind('/')).c_str());
}

// Runs argv without a shell, its output silenced unless Quiet is false (a peer whose own
// messages should still show), with the variables of Env ("NAME=value") added to ours; the
// exit status, or -1.
inline int KvSpawnPeer(std::vector<std::string> Argv, bool Quiet = true, std::vector<std::string> Env = {}) {
  std::vector<char*> args;
  for (std::string& a : Argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> env;
  for (std::string& e : Env) env.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);  // the first of a name wins
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (Quiet) {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
  }
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  if (r != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SoX reading Wav (no dither, no output file) through the effect chain Effect, once; false
// when SoX is missing or fails (its messages shown unless Quiet: an effect that prints its
// figures).
inline bool KvSoxPeerOnce(const std::string& Wav, const std::vector<std::string>& Effect,
                          bool Quiet = false) {
  std::vector<std::string> args = {"sox", "-V1", "-D", Wav, "-n"};
  args.insert(args.end(), Effect.begin(), Effect.end());
  return KvSpawnPeer(args, Quiet) == 0;
}

// Times KvSoxPeerOnce, once an iteration; skipped when there is no input, or SoX is missing
// or fails.
inline void KvBenchSoxPeer(benchmark::State& State, const std::string& Wav,
                           const std::vector<std::string>& Effect, bool Quiet = false) {
  if (Wav.empty()) {
    State.SkipWithError("no peer input file");
    return;
  }
  for (auto _ : State)
    if (!KvSoxPeerOnce(Wav, Effect, Quiet)) {
      State.SkipWithError("sox is not installed or failed");
      break;
    }
}

// Syncs the file system that holds Path (as `sync -f` does); false on failure.
inline bool KvSyncFileSystemOf(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

// The system's own copy of From to To, then the copy's file system synced.
inline bool KvPeerCpSync(const std::string& From, const std::string& To) {
  return KvSpawnPeer({"cp", From, To}, false) == 0 && KvSyncFileSystemOf(To);
}

// SoX from In to the file Out through the effect chain Effect (no dither), then Out's file
// system synced: a whole command that writes its result, as the peer of one.
inline bool KvPeerSoxToFileSync(const std::string& In, const std::string& Out,
                                const std::vector<std::string>& Effect) {
  std::vector<std::string> args = {"sox", "-V1", "-D", In, Out};
  args.insert(args.end(), Effect.begin(), Effect.end());
  return KvSpawnPeer(args, false) == 0 && KvSyncFileSystemOf(Out);
}

// malloc + read of the whole file Path of Bytes bytes, the memory freed again: a buffer of
// fresh pages each time, as the first open of a process meets them. False on a short read.
inline bool KvPeerMallocRead(const std::string& Path, std::int64_t Bytes) {
  void* p = std::malloc(static_cast<std::size_t>(Bytes));
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  std::int64_t done = 0;
  while (p != nullptr && fd >= 0 && done < Bytes) {
    const ssize_t n = ::read(fd, static_cast<char*>(p) + done, static_cast<std::size_t>(Bytes - done));
    if (n <= 0) break;
    done += n;
  }
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(p);
  std::free(p);
  return done == Bytes;
}

// The cached file Path read into Buffer (its size: the whole file), whose pages are there
// already, as in a buffer reused from run to run (cat reads into one it reuses): the least an
// open that holds the file can take. False on a short read.
inline bool KvPeerCachedRead(const std::string& Path, std::vector<std::uint8_t>& Buffer) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < Buffer.size()) {
    const ssize_t n = ::read(fd, Buffer.data() + done, Buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(Buffer.data());
  return done == Buffer.size();
}

// True when the files A and B hold the same bytes.
inline bool KvSameFileBytes(const std::string& A, const std::string& B) {
  std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
  if (!a || !b) return false;
  std::vector<char> x(1 << 20), y(1 << 20);
  while (a && b) {
    a.read(x.data(), static_cast<std::streamsize>(x.size()));
    b.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (a.gcount() != b.gcount() || std::memcmp(x.data(), y.data(), static_cast<std::size_t>(a.gcount())) != 0)
      return false;
  }
  return !a && !b;
}

// SoX's chain like an equalizer bank of Bands bands (15, 7, or 5 for the 3-band dialog): one
// peaking `equalizer` per band at the band's geometric centre, as wide in octaves as the band,
// a gain in dB like the bank's band gains.
inline std::vector<std::string> KvSoxEqualizers(int Bands) {
  static const std::vector<double> e15 = {20,   45,   73,   120,  190,  303,  488,   800,
                                          1250, 1900, 2900, 4350, 6500, 9900, 15000, 21000};
  static const std::vector<double> e7 = {20, 95, 257, 687, 1650, 3800, 8650, 21000};
  static const std::vector<double> e5 = {20, 160, 625, 2500, 8000, 21000};
  const std::vector<double>& e = Bands == 15 ? e15 : Bands == 7 ? e7 : e5;
  std::vector<std::string> a;
  char buf[64];
  for (int k = 0; k < Bands; ++k) {
    a.push_back("equalizer");
    std::snprintf(buf, sizeof buf, "%.1f", std::sqrt(e[k] * e[k + 1]));
    a.push_back(buf);
    std::snprintf(buf, sizeof buf, "%.3fo", std::log2(e[k + 1] / e[k]));
    a.push_back(buf);
    std::snprintf(buf, sizeof buf, "%.2f", 20 * std::log10(0.5 + 0.05 * k));
    a.push_back(buf);
  }
  return a;
}

// A job's benchmark and its peer's, printed side by side after the run.
struct TKvBenchPair {
  const char* Job;
  const char* Ours;  // names as Google Benchmark prints them, without /real_time or /iterations:n
  const char* Peer;
};

// Runs the selected benchmarks with the usual output, then prints each pair that ran with its
// real times and their ratio (ours / peer: below 1 means faster).
inline void KvRunWithPairs(const std::vector<TKvBenchPair>& Pairs) {
  class TPairReporter : public benchmark::ConsoleReporter {
   public:
    std::vector<std::pair<std::string, double>> Seconds;
    void ReportRuns(const std::vector<Run>& Runs) override {
      for (const Run& r : Runs) {
        if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
        std::string name = r.benchmark_name();
        for (const char* cut : {"/real_time", "/iterations:"}) {
          const std::size_t at = name.find(cut);
          if (at != std::string::npos) name.erase(at, name.find('/', at + 1) - at);
        }
        Seconds.emplace_back(name, r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
      }
      ConsoleReporter::ReportRuns(Runs);
    }
    double Of(const char* Name) const {
      for (const auto& [n, s] : Seconds)
        if (n == Name) return s;
      return -1;
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool header = false;
  for (const TKvBenchPair& p : Pairs) {
    const double ours = reporter.Of(p.Ours), peer = reporter.Of(p.Peer);
    if (ours < 0 || peer <= 0) continue;
    if (!header) std::printf("\n%-40s %10s %10s %7s\n", "job (ours / peer)", "ours s", "peer s", "ratio");
    header = true;
    std::printf("%-40s %10.3f %10.3f %7.2f\n", p.Job, ours, peer, ours / peer);
  }
}
