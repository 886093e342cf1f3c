/*
 * Loads the decoder and encoder shared libraries, binds their entry points by symbol name, and
 * wraps the call sequences the tests use. Those sequences are an encode whose answers travel in an
 * environment variable, and a decode to a WAV file that is read back as 16-bit samples; a few
 * signal measures over interleaved samples complete the set. Decoder() and Encoder() keep their
 * tables in function-local statics, so loading and binding run on the first call only. A failure
 * there is reported once through gtest and leaves null pointers in the table.
 */
#include "CodecLibs.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Mp3Corpus.h"
#include "WavBuilder.h"

namespace codectest {

std::string LibraryPath(const std::string& file) {
  // ctest names the build tree; run by hand, the tree this test was built in.
  const char* bin = std::getenv("KV_BINARY_DIR");
  // KV_BINARY_DIR takes precedence; without it the compile-time KV_CODEC_BUILD_DIR is used.
  return std::string(bin != nullptr ? bin : KV_CODEC_BUILD_DIR) + "/Veltrix/Kelvara2/" + file;
}

namespace {
void* Open(const std::string& file) {
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails this dlopen rather
  // than a later call; RTLD_NODELETE keeps the library mapped even if it is closed.
  void* h = dlopen(LibraryPath(file).c_str(), RTLD_NOW | RTLD_NODELETE);
  if (h == nullptr) ADD_FAILURE() << "dlopen " << file << ": " << dlerror();
  return h;
}
template <typename T>
void Bind(void* h, T& fn, const char* name) {
  // With a null handle every entry point stays null, and each one adds its own failure.
  fn = h != nullptr ? reinterpret_cast<T>(dlsym(h, name)) : nullptr;
  if (fn == nullptr) ADD_FAILURE() << "missing entry point " << name;
}
}  // namespace

const DecoderLib& Decoder() {
  // The lambda runs once, when the static is first initialised.
  static DecoderLib lib = [] {
    DecoderLib d;
    d.handle = Open("Hordel2.so");
    Bind(d.handle, d.GetDecVer, "efGetDecVer");
    Bind(d.handle, d.InitDecoder, "efInitDecoder");
    Bind(d.handle, d.Dispose, "efDispose_pDecGfp");
    Bind(d.handle, d.InitDecoder2, "efInitDecoder2");
    Bind(d.handle, d.InitOutFile2, "efInitOutFile2");
    Bind(d.handle, d.Decoder, "efDecoder");
    Bind(d.handle, d.PlayChunk, "efDecodePlayChunk");
    Bind(d.handle, d.RewindPlay, "efRewindPlay");
    Bind(d.handle, d.Seek, "efDecodeSeek");
    return d;
  }();
  return lib;
}

const EncoderLib& Encoder() {
  static EncoderLib lib = [] {
    EncoderLib e;
    e.handle = Open("Hormat2.so");
    Bind(e.handle, e.GetEncVer, "efGetEncVer");
    Bind(e.handle, e.DoEnc, "efDoEnc");
    return e;
  }();
  return lib;
}

TCodecName Name(const std::string& s) {
  TCodecName n;
  SetCodecName(n, s);
  return n;
}

std::int32_t RunEncoder(std::int32_t mode, const std::string& src, const std::string& dst,
                        const std::string& answers) {
  // The answers reach the encoder only through the environment; the 1 overwrites any earlier
  // value, and the variable is removed once DoEnc returns.
  setenv("HORMAT2_TEST_ANSWERS", answers.c_str(), 1);
  const TCodecName s = Name(src), d = Name(dst);
  const std::int32_t r = Encoder().DoEnc(mode, &s, &d);
  unsetenv("HORMAT2_TEST_ANSWERS");
  return r;
}

std::int32_t EncodeWav(const std::string& wav, const std::string& mp3, const std::string& settings) {
  // Empty settings become the single answer "action=encode".
  return RunEncoder(2, wav, mp3, settings.empty() ? "action=encode" : settings);
}

DecodedWav DecodeMp3(const std::string& mp3, const std::string& wav) {
  const DecoderLib& lib = Decoder();
  DecodedWav out;
  TDecGfp* rec = nullptr;
  // The codes -101 to -104 belong to this helper and mark which step failed before efDecoder's own
  // result was available.
  if (lib.InitDecoder(&rec) != 0 || rec == nullptr) {
    out.rc = -101;
    return out;
  }
  const TCodecName in = Name(mp3), dummy = Name("99.99"), o = Name(wav);
  if (lib.InitDecoder2(&in, &dummy) != 0) {
    out.rc = -102;
  } else if (lib.InitOutFile2(&o) <= 0) {
    out.rc = -103;
  } else {
    out.rc = lib.Decoder(0);
  }
  // Dispose runs on every path after a successful init, before the output is read back.
  lib.Dispose();
  if (out.rc != kDecodeOk) return out;
  const kvtest::ParsedWav p = kvtest::ReadWavForTest(kvtest::ReadFile(wav));
  // Only format tag 1 (PCM) at 16 bits is accepted, so the narrowing to int16 below keeps every
  // value.
  if (!p.ok || p.formatTag != 1 || p.bits != 16) {
    ADD_FAILURE() << "decoded file is not a 16-bit PCM wave file: " << p.error;
    out.rc = -104;
    return out;
  }
  out.channels = p.channels;
  out.rate = static_cast<int>(p.sampleRate);
  for (std::int32_t v : p.Samples()) out.samples.push_back(static_cast<std::int16_t>(v));
  return out;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  // Only the shorter run's length is used; an empty or constant run leaves saa or sbb at 0 and
  // yields 0.0.
  const std::size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

std::vector<double> Channel(const std::vector<std::int16_t>& s, int channels, int c) {
  std::vector<double> out;
  // Starts at index c and steps by the channel count: with 2 channels and c = 1 it takes indices
  // 1, 3, 5 and so on.
  for (std::size_t i = static_cast<std::size_t>(c); i < s.size(); i += static_cast<std::size_t>(channels))
    out.push_back(s[i]);
  return out;
}

std::vector<double> Channel(const std::vector<std::int32_t>& s, int channels, int c) {
  std::vector<double> out;
  for (std::size_t i = static_cast<std::size_t>(c); i < s.size(); i += static_cast<std::size_t>(channels))
    out.push_back(s[i]);
  return out;
}

double Rms(const std::vector<double>& v, std::size_t from, std::size_t to) {
  // The end is clamped to the vector's size; when from is at or past the clamped end, the loop is
  // skipped and 0.0 is returned.
  to = std::min(to, v.size());
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += v[i] * v[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

int RunProgram(const std::vector<std::string>& argv) { return kvtest::RunQuiet(argv); }

}  // namespace codectest
