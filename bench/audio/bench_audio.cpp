// Conversion of what the programs write into what a device plays, at the heaviest layout the
// editor holds (8 channels, 24 bits, 96 kHz): one wave-output buffer (8,192 frames, 85 ms of
// sound) and one DirectSound ring quarter (24,000 frames, 250 ms) mixed on the manual clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AudioConvert.h"
#include "AudioDevice.h"
#include "DSound.h"
#include "WinApi.h"

namespace {

std::vector<std::uint8_t> NoiseBytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return v;
}

constexpr std::size_t kFrames = 8192;
const kvaudio::SampleLayout k71{8, 24, 0x63F};

void BM_FoldWaveOutBufferToDeviceFloat(benchmark::State& state) {
  const std::vector<std::uint8_t> in = NoiseBytes(kFrames * 24);
  const kvaudio::ChannelMatrix m = kvaudio::FoldMatrix(8, 0x63F, 2);
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    kvaudio::ToFloat(in.data(), kFrames, k71, m, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_FoldWaveOutBufferToDeviceFloat)->Unit(benchmark::kMicrosecond);

void BM_ConvertWaveOutBufferTo16BitStereo(benchmark::State& state) {
  const std::vector<std::uint8_t> in = NoiseBytes(kFrames * 24);
  std::vector<std::uint8_t> out(kFrames * 4);
  kvaudio::FrameConverter conv(k71, kvaudio::SampleLayout{2, 16, 0});
  for (auto _ : state) {
    conv.Convert(in.data(), kFrames, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_ConvertWaveOutBufferTo16BitStereo)->Unit(benchmark::kMicrosecond);

// The DirectSound mixer over one ring quarter: 8-channel primary, one looping buffer.
void BM_MixRingQuarter(benchmark::State& state) {
  kvaudio::SelectAudioDevice("null:manual");
  WAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.Format.nChannels = 8;
  f.Format.nSamplesPerSec = 96000;
  f.Format.wBitsPerSample = 24;
  f.Format.nBlockAlign = 24;
  f.Format.nAvgBytesPerSec = 96000 * 24;
  f.Format.cbSize = 22;
  f.Samples.wValidBitsPerSample = 24;
  f.dwChannelMask = 0x63F;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  IDirectSound8* ds = nullptr;
  DirectSoundCreate8(nullptr, &ds, nullptr);
  ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  ds->CreateSoundBuffer(&d, &primary, nullptr);
  primary->SetFormat(&f.Format);
  d.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY;
  d.dwBufferBytes = f.Format.nAvgBytesPerSec;
  d.lpwfxFormat = &f.Format;
  IDirectSoundBuffer* ring = nullptr;
  ds->CreateSoundBuffer(&d, &ring, nullptr);
  const std::vector<std::uint8_t> data = NoiseBytes(d.dwBufferBytes);
  void *p1, *p2;
  DWORD n1, n2;
  ring->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
  std::copy(data.begin(), data.end(), static_cast<std::uint8_t*>(p1));
  ring->Unlock(p1, n1, p2, n2);
  ring->Play(0, 0, DSBPLAY_LOOPING);
  for (auto _ : state) AudioAdvanceManualClock(250);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 24000));
  ring->Release();
  primary->Release();
  ds->Release();
}
BENCHMARK(BM_MixRingQuarter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
