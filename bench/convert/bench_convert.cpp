// The converter and the surround synthesis over a 10-minute 44.1 kHz stereo 16-bit input:
// to 48 kHz EXTENSIBLE, to mono, 16 to 24-bit EXTENSIBLE; the 7.1 synthesis's stages (the
// filter run and the reverb over one channel, normalising, the near/far mix, the interleave
// of eight channels). Beside them the peers, when installed: SoX `rate`, `remix` and
// `reverb` on the same frames read from a wave file (no output file). Each checks its output:
// by checksum (all cores equal to one core), the interleaves against their input's samples.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "CnvrtEngine.h"
#include "SynthFilters.h"
#include "SynthOps.h"

namespace {

const Cardinal kFrames = 44100 * KvBenchSeconds(600);

// A stereo 16-bit wave file image: the 44-byte header and pseudo-random frames.
const std::vector<Byte>& Input() {
  static const std::vector<Byte> in = [] {
    std::vector<Byte> v(44 + static_cast<std::size_t>(kFrames) * 4);
    const auto h = MakePcmHeader(2, 44100, 16);
    std::copy(h.begin(), h.end(), v.begin());
    ApplySizePatch(v.data(), 44, v.size(), 44);
    std::uint32_t s = 1;
    for (std::size_t i = 44; i < v.size(); ++i) {
      s = s * 1664525u + 1013904223u;
      v[i] = static_cast<Byte>(s >> 24);
    }
    return v;
  }();
  return in;
}

void BenchConvert(benchmark::State& bs, Word tag, Word ch, Word bits, DWORD rate, int threads = 0) {
  const auto& in = Input();
  TCnvrtSpec s;
  s.NewFormatTag = tag;
  s.NewNumChannels = ch;
  s.NewBitsSample = s.NewValidBitsPerSample = bits;
  s.NewSampleRate = rate;
  s.NewBlockAlign = static_cast<Word>(ch * bits / 8);
  s.NewAvgBytes = s.NewBlockAlign * rate;
  s.NewChannelMask = tag == kWaveFormatExtensible ? 0x3 : 0;
  s.thNewOutSrcArray = {1, 2};
  s.thgfOrigHdr_HdrSize = 44;
  s.thgfOrigHdr_SampleRate = 44100;
  s.thgfOrigHdr_NumChannels = 2;
  s.thgfOrigHdr_BlockAlign = 4;
  s.thgfOrigHdr_DataSize = kFrames * 4;
  s.thReadType = S16;
  s.thChangeNumChannels = ch != 2;
  s.thChangeBitsSample = bits != 16;
  s.thUseLeft = s.thUseRight = true;
  TWavFileHdr h;
  h.HdrSize = 44;
  h.BlockAlign = 4;
  h.SampleRate = 44100;
  h.DataSize = kFrames * 4;
  std::uint64_t sum = 0;
  for (auto _ : bs) {
    // The output stream as the worker makes and fills it.
    TMemoryStream out;
    TCnvrtMemorySink sink(out);
    const std::size_t hs = WriteCnvrtHeader(s, sink.Resize(CnvrtEstimate(h, rate, s.NewBlockAlign)));
    UInt64 w = 0;
    if (ConvertRun(s, in.data(), in.size(), sink, hs, w, {}, threads) != TCnvrtResult::Ok)
      bs.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out.Memory());
    bs.PauseTiming();
    sum = KvBenchSumOf(out.Memory(), static_cast<std::size_t>(out.Size()));
    bs.ResumeTiming();
  }
  KvBenchCheckSum(bs,
                  "convert to " + std::to_string(ch) + " channels, " + std::to_string(bits) + " bits, " +
                      std::to_string(rate) + " Hz, format " + std::to_string(tag),
                  sum);
}
void BM_ConvertTo48kExtensible(benchmark::State& bs) {
  BenchConvert(bs, kWaveFormatExtensible, 2, 16, 48000);
}
// Argument: the cores (0: all of them, 1: the frame-by-frame loop).
void BM_ConvertToMono(benchmark::State& bs) {
  BenchConvert(bs, kWaveFormatPcm, 1, 16, 44100, static_cast<int>(bs.range(0)));
}
void BM_ConvertTo24BitExtensible(benchmark::State& bs) {
  BenchConvert(bs, kWaveFormatExtensible, 2, 24, 44100);
}
BENCHMARK(BM_ConvertTo48kExtensible)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToMono)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertTo24BitExtensible)->Unit(benchmark::kMillisecond)->UseRealTime();

// A synthesis stage's output: sound made from the channel (neither silence nor a copy of
// In), the same in every run.
void CheckStage(benchmark::State& bs, const char* Job, const std::vector<Byte>& In,
                const std::vector<Byte>& Out) {
  if (KvBenchExpect(
          bs, Job,
          Out != In && std::count(Out.begin(), Out.end(), 0) < static_cast<std::ptrdiff_t>(Out.size()) / 2,
          "the output is silent or the input unchanged"))
    KvBenchCheckSum(bs, Job, KvBenchSumOf(Out.data(), Out.size()));
}

// Whether every frame of Out (Channels samples of 2 bytes from Out) holds channel M's sample
// in each channel.
bool EachChannelIs(const Byte* Out, const std::vector<Byte>& M, int Channels) {
  for (std::size_t f = 0; f < M.size() / 2; ++f)
    for (int k = 0; k < Channels; ++k)
      if (std::memcmp(Out + (f * Channels + k) * 2, &M[2 * f], 2) != 0) return false;
  return true;
}

// One mono channel of the synthesis: the left samples of the input.
const std::vector<Byte>& Mono() {
  static const std::vector<Byte> m = [] {
    const auto& in = Input();
    std::vector<Byte> v(static_cast<std::size_t>(kFrames) * 2);
    for (std::size_t i = 0; i < kFrames; ++i) {
      v[2 * i] = in[44 + 4 * i];
      v[2 * i + 1] = in[45 + 4 * i];
    }
    return v;
  }();
  return m;
}

void BM_SynthFilterRun(benchmark::State& bs) {
  SetSynthBand(18000.0L, 300.0L);
  const auto& m = Mono();
  std::vector<Byte> out(m.size());
  for (auto _ : bs) {
    TSynthEQFields f;
    f.thFullEQFrames = kFrames / 16;
    f.thPartEQFrames = kFrames % 16;
    TSynthEQState st;
    SynthEQRun(f, m.data(), m.size(), out.data(), out.size(), st);
    benchmark::DoNotOptimize(out.data());
  }
  CheckStage(bs, "synthesis filter", m, out);
}
BENCHMARK(BM_SynthFilterRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthReverbRun(benchmark::State& bs) {
  const auto& m = Mono();
  std::vector<Byte> out(m.size());
  for (auto _ : bs) {
    TSynthRvrbFields f;
    f.thNumSmpl = kFrames;
    f.thCombDelay1 = 1924;
    SynthRvrbRun(f, m.data(), m.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  CheckStage(bs, "synthesis reverb", m, out);
}
BENCHMARK(BM_SynthReverbRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthNormaliseAndMix(benchmark::State& bs) {
  const auto& m = Mono();
  std::vector<Byte> a(m.size()), out(m.size());
  for (auto _ : bs) {
    SynthNormalise(m.data(), a.data(), kFrames, 2, SynthNormFactor(SynthPeak(m.data(), kFrames, 2), 2));
    SynthMixNearFar(a.data(), m.data(), out.data(), kFrames, 2, 0.794);
    benchmark::DoNotOptimize(out.data());
  }
  CheckStage(bs, "normalise and mix", m, out);
}
BENCHMARK(BM_SynthNormaliseAndMix)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthInterleave71(benchmark::State& bs) {
  const auto& m = Mono();
  std::vector<Byte> out(m.size() * 8);
  const Byte* ch[8];
  std::size_t len[8];
  for (int k = 0; k < 8; ++k) {
    ch[k] = m.data();
    len[k] = kFrames;
  }
  for (auto _ : bs) {
    SynthInterleave(ch, len, 8, out.data(), kFrames, 2);
    benchmark::DoNotOptimize(out.data());
  }
  KvBenchExpect(bs, "interleave 7.1", EachChannelIs(out.data(), m, 8), "a channel differs from its input");
}
BENCHMARK(BM_SynthInterleave71)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 7.1 combination in file mode: eight mono temporaries read through buffers into one
// file through the safe writer.
void BM_SynthCombineFiles71(benchmark::State& bs) {
  char dir[] = "/tmp/kvbench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    bs.SkipWithError("no folder");
    return;
  }
  const auto& m = Mono();
  std::vector<Byte> file(80 + m.size());
  const auto h = MakeExtHeader(1, 44100, 16, 0x1);
  std::copy(h.begin(), h.end(), file.begin());
  std::copy(m.begin(), m.end(), file.begin() + 80);
  ApplySizePatch(file.data(), 80, file.size(), 80);
  std::vector<String> temps;
  for (int k = 0; k < 8; ++k) {
    temps.push_back(std::string(dir) + "/~" + std::to_string(k) + ".wav");
    std::FILE* f = std::fopen(temps.back().c_str(), "wb");
    if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size())
      bs.SkipWithError("no temporary");
    if (f != nullptr) std::fclose(f);
  }
  const std::string out = std::string(dir) + "/out.wav";
  for (auto _ : bs) {
    const String err = SynthCombineFiles(
        temps, 80, 2,
        [](Byte* hd, UInt64 total) {
          PatchFmtFields(hd, 80, 8, 16 * 44100, 16, 0x63F);
          ApplySizePatch(hd, 80, total, 80);
        },
        out);
    if (!err.empty()) bs.SkipWithError(err.c_str());
  }
  // The eight channels (each the mono input) behind an 80-byte header.
  std::vector<Byte> got(80 + 8 * m.size() + 1);
  if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
    got.resize(std::fread(got.data(), 1, got.size(), f));
    std::fclose(f);
  }
  KvBenchExpect(bs, "combine 7.1 files",
                got.size() == 80 + 8 * m.size() && EachChannelIs(got.data() + 80, m, 8),
                "the file is not the eight channels of the input");
  for (const String& t : temps) std::remove(t.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}
BENCHMARK(BM_SynthCombineFiles71)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the peers --------------------------------------------------------------------------
std::string g_wav;

void BM_SoxRate48k(benchmark::State& bs) { KvBenchSoxPeer(bs, g_wav, {"rate", "48000"}); }
void BM_SoxRemixMono(benchmark::State& bs) { KvBenchSoxPeer(bs, g_wav, {"remix", "-"}); }
void BM_SoxReverb(benchmark::State& bs) { KvBenchSoxPeer(bs, g_wav, {"reverb"}); }
BENCHMARK(BM_SoxRate48k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxRemixMono)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoxReverb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_wav = KvWritePeerFile("ten-minutes.wav", Input());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  KvRemovePeerFiles(g_wav);
  return KvBenchExitStatus();
}
