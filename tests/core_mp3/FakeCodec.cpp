// Stand-ins for the codec libraries that break their contract in one way each, built as small
// shared libraries for the start-up check and the decode failure paths. One source, chosen by
// FAKE_* definitions.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CodecContract.h"

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

[[maybe_unused]] void FakeWords(const std::uint32_t (&w)[4], std::uint32_t* a, std::uint32_t* b,
                                std::uint32_t* c, std::uint32_t* d) {
  *a = w[0];
  *b = w[1];
  *c = w[2];
  *d = w[3];
}

}  // namespace

#if defined(FAKE_DEC_WRONG_WORDS)
FAKE_API std::int32_t efGetDecVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  FakeWords(kDecIdWords, a, b, c, d);
  *c ^= 1u;
  return kDecVersion;
}
#elif defined(FAKE_DEC_LOW_VERSION)
FAKE_API std::int32_t efGetDecVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  FakeWords(kDecIdWords, a, b, c, d);
  return kDecMinVersion - 1;
}
#elif defined(FAKE_ENC_WRONG_VERSION)
FAKE_API std::int32_t efGetEncVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  FakeWords(kEncIdWords, a, b, c, d);
  return kEncVersion + 1;
}
#elif defined(FAKE_ENC_WRONG_WORDS)
// The decoder's words from the encoder: a library swapped for the other.
FAKE_API std::int32_t efGetEncVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  FakeWords(kDecIdWords, a, b, c, d);
  return kEncVersion;
}
#elif defined(FAKE_NO_ENTRY)
// Neither identity entry point.
FAKE_API std::int32_t efSomethingElse() { return 0; }
#elif defined(FAKE_DEC_FAILS) || defined(FAKE_DEC_READ_FAILS)
// Passes the check and sets up, then stops part way, leaving some bytes in the output: a damaged
// stream, or (DEC_READ_FAILS) an MP3 file the disk failed to read after its open.
namespace {
TDecGfp gFakeRec{};
std::string gFakeOut;
}  // namespace
FAKE_API std::int32_t efGetDecVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  FakeWords(kDecIdWords, a, b, c, d);
  return kDecVersion;
}
FAKE_API std::int32_t efInitDecoder(TDecGfp** rec) {
  *rec = &gFakeRec;
  return 0;
}
FAKE_API std::int32_t efDispose_pDecGfp() { return 0; }
FAKE_API std::int32_t efInitDecoder2(const TCodecName* in, const TCodecName*) {
  std::string s;
  return GetCodecName(in, s) ? 0 : 1;
}
FAKE_API std::int32_t efInitOutFile2(const TCodecName* out) { return GetCodecName(out, gFakeOut) ? 1 : 0; }
FAKE_API std::int32_t efDecoder(std::int32_t) {
  const int fd = ::open(gFakeOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const char part[] = "RIFF\x24\x10\x00\x00WAVEfmt ";
    (void)!::write(fd, part, sizeof part - 1);
    ::close(fd);
  }
#if defined(FAKE_DEC_READ_FAILS)
  errno = EIO;
  return kDecodeReadError;
#else
  return kDecodeStreamError;
#endif
}
#elif defined(FAKE_DEC_NO_OUTFILE)
// Passes the check but lacks the fourth entry point the decode looks up.
FAKE_API std::int32_t efGetDecVer(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  FakeWords(kDecIdWords, a, b, c, d);
  return kDecVersion;
}
FAKE_API std::int32_t efInitDecoder(TDecGfp**) { return 0; }
FAKE_API std::int32_t efDispose_pDecGfp() { return 0; }
FAKE_API std::int32_t efInitDecoder2(const TCodecName*, const TCodecName*) { return 0; }
FAKE_API std::int32_t efDecoder(std::int32_t) { return 0; }
#else
#error "choose a fake"
#endif
