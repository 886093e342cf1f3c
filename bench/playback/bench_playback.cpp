// The refill paths of the main window's playback on a 20-second 8-channel 24-bit 96 kHz
// EXTENSIBLE file, opened through "Open": one wave-output buffer of the "What You See" route
// (the two displayed channels of 8,192 frames, 85 ms of sound) and one quarter of the
// DirectSound ring on the EXTENSIBLE route (all channels, 250 ms of sound). Both must take
// far less than the sound they hold. Each is checked against the file: the buffer holds the
// two channels' samples of its frames, the quarter the frames themselves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "AnswerAllDialogs.h"
#include "BenchCheck.h"
#include "BenchSmoke.h"
#include "DSound.h"
#include "Forms.h"
#include "Registry.h"
#include "Streams.h"
#include "SysUtils.h"
#include "TestEnv.h"
#include "U_Main.h"
#include "WaveSpeakers.h"

namespace {

constexpr Word kChannels = 8;
constexpr Cardinal kRate = 96000;
const std::uint64_t kFrames = kRate * std::uint64_t{KvBenchSeconds(20)};
TAnswerAllDialogs gPlayBenchDialogs;
String gPlayBenchDir;

void WriteBenchFile(const String& Path) {
  TFileStream f(Path, fmCreate);
  std::array<Byte, kExtHdrSize> h = MakeExtHeader(kChannels, kRate, 24, 0x63F);
  const std::uint64_t bytes = kFrames * kChannels * 3;
  ApplySizePatch(h.data(), h.size(), kExtHdrSize + bytes, kExtHdrSize);
  f.WriteBuffer(h.data(), h.size());
  std::vector<Byte> block(1 << 20);
  std::uint32_t s = 1;
  for (std::uint64_t left = bytes; left > 0;) {
    for (Byte& b : block) {
      s = s * 1664525u + 1013904223u;
      b = static_cast<Byte>(s >> 24);
    }
    const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
    f.WriteBuffer(block.data(), static_cast<Int64>(n));
    left -= n;
  }
}

// A main window with the bench file open on the EXTENSIBLE route of ExtKind.
TMainForm* PlayBenchForm(Integer ExtKind) {
  if (gPlayBenchDir.empty()) {
    gPlayBenchDir = KvMakeTempSubdir("bench");
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kPrgmDataKey, true);
    reg.WriteString("InstallDir", gPlayBenchDir);
    reg.CloseKey();
    RegistryFlush();
    gPlayBenchDialogs.Path = gPlayBenchDir + "/eight.wav";
    WriteBenchFile(gPlayBenchDialogs.Path);
    RegisterDirectSoundModule();  // as the program's main does
  }
  auto* f = new TMainForm(nullptr);
  f->gfExtSndDev = ExtKind;
  f->Open1Click(nullptr);
  return f;
}

// Count bytes of the bench file from Offset.
std::vector<Byte> FileBytes(Int64 Offset, std::size_t Count) {
  std::vector<Byte> v(Count);
  std::ifstream f(gPlayBenchDialogs.Path, std::ios::binary);
  f.seekg(Offset);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(Count));
  v.resize(static_cast<std::size_t>(f.gcount()));
  return v;
}

void PlayBenchClose(TMainForm* F) {
  F->gfModified = false;
  F->Close1Click(nullptr);
  delete F;
}

void BM_WaveOutBufferShownChannels(benchmark::State& st) {
  TMainForm* f = PlayBenchForm(1);
  if (!f->gfWavOutDeviceOpen || f->gfUseSndDev != 3) {
    st.SkipWithError("the file did not open on the wave-output route");
    PlayBenchClose(f);
    return;
  }
  f->gfTopChan = 6;
  f->gfBotChan = 1;
  f->gfContOutProc = true;
  const Int64 last = f->gWrkStream->Size() - Int64{f->gfOrigHdr.BlockAlign} * 8192;
  f->gWrkStream->SetPosition(f->gfFrom);
  for (auto _ : st) {
    if (f->gWrkStream->Position() > last) f->gWrkStream->SetPosition(f->gfFrom);
    benchmark::DoNotOptimize(f->WavOutReadBuff(0, f->gfWavBuffSize));
  }
  // The first buffer of the file once more: of each of its 8,192 frames, the two shown
  // channels' samples (24 bits each) in the file's order, channel 1's then channel 6's.
  f->gWrkStream->SetPosition(f->gfFrom);
  const bool filled = f->WavOutReadBuff(0, f->gfWavBuffSize);
  f->gfContOutProc = false;
  const std::vector<Byte> frames = FileBytes(f->gfFrom, 8192 * 24);
  const auto* buff = reinterpret_cast<const Byte*>(f->gWavBuff[0]);
  bool ok = filled && f->gWavHdr[0]->dwBufferLength == 8192 * 6 && frames.size() == 8192 * 24;
  for (std::size_t k = 0; ok && k < 8192; ++k)
    ok = std::equal(buff + k * 6, buff + k * 6 + 3, &frames[k * 24 + 1 * 3]) &&
         std::equal(buff + k * 6 + 3, buff + k * 6 + 6, &frames[k * 24 + 6 * 3]);
  KvBenchExpect(st, "wave-output buffer", ok, "the buffer is not channels 1 and 6 of the file's frames");
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * 8192 * f->gfOrigHdr.BlockAlign);
  PlayBenchClose(f);
}
BENCHMARK(BM_WaveOutBufferShownChannels)->Unit(benchmark::kMicrosecond);

void BM_RingQuarterAllChannels(benchmark::State& st) {
  TMainForm* f = PlayBenchForm(2);
  if (!f->gfDSDeviceOpen || f->gDSBStreamBuffer == nullptr) {
    st.SkipWithError("the file did not open on the DirectSound route");
    PlayBenchClose(f);
    return;
  }
  const Int64 last = f->gWrkStream->Size() - f->gWaveInfo.NotifySize;
  f->gWrkStream->SetPosition(f->gfFrom);
  for (auto _ : st) {
    if (f->gWrkStream->Position() > last) f->gWrkStream->SetPosition(f->gfFrom);
    f->gWaveInfo.FoundEnd = false;
    f->gWaveInfo.DonePlaying = false;
    f->DSNotify(nullptr, 0);
  }
  // The file's first quarter once more: the ring then holds its frames as they are.
  const Cardinal at = f->gWaveInfo.NextWriteOffset, size = f->gWaveInfo.NotifySize;
  f->gWrkStream->SetPosition(f->gfFrom);
  f->gWaveInfo.FoundEnd = false;
  f->gWaveInfo.DonePlaying = false;
  f->DSNotify(nullptr, 0);
  void* p1 = nullptr;
  void* p2 = nullptr;
  Cardinal n1 = 0, n2 = 0;
  f->gDSBStreamBuffer->Lock(static_cast<Integer>(at), static_cast<Integer>(size), p1, n1, p2, n2, 0);
  std::vector<Byte> ring(static_cast<const Byte*>(p1), static_cast<const Byte*>(p1) + n1);
  if (p2 != nullptr) ring.insert(ring.end(), static_cast<const Byte*>(p2), static_cast<const Byte*>(p2) + n2);
  f->gDSBStreamBuffer->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
  KvBenchExpect(st, "ring quarter", size > 0 && ring == FileBytes(f->gfFrom, size),
                "the quarter written to the ring is not the file's frames");
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * f->gWaveInfo.NotifySize);
  PlayBenchClose(f);
}
BENCHMARK(BM_RingQuarterAllChannels)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  KvSetUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  setenv("WAVEAUDIO_DEVICE", "null:manual", 0);
  return VclMain(argc, argv, [&] {
    SetDialogService(&gPlayBenchDialogs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gPlayBenchDialogs.Path.empty()) DeleteFile(gPlayBenchDialogs.Path);
    return KvBenchExitStatus() | (gPlayBenchDialogs.Fault().empty() ? 0 : 1);
  });
}
