// The codec libraries on a 10-minute 44.1 kHz stereo file, loaded with dlopen as the programs
// load them: whole-file decoding of a constant- and a variable-rate file, the player's chunk
// decoding with and without the equalizer, and encoding through the encoder's window. Beside them
// the codecs' own command-line programs on the same files, so the libraries' overhead shows. Run
// by hand from the build tree. Ours are checked: what they decode holds the source's length
// in frames (encoding too, decoded again), the player's chunks are the whole decode, and each
// output's checksum is nonzero and the same in every run.
#include "CodecBench.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "BenchWav.h"
#include "CodecContract.h"

extern char** environ;

namespace codecbench {

std::string g_dir;
Libs g_libs;

}  // namespace codecbench

using namespace codecbench;

namespace {

std::string g_wav, g_mp3, g_vbr;
std::uint32_t g_frames = 0;      // of the source
std::uint64_t g_cbrDecoded = 0;  // the checksum of the constant-rate file decoded whole

// arg 0: the constant-rate file, 1: the variable-rate one.
const std::string& Mp3For(const benchmark::State& state) { return state.range(0) == 0 ? g_mp3 : g_vbr; }

void* Sym(void* h, const char* name) {
  void* p = h != nullptr ? dlsym(h, name) : nullptr;
  if (p == nullptr) {
    std::fprintf(stderr, "missing %s\n", name);
    std::exit(1);
  }
  return p;
}

void LoadLibs() {
  const std::string dir = std::string(KV_CODEC_BUILD_DIR) + "/Veltrix/Kelvara2/";
  void* dec = dlopen((dir + "Hordel2.so").c_str(), RTLD_NOW | RTLD_NODELETE);
  void* enc = dlopen((dir + "Hormat2.so").c_str(), RTLD_NOW | RTLD_NODELETE);
  g_libs.InitDecoder = reinterpret_cast<TefInitDecoder>(Sym(dec, "efInitDecoder"));
  g_libs.Dispose = reinterpret_cast<TefDispose_pDecGfp>(Sym(dec, "efDispose_pDecGfp"));
  g_libs.InitDecoder2 = reinterpret_cast<TefInitDecoder2>(Sym(dec, "efInitDecoder2"));
  g_libs.InitOutFile2 = reinterpret_cast<TefInitOutFile2>(Sym(dec, "efInitOutFile2"));
  g_libs.Decoder = reinterpret_cast<TefDecoder>(Sym(dec, "efDecoder"));
  g_libs.PlayChunk = reinterpret_cast<TefDecodePlayChunk>(Sym(dec, "efDecodePlayChunk"));
  g_libs.Rewind = reinterpret_cast<TefRewindPlay>(Sym(dec, "efRewindPlay"));
  g_libs.Seek = reinterpret_cast<TefDecodeSeek>(Sym(dec, "efDecodeSeek"));
  g_libs.DoEnc = reinterpret_cast<TefDoEnc>(Sym(enc, "efDoEnc"));
}

void PutLe(std::FILE* f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

namespace codecbench {

// Something music-like: a few drifting tones over soft noise.
void WriteMusicWav(const std::string& path, std::uint32_t rate, std::uint32_t seconds) {
  const std::uint32_t frames = rate * seconds, data = frames * 4;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite("RIFF", 1, 4, f);
  PutLe(f, 36 + data, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLe(f, 16, 4);
  PutLe(f, 1, 2);
  PutLe(f, 2, 2);
  PutLe(f, rate, 4);
  PutLe(f, rate * 4, 4);
  PutLe(f, 4, 2);
  PutLe(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  PutLe(f, data, 4);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<std::int16_t> buf;
  buf.reserve(rate * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double base = 0.2 * std::sin(2 * M_PI * (220 + 20 * std::sin(t * 0.5)) * t) +
                        0.1 * std::sin(2 * M_PI * 1760 * t) * std::sin(t * 3);
    buf.push_back(static_cast<std::int16_t>(32767 * (base + noise(rng))));
    buf.push_back(
        static_cast<std::int16_t>(32767 * (0.8 * base + 0.1 * std::sin(2 * M_PI * 330 * t) + noise(rng))));
    if (buf.size() == buf.capacity()) {
      std::fwrite(buf.data(), 2, buf.size(), f);
      buf.clear();
    }
  }
  std::fwrite(buf.data(), 2, buf.size(), f);
  std::fclose(f);
}

TCodecName Name(const std::string& s) {
  TCodecName n;
  SetCodecName(n, s);
  return n;
}

int Run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace codecbench

namespace {

// Decodes Mp3 whole into Wav through the library; true when it says the stream is done.
bool DecodeWhole(const std::string& Mp3, const std::string& Wav) {
  const TCodecName in = Name(Mp3), dummy = Name("99.99"), out = Name(Wav);
  TDecGfp* rec = nullptr;
  g_libs.InitDecoder(&rec);
  const bool ok = g_libs.InitDecoder2(&in, &dummy) == 0 && g_libs.InitOutFile2(&out) > 0 &&
                  g_libs.Decoder(0) == kDecodeOk;
  g_libs.Dispose();
  return ok;
}

// Checks a decoded WAV: 16-bit stereo of the source's length (give or take the codec's delay
// and padding, under four frames of 1,152 samples) and not silent; returns the
// checksum of its frames (0 when it fails).
std::uint64_t CheckDecoded(benchmark::State& state, const std::string& Job, const std::string& Wav) {
  int channels = 0, bits = 0;
  const std::vector<std::uint8_t> pcm = KvBenchWavData(Wav, &channels, &bits);
  const std::int64_t frames = static_cast<std::int64_t>(pcm.size() / 4);
  const std::uint64_t sum = KvBenchSumOf(pcm.data(), pcm.size());
  const bool ok = channels == 2 && bits == 16 && std::llabs(frames - std::int64_t{g_frames}) < 4 * 1152 &&
                  std::count(pcm.begin(), pcm.end(), 0) < static_cast<std::ptrdiff_t>(pcm.size() / 2);
  if (!KvBenchExpect(state, Job, ok,
                     "decoded " + std::to_string(frames) + " frames of " + std::to_string(channels) +
                         " channels, " + std::to_string(bits) + " bits, of a source of " +
                         std::to_string(g_frames)))
    return 0;
  return KvBenchCheckSum(state, Job, sum) ? sum : 0;
}

void BM_EncodeThroughHormat2(benchmark::State& state) {
  const TCodecName src = Name(g_wav), dst = Name(g_dir + "/enc.mp3");
  for (auto _ : state)
    if (g_libs.DoEnc(2, &src, &dst) != kEncDone) state.SkipWithError("encoding failed");
  // The MP3 made is the same in every run and decodes to the source's length.
  const std::uint64_t mp3 = KvBenchFileSum(g_dir + "/enc.mp3");
  if (KvBenchExpect(state, "encode", mp3 != 0 && KvBenchCheckSum(state, "encode", mp3), "no MP3 made") &&
      KvBenchExpect(state, "encode", DecodeWhole(g_dir + "/enc.mp3", g_dir + "/enc.wav"),
                    "the MP3 made does not decode"))
    CheckDecoded(state, "encode, decoded again", g_dir + "/enc.wav");
}
BENCHMARK(BM_EncodeThroughHormat2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EncodeLameCommandLine(benchmark::State& state) {
  for (auto _ : state)
    if (Run({"lame", "--quiet", "-b", "128", "-q", "3", g_wav, g_dir + "/cli.mp3"}) != 0)
      state.SkipWithError("lame failed");
}
BENCHMARK(BM_EncodeLameCommandLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DecodeThroughHordel2(benchmark::State& state) {
  const TCodecName in = Name(Mp3For(state)), dummy = Name("99.99"), out = Name(g_dir + "/dec.wav");
  for (auto _ : state) {
    TDecGfp* rec = nullptr;
    g_libs.InitDecoder(&rec);
    if (g_libs.InitDecoder2(&in, &dummy) != 0 || g_libs.InitOutFile2(&out) <= 0 ||
        g_libs.Decoder(0) != kDecodeOk)
      state.SkipWithError("decoding failed");
    g_libs.Dispose();
  }
  const std::uint64_t sum = CheckDecoded(
      state, state.range(0) == 0 ? "decode, constant rate" : "decode, variable rate", g_dir + "/dec.wav");
  if (state.range(0) == 0) g_cbrDecoded = sum;
}
BENCHMARK(BM_DecodeThroughHordel2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeMpg123CommandLine(benchmark::State& state) {
  for (auto _ : state)
    if (Run({"mpg123", "-q", "-w", g_dir + "/cli.wav", Mp3For(state)}) != 0)
      state.SkipWithError("mpg123 failed");
}
BENCHMARK(BM_DecodeMpg123CommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The player's loop: chunks of 13,824 bytes until the end; arg 1 with the equalizer on.
void BM_PlayChunks(benchmark::State& state) {
  const TCodecName in = Name(g_mp3), dummy = Name("99.99");
  TDecGfp* rec = nullptr;
  g_libs.InitDecoder(&rec);
  if (g_libs.InitDecoder2(&in, &dummy) != 0) state.SkipWithError("open failed");
  std::vector<char> buf(18432);
  struct {
    char* data;
    std::uint32_t len;
  } hdr{buf.data(), 18432};
  const float gains[kEqGainCount] = {1.4f, 0.7f, 1.2f, 0.9f, 1.1f, 1.3f, 0.8f, 1.584f, 1.584f};
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  const auto eq = static_cast<std::uint8_t>(state.range(0));
  std::int64_t bytes = 0;  // of the last run
  for (auto _ : state) {
    g_libs.Rewind();
    std::int64_t n = 0;
    for (std::int32_t k; (k = g_libs.PlayChunk(&hdr, 18432 - 4608, &a, &b, gains, eq, &l, &r)) > 0;) n += k;
    bytes = n;
  }
  // Once more outside the clock, every chunk summed: as many bytes as the timed runs had,
  // without the equalizer the whole file's decode, with it different sound of the same length.
  g_libs.Rewind();
  TKvBenchSum sum;
  std::int64_t again = 0;
  for (std::int32_t k; (k = g_libs.PlayChunk(&hdr, 18432 - 4608, &a, &b, gains, eq, &l, &r)) > 0; again += k)
    sum.Add(hdr.data, static_cast<std::size_t>(k));
  g_libs.Dispose();
  const std::string job = eq != 0 ? "play chunks, equalizer on" : "play chunks";
  if (KvBenchExpect(state, job, again == bytes && std::llabs(bytes / 4 - std::int64_t{g_frames}) < 4 * 1152,
                    "played " + std::to_string(bytes) + " bytes, then " + std::to_string(again)) &&
      KvBenchCheckSum(state, job, sum.Value()) && g_cbrDecoded != 0)
    KvBenchExpect(
        state, job, (sum.Value() == g_cbrDecoded) == (eq == 0),
        eq != 0 ? "the equalizer changed nothing" : "the chunks differ from the whole file's decode");
}
BENCHMARK(BM_PlayChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_codec.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  g_dir = pattern;
  g_wav = g_dir + "/ten-minutes.wav";
  g_mp3 = g_dir + "/ten-minutes.mp3";
  LoadLibs();
  g_frames = 44100 * KvBenchSeconds(600);
  WriteMusicWav(g_wav, 44100, KvBenchSeconds(600));
  g_vbr = g_dir + "/ten-minutes-vbr.mp3";
  if (Run({"lame", "--quiet", "-b", "128", g_wav, g_mp3}) != 0) return 1;
  if (Run({"lame", "--quiet", "-V", "4", g_wav, g_vbr}) != 0) return 1;
  if (!MakeLongFiles()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveLongFiles();
  for (const char* f : {"/ten-minutes.wav", "/ten-minutes.mp3", "/ten-minutes-vbr.mp3", "/enc.mp3",
                        "/enc.wav", "/cli.mp3", "/dec.wav", "/cli.wav"})
    unlink((g_dir + f).c_str());
  rmdir(g_dir.c_str());
  return KvBenchExitStatus();
}
