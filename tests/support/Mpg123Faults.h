// libmpg123 failing, for tests: the decoder library's calls of mpg123_decode_frame (a frame's
// decoding) and mpg123_framebyframe_next (the scan's parsing) pass through here, as the test
// program exports these definitions and the codec libraries it loads find them first. Memory
// libmpg123 runs out of never reaches operator new (it allocates with malloc): this replaces the
// result it would give then. Once a fault is set on a thread, that thread's calls of the chosen
// function fail from the Nth on: they return MPG123_ERR without touching the handle, and
// mpg123_errcode on the handle gives the fault's code, until cleared. Linking this library is
// what turns the interception on; with no fault set it only forwards.
#pragma once

enum class KvMpg123Call { DecodeFrame, ParseFrame };

// The Nth call of `call` on the calling thread from now (1: the next one) and every one after it
// fail with Code (an mpg123_errors value), until cleared.
void KvFailMpg123From(KvMpg123Call call, int N, int Code);
void KvClearMpg123Faults();
// Calls failed on the calling thread since its fault was set: a test shows its fault was met.
int KvFailedMpg123Count();

// Clears the calling thread's fault at the end of a scope.
struct KvMpg123FaultScope {
  KvMpg123FaultScope(KvMpg123Call call, int N, int Code) { KvFailMpg123From(call, N, Code); }
  ~KvMpg123FaultScope() { KvClearMpg123Faults(); }
  KvMpg123FaultScope(const KvMpg123FaultScope&) = delete;
  KvMpg123FaultScope& operator=(const KvMpg123FaultScope&) = delete;
};
