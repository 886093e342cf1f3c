// The effects' Apply over a 10-minute 44.1 kHz stereo 16-bit file: echo, chorus, flanger
// settings, reverb, set volume and the peak scan, each run as the worker runs it (frames
// between progress points of 4,000). Beside them the peer: SoX with the nearest effect on the
// same frames read from a wave file (no output file), when it is installed. And one
// DirectSound quarter of an 8-channel 24-bit 96 kHz file (route 4), which has 170 ms to play.
// Each checks its output: the Applies and quarters by checksum (all cores equal to one core),
// the peak scan against a plain scan of the samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "ChorusSteps.h"
#include "DelayKernels.h"
#include "EqParallel.h"
#include "VolumeKernels.h"

namespace {

const Int64 kFrames = 44100 * static_cast<Int64>(KvBenchSeconds(600));

std::vector<std::uint8_t> Noise(std::size_t Bytes, std::uint32_t Seed) {
  std::vector<std::uint8_t> v(Bytes);
  for (std::uint8_t& b : v) {
    Seed = Seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(Seed >> 24);
  }
  return v;
}

const std::vector<std::uint8_t>& Input() {
  static const std::vector<std::uint8_t> in = Noise(static_cast<std::size_t>(kFrames) * 4, 1);
  return in;
}

TEffectLayout Stereo16() {
  TEffectLayout l;
  l.ReadType = S16;
  l.NumChans = 2;
  l.BlockAlign = 4;
  return l;
}

// Runs Fn over the frames in the worker's steps of 4,000.
template <class Fn>
void InSteps(const TEffectLayout& L, const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, Fn&& F) {
  for (Int64 done = 0; done < Frames;) {
    const Int64 n = std::min<Int64>(4000, Frames - done);
    F(In + done * L.BlockAlign, Out + done * L.OutBytesPerFrame(), n);
    benchmark::ClobberMemory();
    done += n;
  }
}

template <class Fn>
void BenchApply(benchmark::State& bs, const std::string& Job, const TEffectLayout& L,
                const std::vector<std::uint8_t>& In, Fn&& F) {
  std::vector<std::uint8_t> out(In.size());
  const Int64 frames = static_cast<Int64>(In.size()) / L.BlockAlign;
  for (auto _ : bs) {
    F(In.data(), out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
  KvBenchCheckSum(bs, Job, KvBenchSumOf(out.data(), out.size()));
  bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * static_cast<int64_t>(In.size()));
}

Cardinal g_clips[kEffectChannels];
bool g_red[kEffectChannels];

void BM_EchoApply(benchmark::State& bs) {
  const TEffectLayout l = Stereo16();
  BenchApply(bs, "echo", l, Input(), [&](const std::uint8_t* in, std::uint8_t* out, Int64 frames) {
    TEchoState s;
    EchoRestart(s, 44100, 80);
    TEffectClips c{g_clips, g_red};
    const TEchoLevels lv{EffectLevel(45), EffectLevel(72)};
    InSteps(l, in, out, frames,
            [&](const std::uint8_t* i, std::uint8_t* o, Int64 n) { EchoRun(s, lv, 44100, l, i, o, n, c); });
  });
}

// The whole run as the Apply worker makes it (in steps of 4,000 frames; with feedback each
// channel runs apart, on one core too); argument: the cores, 0 all of them.
void ChorusApplyCores(benchmark::State& bs, const std::string& Job, const TChorusParams& Pm) {
  const TEffectLayout l = Stereo16();
  const int threads = bs.range(0) == 0 ? EqDefaultThreads() : static_cast<int>(bs.range(0));
  BenchApply(bs, Job, l, Input(), [&](const std::uint8_t* in, std::uint8_t* out, Int64 frames) {
    TChorusState s;
    ChorusRestart(s, 44100);
    TEffectClips c{g_clips, g_red};
    ChorusRunSteps(s, Pm, 44100, l, in, out, frames, c, false, threads, [](Int64) { return true; });
  });
}

// The dialog's defaults; then a flanger: 1 ms base, 2 ms sweep at 0.5 Hz, sine, feedback.
const TChorusParams kChorus = ChorusParamsFrom(44100, 60, 10, 5, true, 65, 40, 0, false, false);
const TChorusParams kFlanger = ChorusParamsFrom(44100, 1, 2, 5, false, 70, 70, 50, false, false);
void BM_ChorusApplyCores(benchmark::State& bs) { ChorusApplyCores(bs, "chorus", kChorus); }
void BM_FlangerApplyCores(benchmark::State& bs) { ChorusApplyCores(bs, "flanger", kFlanger); }

void BM_ReverbApply(benchmark::State& bs) {
  const TEffectLayout l = Stereo16();
  TReverbLevels lv;
  const Cardinal d[6] = {80, 10, 124, 90, 250, 103};
  const int v[6] = {40, 30, 30, 30, 30, 30};
  for (int k = 0; k < 6; ++k) {
    lv.CombDelay[k] = d[k];
    lv.CombVol[k] = EffectLevel(v[k]);
  }
  lv.PreVol = lv.FnlVol = EffectLevel(70);
  BenchApply(bs, "reverb", l, Input(), [&](const std::uint8_t* in, std::uint8_t* out, Int64 frames) {
    TReverbState s;
    ReverbRestart(s, 44100, d[0]);
    TEffectClips c{g_clips, g_red};
    InSteps(l, in, out, frames,
            [&](const std::uint8_t* i, std::uint8_t* o, Int64 n) { ReverbRun(s, lv, 44100, l, i, o, n, c); });
  });
}

void BM_SetVolApply(benchmark::State& bs) {
  const TEffectLayout l = Stereo16();
  const Integer g[kEffectChannels] = {150, 150};
  BenchApply(bs, "set volume", l, Input(), [&](const std::uint8_t* in, std::uint8_t* out, Int64 frames) {
    TEffectClips c{g_clips, g_red};
    InSteps(l, in, out, frames,
            [&](const std::uint8_t* i, std::uint8_t* o, Int64 n) { SetVolRun(g, l, i, o, n, c); });
  });
}

void BM_PeakScan(benchmark::State& bs) {
  const TEffectLayout l = Stereo16();
  const std::vector<std::uint8_t>& in = Input();
  TPeakScan s;
  for (auto _ : bs) {
    s = TPeakScan{};
    for (Int64 done = 0; done < kFrames; done += 4000)
      PeakScanRun(s, l, in.data() + done * 4, std::min<Int64>(4000, kFrames - done));
    benchmark::DoNotOptimize(SuggestGains(s, 2, 32767, true));
  }
  // Each channel's largest magnitude and its count of full-scale samples (-32,768 among them).
  bool ok = true;
  for (int c = 0; c < 2; ++c) {
    Integer peak = 0;
    Cardinal full = 0;
    for (Int64 f = 0; f < kFrames; ++f) {
      const int v = static_cast<std::int16_t>(in[f * 4 + 2 * c] | in[f * 4 + 2 * c + 1] << 8);
      peak = std::max<Integer>(peak, std::min(std::abs(v), 32767));
      full += std::abs(v) >= 32767 ? 1 : 0;
    }
    ok = ok && s.IntMaxValArray[c] == peak && s.FullCount[c] == full && s.YelArray[c] == (full > 0);
  }
  KvBenchExpect(bs, "peak scan", ok, "the peaks differ from a plain scan of the samples");
  bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * static_cast<int64_t>(in.size()));
}

BENCHMARK(BM_EchoApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChorusApplyCores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlangerApplyCores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReverbApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetVolApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeakScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// One route-4 quarter: 16,384 frames of 8-channel 24-bit 96 kHz, with the ring handed to the
// worker and back as a preview chunk does. Argument: 0 echo, 1 chorus, 2 reverb.
void BM_Route4Quarter(benchmark::State& bs) {
  TEffectLayout l;
  l.ReadType = MC24;
  l.NumChans = 8;
  l.BlockAlign = 24;
  static const std::vector<std::uint8_t> in = Noise(16384 * 24, 7);
  std::vector<std::uint8_t> out(in.size());
  TEchoState e;
  EchoRestart(e, 96000, 80);
  TChorusState ch;
  ChorusRestart(ch, 96000);
  TReverbState r;
  ReverbRestart(r, 96000, 80);
  const TChorusParams pm = ChorusParamsFrom(96000, 60, 10, 5, true, 65, 40, 0, false, false);
  TReverbLevels lv;
  for (int k = 0; k < 6; ++k) {
    lv.CombDelay[k] = 80 + 10 * k;
    lv.CombVol[k] = EffectLevel(30);
  }
  lv.PreVol = lv.FnlVol = EffectLevel(70);
  const TEchoLevels elv{EffectLevel(45), EffectLevel(72)};
  for (auto _ : bs) {
    TEffectClips c{g_clips, g_red};
    const int which = static_cast<int>(bs.range(0));
    if (which == 0) {
      TEchoState w = std::move(e);
      InSteps(l, in.data(), out.data(), 16384, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n) {
        EchoRun(w, elv, 96000, l, i, o, n, c);
      });
      e = std::move(w);
    } else if (which == 1) {
      TChorusState w = std::move(ch);
      InSteps(l, in.data(), out.data(), 16384, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n) {
        ChorusRun(w, pm, 96000, l, i, o, n, c);
      });
      ch = std::move(w);
    } else {
      TReverbState w = std::move(r);
      InSteps(l, in.data(), out.data(), 16384, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n) {
        ReverbRun(w, lv, 96000, l, i, o, n, c);
      });
      r = std::move(w);
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The effect's state runs on from quarter to quarter, so only a run of one quarter (from a
  // fresh state) has a checksum to repeat; every quarter holds the effect's sound.
  const std::string job = "route-4 quarter " + std::to_string(bs.range(0));
  if (KvBenchExpect(
          bs, job,
          out != in && std::count(out.begin(), out.end(), 0) < static_cast<std::ptrdiff_t>(out.size()) / 2,
          "the quarter is silent or the input unchanged") &&
      bs.iterations() == 1)
    KvBenchCheckSum(bs, job, KvBenchSumOf(out.data(), out.size()));
}
BENCHMARK(BM_Route4Quarter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer's input: the same frames behind a 44-byte header, in a folder of its own.
std::string g_wav;

// Argument: 0 echo, 1 chorus, 2 flanger, 3 reverb, 4 vol, 5 stats.
void BM_SoxEffect(benchmark::State& bs) {
  static const std::vector<std::vector<std::string>> effects = {
      {"echo", "1", "0.72", "80", "0.45"},
      {"chorus", "0.65", "0.9", "60", "0.4", "0.5", "2", "-t"},
      {"flanger"},
      {"reverb"},
      {"vol", "1.5"},
      {"stats"}};
  KvBenchSoxPeer(bs, g_wav, effects[static_cast<std::size_t>(bs.range(0))]);
}
BENCHMARK(BM_SoxEffect)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_wav = KvWritePeerWav("ten-minutes.wav", Input(), 2, 44100);
  if (g_wav.empty()) std::fprintf(stderr, "bench_effects: cannot write the peer's input file\n");
  KvRunWithPairs({{"chorus (defaults), all cores", "BM_ChorusApplyCores/0", "BM_SoxEffect/1"},
                  {"chorus (defaults), one core", "BM_ChorusApplyCores/1", "BM_SoxEffect/1"},
                  {"flanger (defaults), all cores", "BM_FlangerApplyCores/0", "BM_SoxEffect/2"},
                  {"flanger (defaults), one core", "BM_FlangerApplyCores/1", "BM_SoxEffect/2"}});
  benchmark::Shutdown();
  KvRemovePeerFiles(g_wav);
  return KvBenchExitStatus();
}
