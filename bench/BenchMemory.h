// The process's memory as the kernel counts it, for the benchmarks that report it: resident
// now (VmRSS) and at its peak (VmHWM, which clear_refs resets).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it is not there.
inline std::int64_t KvBenchStatusBytes(const char* Key) {
  std::ifstream in("/proc/self/status");
  const std::string prefix = std::string(Key) + ":";
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
  return 0;
}
inline std::int64_t KvBenchResidentBytes() { return KvBenchStatusBytes("VmRSS"); }
inline std::int64_t KvBenchPeakBytes() { return KvBenchStatusBytes("VmHWM"); }
// Makes the peak the resident figure of now.
inline void KvBenchResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
