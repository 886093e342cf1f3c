#include "Mpg123Faults.h"

#include <dlfcn.h>
#include <mpg123.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Per thread: the function that fails, calls left before the fault (0: none set), the code it
// gives, the handle of the last failed call, and how many failed since the fault was set.
thread_local KvMpg123Call tCall = KvMpg123Call::DecodeFrame;
thread_local int tUntilFault = 0;
thread_local bool tFailing = false;
thread_local int tCode = MPG123_OK;
thread_local mpg123_handle* tFailedOn = nullptr;
thread_local int tFailed = 0;

// libmpg123's own definition: it is loaded by the codec library that calls it, outside this
// program's search list, so it is looked up in the library itself.
void* Libmpg123Entry(const char* name) {
  void* lib = dlopen("libmpg123.so.0", RTLD_NOW | RTLD_NOLOAD);
  void* f = lib != nullptr ? dlsym(lib, name) : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "Mpg123Faults: no %s in a loaded libmpg123\n", name);
    std::abort();
  }
  dlclose(lib);  // the codec library keeps it loaded
  return f;
}

bool Fails(KvMpg123Call call, mpg123_handle* mh) {
  if (call != tCall) return false;
  if (tUntilFault > 0 && --tUntilFault == 0) tFailing = true;
  if (!tFailing) return false;
  ++tFailed;
  tFailedOn = mh;
  return true;
}

}  // namespace

void KvFailMpg123From(KvMpg123Call call, int N, int Code) {
  tCall = call;
  tUntilFault = N > 0 ? N : 1;
  tFailing = false;
  tCode = Code;
  tFailedOn = nullptr;
  tFailed = 0;
}

void KvClearMpg123Faults() {
  tUntilFault = 0;
  tFailing = false;
  tFailedOn = nullptr;
}

int KvFailedMpg123Count() { return tFailed; }

extern "C" int mpg123_decode_frame(mpg123_handle* mh, off_t* num, unsigned char** audio, size_t* bytes) {
  using Fn = int (*)(mpg123_handle*, off_t*, unsigned char**, size_t*);
  static const auto real = reinterpret_cast<Fn>(Libmpg123Entry("mpg123_decode_frame"));
  if (!Fails(KvMpg123Call::DecodeFrame, mh)) return real(mh, num, audio, bytes);
  if (audio != nullptr) *audio = nullptr;
  if (bytes != nullptr) *bytes = 0;
  return MPG123_ERR;
}

extern "C" int mpg123_framebyframe_next(mpg123_handle* mh) {
  using Fn = int (*)(mpg123_handle*);
  static const auto real = reinterpret_cast<Fn>(Libmpg123Entry("mpg123_framebyframe_next"));
  return Fails(KvMpg123Call::ParseFrame, mh) ? MPG123_ERR : real(mh);
}

extern "C" int mpg123_errcode(mpg123_handle* mh) {
  using Fn = int (*)(mpg123_handle*);
  static const auto real = reinterpret_cast<Fn>(Libmpg123Entry("mpg123_errcode"));
  if (tFailing && mh != nullptr && mh == tFailedOn) return tCode;
  return real(mh);
}
