// A descriptor table that runs out, for tests: every call by which the test process opens a
// file (open, open64, openat, openat64, creat, creat64, fopen, fopen64 of its own code, the C++
// library's, Qt's, and that of the libraries it loads, which find these definitions first)
// and every close and fclose passes through here. While a limit is set, the files whose path,
// as the caller names it, contains PathPart share Left descriptors: an open of such a file takes
// one until it is closed, and an open past them fails with EMFILE, as when the table is full.
// Other files, pipes, sockets and the sanitizers' own descriptors are had as usual, so a test
// never starves the runtime it runs on (setrlimit(RLIMIT_NOFILE) would). Linking this library
// is what turns the interception on; with no limit set it only forwards.
#pragma once
#include <string>

void KvLimitDescriptors(const std::string& PathPart, int Left);
void KvClearDescriptorLimit();
// Opens refused since the limit was set: a test shows its limit was met.
int KvRefusedOpenCount();

// Clears the limit at the end of a scope.
struct KvDescriptorLimitScope {
  KvDescriptorLimitScope(const std::string& PathPart, int Left) { KvLimitDescriptors(PathPart, Left); }
  ~KvDescriptorLimitScope() { KvClearDescriptorLimit(); }
  KvDescriptorLimitScope(const KvDescriptorLimitScope&) = delete;
  KvDescriptorLimitScope& operator=(const KvDescriptorLimitScope&) = delete;
};
