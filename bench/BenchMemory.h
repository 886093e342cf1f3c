// The process's memory as the kernel counts it, for the benchmarks that report it: resident
// now (VmRSS) and at its peak (VmHWM, which clear_refs resets); and its processor time.
#pragma once
#include <sys/resource.h>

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

// Processor seconds (user and system) of Who: RUSAGE_SELF (every thread of this process) or
// RUSAGE_CHILDREN (the finished child processes, a peer's own time on a loaded machine).
inline double KvBenchCpuSeconds(int Who) {
  rusage u{};
  getrusage(Who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}
