// A benchmark's output checked so that a broken path fails instead of being timed: a
// checksum of what it made, which must equal the first run of the same job in this process
// (with the one-core run registered first, the all-cores run must match it). A failed check
// skips the benchmark with an error and makes the program's exit status 1
// (KV_BENCHMARK_MAIN, or KvBenchExitStatus in a main of its own).
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// A checksum of bytes fed in pieces whose sizes are multiples of 8 (but the last).
class TKvBenchSum {
 public:
  void Add(const void* Data, std::size_t N) {
    const auto* p = static_cast<const std::uint8_t*>(Data);
    std::size_t i = 0;
    for (; i + 8 <= N; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      h_ = (h_ ^ w) * 0x100000001B3ull;
      h_ ^= h_ >> 29;
    }
    for (; i < N; ++i) h_ = (h_ ^ p[i]) * 0x100000001B3ull;
    n_ += N;
  }
  std::uint64_t Value() const { return h_ ^ n_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ull;
  std::uint64_t n_ = 0;
};

inline std::uint64_t KvBenchSumOf(const void* Data, std::size_t N) {
  TKvBenchSum s;
  s.Add(Data, N);
  return s.Value();
}

// The checksum of a file's bytes (0 when it cannot be read).
inline std::uint64_t KvBenchFileSum(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  TKvBenchSum s;
  std::vector<std::uint8_t> buf(1 << 20);
  for (;;) {
    std::size_t got = 0;
    while (got < buf.size()) {
      const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    s.Add(buf.data(), got);
    if (got < buf.size()) break;
  }
  ::close(fd);
  return s.Value();
}

inline bool& KvBenchCheckFailed() {
  static bool failed = false;
  return failed;
}

// Fails State (and the program) with Why.
inline void KvBenchFail(benchmark::State& State, const std::string& Job, const std::string& Why) {
  std::fprintf(stderr, "%s: %s\n", Job.c_str(), Why.c_str());
  State.SkipWithError((Job + ": " + Why).c_str());
  KvBenchCheckFailed() = true;
}

// Records Sum as Job's output, or checks it against the first one recorded; false (and the
// benchmark failed) when it differs.
inline bool KvBenchCheckSum(benchmark::State& State, const std::string& Job, std::uint64_t Sum) {
  static std::map<std::string, std::uint64_t> first;
  const auto [it, fresh] = first.emplace(Job, Sum);
  if (fresh || it->second == Sum) return true;
  KvBenchFail(State, Job, "the output differs from the first (one-core) run");
  return false;
}

// Fails State (and the program) unless Ok, a property Job's output must have; returns Ok.
inline bool KvBenchExpect(benchmark::State& State, const std::string& Job, bool Ok, const std::string& Why) {
  if (!Ok) KvBenchFail(State, Job, Why);
  return Ok;
}

inline int KvBenchExitStatus() { return KvBenchCheckFailed() ? 1 : 0; }

// BENCHMARK_MAIN whose exit status tells a failed check.
#define KV_BENCHMARK_MAIN()                                           \
  int main(int argc, char** argv) {                                   \
    benchmark::Initialize(&argc, argv);                               \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    benchmark::RunSpecifiedBenchmarks();                              \
    benchmark::Shutdown();                                            \
    return KvBenchExitStatus();                                       \
  }
