// Conversion of what the programs write into what a device plays, at the heaviest layout the
// editor holds (8 channels, 24 bits, 96 kHz): one wave-output buffer (8,192 frames, 85 ms of
// sound) and one DirectSound ring quarter (24,000 frames, 250 ms) mixed on the manual clock.
// The conversions are checked against a plain fold of each sample, the mix by where the play
// cursor stands and by what the null device receives of a quarter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioConvert.h"
#include "AudioDevice.h"
#include "BenchCheck.h"
#include "BenchWav.h"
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

// Output sample O of frame F folded to stereo the plain way: each input sample weighted, the
// sum held within -1..1.
float PlainFold(const std::vector<std::uint8_t>& In, const kvaudio::ChannelMatrix& M, std::size_t F, int O) {
  double v = 0;
  for (int c = 0; c < 8; ++c) v += M.Weight(O, c) * kvaudio::DecodeSample(&In[F * 24 + c * 3], 24);
  return static_cast<float>(std::clamp(v, -1.0, 1.0));
}

void BM_FoldWaveOutBufferToDeviceFloat(benchmark::State& state) {
  const std::vector<std::uint8_t> in = NoiseBytes(kFrames * 24);
  const kvaudio::ChannelMatrix m = kvaudio::FoldMatrix(8, 0x63F, 2);
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    kvaudio::ToFloat(in.data(), kFrames, k71, m, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  bool ok = true;
  for (std::size_t f = 0; ok && f < kFrames; ++f)
    for (int o = 0; ok && o < 2; ++o) ok = std::fabs(out[f * 2 + o] - PlainFold(in, m, f, o)) <= 1e-5f;
  KvBenchExpect(state, "fold to float", ok, "a sample differs from the plain fold");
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
  // Within one step of the plain fold rounded to 16 bits.
  const kvaudio::ChannelMatrix m = kvaudio::FoldMatrix(8, 0x63F, 2);
  bool ok = true;
  for (std::size_t f = 0; ok && f < kFrames; ++f)
    for (int o = 0; ok && o < 2; ++o) {
      std::uint8_t want[2];
      kvaudio::EncodeSample(PlainFold(in, m, f, o), want, 16);
      const int got = static_cast<std::int16_t>(out[f * 4 + o * 2] | out[f * 4 + o * 2 + 1] << 8);
      ok = std::abs(got - static_cast<std::int16_t>(want[0] | want[1] << 8)) <= 1;
    }
  KvBenchExpect(state, "convert to 16-bit stereo", ok, "a sample differs from the plain fold");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_ConvertWaveOutBufferTo16BitStereo)->Unit(benchmark::kMicrosecond);

// The DirectSound mixer with an 8-channel primary and one looping buffer of a second of noise.
struct TRing {
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  IDirectSoundBuffer* ring = nullptr;
  std::vector<std::uint8_t> data;

  TRing() {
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
    DirectSoundCreate8(nullptr, &ds, nullptr);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ds->CreateSoundBuffer(&d, &primary, nullptr);
    primary->SetFormat(&f.Format);
    d.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY;
    d.dwBufferBytes = f.Format.nAvgBytesPerSec;
    d.lpwfxFormat = &f.Format;
    ds->CreateSoundBuffer(&d, &ring, nullptr);
    data = NoiseBytes(d.dwBufferBytes);
    void *p1, *p2;
    DWORD n1, n2;
    ring->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    std::copy(data.begin(), data.end(), static_cast<std::uint8_t*>(p1));
    ring->Unlock(p1, n1, p2, n2);
    ring->Play(0, 0, DSBPLAY_LOOPING);
  }
  ~TRing() {
    ring->Release();
    primary->Release();
    ds->Release();
  }
  DWORD PlayCursor() const {
    DWORD play = 0, write = 0;
    ring->GetCurrentPosition(&play, &write);
    return play;
  }
};

// The first quarter of a new ring as the null device receives it: it must be the ring's
// frames unchanged (one buffer at full volume on a primary of its own format).
bool FirstQuarterReachesDevice() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kv_bench_audio.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return false;
  const std::string capture = dir + "/quarter.wav";
  setenv("WAVEAUDIO_CAPTURE", capture.c_str(), 1);
  std::vector<std::uint8_t> want;
  {
    TRing r;
    AudioAdvanceManualClock(250);
    want.assign(r.data.begin(), r.data.begin() + 24000 * 24);
  }
  unsetenv("WAVEAUDIO_CAPTURE");
  int channels = 0, bits = 0;
  const std::vector<std::uint8_t> got = KvBenchWavData(capture, &channels, &bits);
  std::remove(capture.c_str());
  rmdir(dir.c_str());
  return channels == 8 && bits == 24 && got.size() >= want.size() &&
         std::equal(want.begin(), want.end(), got.begin());
}

// The DirectSound mixer over one ring quarter: 8-channel primary, one looping buffer.
void BM_MixRingQuarter(benchmark::State& state) {
  kvaudio::SelectAudioDevice("null:manual");
  DWORD cursor = 0;
  {
    TRing r;
    for (auto _ : state) AudioAdvanceManualClock(250);
    cursor = r.PlayCursor();
  }
  // Every quarter mixed: the play cursor has come round by as many quarters as were timed.
  const DWORD quarter = 24000 * 24;
  KvBenchExpect(state, "mix ring quarter", cursor == state.iterations() % 4 * quarter,
                "the play cursor stands at " + std::to_string(cursor) + ", not after " +
                    std::to_string(state.iterations()) + " quarters");
  KvBenchExpect(state, "mix ring quarter", FirstQuarterReachesDevice(),
                "the device did not receive the ring's frames");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 24000));
}
BENCHMARK(BM_MixRingQuarter)->Unit(benchmark::kMicrosecond);

}  // namespace

KV_BENCHMARK_MAIN();
