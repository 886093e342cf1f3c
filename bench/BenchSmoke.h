// The smoke run of the benchmarks: with KV_BENCH_SMOKE set (and not "0") every benchmark
// takes a small input, so scripts/test can run them all once in seconds and none rots.
// A measuring run leaves it unset.
#pragma once
#include <cstdlib>
#include <cstring>

inline bool KvBenchSmoke() {
  const char* v = std::getenv("KV_BENCH_SMOKE");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// The seconds of audio a benchmark's input holds: `full` when measuring, 2 in a smoke run.
inline unsigned KvBenchSeconds(unsigned full) { return KvBenchSmoke() ? 2u : full; }
