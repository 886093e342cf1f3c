// A descriptor table that runs out, for tests. While a limit is set, the files and folders whose
// path, as the caller names it, contains PathPart share Left descriptors: an open of one takes a
// descriptor until it is closed, and an open past them fails with EMFILE, as when the table is
// full. Other files, pipes, sockets and the sanitizers' own descriptors are had as usual, so a
// test never starves the runtime it runs on (setrlimit(RLIMIT_NOFILE) would).
//
// What is counted is what passes through the calls below, made by the test's own code, the C++
// library, Qt or the libraries it loads (they find these definitions first):
// - opens: open, openat, creat, fopen, freopen (each with its 64 form); mkstemp, mkostemp,
//   mkstemps, mkostemps (and their 64 forms), whose template names the folder; opendir.
// - duplicates: dup, dup2, dup3 and fcntl's F_DUPFD and F_DUPFD_CLOEXEC (fcntl64 too). A
//   duplicate of a counted descriptor takes one of those left as well, since the kernel's table
//   holds it as one more, and is refused past them with EMFILE, dup2 and dup3 too (where the
//   kernel would not refuse); over a counted descriptor it only takes that one's place.
// - closes, the C library's own among them: close, fclose, closedir, freopen's close of the
//   stream's old descriptor, dup2 and dup3 over a counted descriptor, close_range, closefrom. A
//   stream or folder made on a counted descriptor (fdopen, fdopendir) holds it until it is closed.
// No other call is seen: among them tmpfile and shm_open, what the C library opens and closes
// inside one call (scandir, nftw, realpath, the name service's files), the fortified entries
// (__open_2 and its kin, called only by code built with _FORTIFY_SOURCE) and raw system calls;
// fcloseall gives nothing back.
// Linking this library is what turns the interception on; with no limit set it only forwards.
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
