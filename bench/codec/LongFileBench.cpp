// Open and seek on long MP3 files through the decoder library, as the player asks for them: a
// plain hour at 44.1 kHz; hours joined at two rates, 2 minutes at 22.05 kHz as a head or as a tail
// of 58 minutes at 44.1 kHz, which play at 44.1 kHz; an hour of 32 kbit/s mono speech at 22.05 kHz,
// whose bit reservoir reaches many frames back; 34 minutes whose mode changes twice (16 minutes of
// stereo, 16 of mono, 2 of stereo). A minute's encoding (without an info frame) repeated makes
// each file. Checked: the length each open states is the frames' own count, every seek lands
// where it was asked, and the chunk after it is what a decode from the start gives there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "CodecBench.h"

namespace codecbench {

namespace {

struct LongFile {
  const char* job;
  int rate;
  std::vector<double> at;   // where seeks go besides the spread: shares of the file
  std::string path;
  std::int64_t frames = 0;  // sample frames at the file's rate
};
LongFile g_long[5] = {{"plain hour", 44100, {}, "", 0},
                      {"hour with a 22.05 kHz head", 44100, {}, "", 0},
                      {"hour with a 22.05 kHz tail", 44100, {}, "", 0},
                      {"hour of 32 kbit/s mono", 22050, {}, "", 0},
                      // The first second of the last stereo part.
                      {"34 minutes: stereo, mono, stereo", 44100, {32.0 / 34, 32.004 / 34, 32.012 / 34, 32.02 / 34}, "", 0}};
std::vector<std::string> g_made;  // files to remove

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample frames of a stream of layer III frames without an info frame: its frames' samples.
std::int64_t FramesOf(const std::vector<char>& b) {
  static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[] = {44100, 48000, 32000};
  std::int64_t samples = 0;
  std::size_t pos = 0;
  while (pos + 4 <= b.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + pos);
    if (p[0] != 0xFF || (p[1] & 0xE6) != 0xE2) break;
    const bool mpeg1 = (p[1] & 0x18) == 0x18;
    const int kbps = (mpeg1 ? kMpeg1 : kMpeg2)[p[2] >> 4], rate = kRates[(p[2] >> 2) & 3] >> (mpeg1 ? 0 : 1);
    if (kbps == 0) break;
    samples += mpeg1 ? 1152 : 576;
    pos += static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + ((p[2] >> 1) & 1));
  }
  return samples;
}

// lame's encoding of a stretch of the music-like source at rate, without an info frame, in stereo
// or (mono) as one channel.
std::string Segment(std::uint32_t rate, const char* kbps, bool mono = false) {
  const std::string name = g_dir + "/seg" + std::to_string(rate) + (mono ? "m" : "s") + kbps;
  const std::string wav = name + ".wav", mp3 = name + ".mp3";
  WriteMusicWav(wav, rate, KvBenchSeconds(60));
  g_made.insert(g_made.end(), {wav, mp3});
  std::vector<std::string> argv = {"lame", "--quiet", "-b", kbps, "-t", "--resample",
                                   std::to_string(rate / 1000.0)};
  if (mono) argv.insert(argv.end(), {"-m", "m"});
  argv.insert(argv.end(), {wav, mp3});
  return Run(argv) == 0 ? mp3 : "";
}

// A segment repeated, and how many samples at 44.1 kHz each of its own makes.
struct Repeat {
  std::string mp3;
  int times;
  int upsampled;
};

bool Join(LongFile& f, const std::string& name, const std::vector<Repeat>& runs) {
  f.path = g_dir + "/" + name + ".mp3";
  g_made.push_back(f.path);
  std::ofstream out(f.path, std::ios::binary);
  for (const Repeat& run : runs) {
    const std::vector<char> b = ReadAll(run.mp3);
    for (int i = 0; i < run.times; ++i) out.write(b.data(), static_cast<std::streamsize>(b.size()));
    f.frames += FramesOf(b) * run.upsampled * run.times;
  }
  return static_cast<bool>(out);
}

std::int32_t Chunk(std::vector<char>& buf) {
  struct {
    char* data;
    std::uint32_t len;
  } hdr{buf.data(), static_cast<std::uint32_t>(buf.size())};
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  return g_libs.PlayChunk(&hdr, 18432 - 4608, &a, &b, nullptr, 0, &l, &r);
}

// The bytes of a sample frame of the opened file, 0 when it did not open.
std::int64_t Open(const LongFile& f) {
  const TCodecName in = Name(f.path), dummy = Name("99.99");
  TDecGfp* rec = nullptr;
  if (g_libs.InitDecoder(&rec) != 0 || g_libs.InitDecoder2(&in, &dummy) != 0) return 0;
  return 2 * rec->Channels;
}

void BM_OpenLongFile(benchmark::State& state) {
  const LongFile& f = g_long[state.range(0)];
  const TCodecName in = Name(f.path), dummy = Name("99.99");
  std::int64_t total = -1, rate = -1;
  for (auto _ : state) {
    TDecGfp* rec = nullptr;
    g_libs.InitDecoder(&rec);
    if (g_libs.InitDecoder2(&in, &dummy) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    total = rec->TotalFrames;
    rate = rec->SampleRate;
    g_libs.Dispose();
  }
  KvBenchExpect(state, std::string("open, ") + f.job, total == f.frames && rate == f.rate,
                "stated " + std::to_string(total) + " frames at " + std::to_string(rate) +
                    " Hz, the frames hold " + std::to_string(f.frames) + " at " + std::to_string(f.rate));
}
BENCHMARK(BM_OpenLongFile)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One seek and the chunk after it per iteration, the targets spread over the file and into its
// short parts; the slowest one as a counter. A seek's argument and result count 16-bit stereo
// bytes whatever the file's channels.
void BM_SeekLongFile(benchmark::State& state) {
  const LongFile& f = g_long[state.range(0)];
  const std::string job = std::string("seek, ") + f.job;
  std::vector<std::uint32_t> targets;
  for (int k = 0; k < 20; ++k)
    targets.push_back(static_cast<std::uint32_t>(f.frames * (2 * k + 1) / 40 + 7 * k));
  std::vector<double> shares = {0.004, 0.02, 0.975, 0.99, 0.999};
  shares.insert(shares.end(), f.at.begin(), f.at.end());
  for (const double at : shares) targets.push_back(static_cast<std::uint32_t>(static_cast<double>(f.frames) * at));
  const std::int64_t block = Open(f);
  if (block == 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<char> buf(18432);
  std::size_t i = 0;
  double worst = 0;
  for (auto _ : state) {
    const std::uint32_t target = targets[i++ % targets.size()];
    const auto started = std::chrono::steady_clock::now();
    std::uint8_t a = 1, b = 1;
    const std::uint32_t at = g_libs.Seek(target * 4, &a, &b);
    const std::int32_t n = Chunk(buf);
    worst = std::max(
        worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (at != target * 4 || n <= 0) {
      state.SkipWithError("a seek did not land where it was asked");
      break;
    }
  }
  state.counters["worst_ms"] = worst;
  // Outside the clock: the first chunk after each seek, against a decode from the start.
  std::vector<std::vector<char>> sought;
  TKvBenchSum sum;
  for (const std::uint32_t target : targets) {
    std::uint8_t a = 1, b = 1;
    g_libs.Seek(target * 4, &a, &b);
    const std::int32_t n = Chunk(buf);
    sought.emplace_back(buf.begin(), buf.begin() + std::max(n, 0));
    sum.Add(sought.back().data(), sought.back().size());
  }
  g_libs.Rewind();
  std::vector<std::vector<char>> plain(targets.size());
  std::int64_t pos = 0;  // bytes decoded so far
  for (std::int32_t n; (n = Chunk(buf)) > 0; pos += n)
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const std::int64_t from = std::int64_t{targets[k]} * block,
                         to = from + static_cast<std::int64_t>(sought[k].size());
      for (std::int64_t j = std::max(from, pos); j < std::min(to, pos + n); ++j)
        plain[k].push_back(buf[static_cast<std::size_t>(j - pos)]);
    }
  g_libs.Dispose();
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < targets.size(); ++k) wrong += sought[k].empty() || sought[k] != plain[k];
  if (KvBenchExpect(state, job, pos / block == f.frames && wrong == 0,
                    std::to_string(wrong) +
                        " seeks gave other samples than a decode from the start, which gave " +
                        std::to_string(pos / block) + " frames of " + std::to_string(f.frames)))
    KvBenchCheckSum(state, job, sum.Value());
}
BENCHMARK(BM_SeekLongFile)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

bool MakeLongFiles() {
  const std::string seg44 = Segment(44100, "128"), seg22 = Segment(22050, "64");
  const std::string speech = Segment(22050, "32", true), mono44 = Segment(44100, "64", true);
  if (seg44.empty() || seg22.empty() || speech.empty() || mono44.empty()) return false;
  return Join(g_long[0], "plain-hour", {{seg44, 60, 1}}) &&
         Join(g_long[1], "head-hour", {{seg22, 2, 2}, {seg44, 58, 1}}) &&
         Join(g_long[2], "tail-hour", {{seg44, 58, 1}, {seg22, 2, 2}}) &&
         Join(g_long[3], "speech-hour", {{speech, 60, 1}}) &&
         Join(g_long[4], "modes", {{seg44, 16, 1}, {mono44, 16, 1}, {seg44, 2, 1}});
}

void RemoveLongFiles() {
  for (const std::string& f : g_made) unlink(f.c_str());
}

}  // namespace codecbench
