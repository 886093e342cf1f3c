// The main window's views on a one-hour 44.1 kHz stereo 16-bit file, opened through "Open":
// what every change of the working stream costs (GetWaveImageData, SetScrollbarMax and the
// repaint of both views), and a repaint of the edit view alone, at zoom 1 and at the zoom
// of "Whole File", with the whole file selected (every column marked). Offscreen. What they
// paint is checked: the overview image is the same at both zooms, the edit view the same after
// a change as after a repaint, and at zoom 1 each trace passes through its frames' samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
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

TAnswerAllDialogs gBenchDialogs;
TMainForm* gBenchForm = nullptr;

void WriteOneHourFile(const String& Path) {
  const std::uint64_t kFrames = 44100ull * KvBenchSeconds(3600);
  TFileStream f(Path, fmCreate);
  const auto hdr = MakePcmHeader(2, 44100, 16);
  std::array<Byte, kPcmHdrSize> h = hdr;
  ApplySizePatch(h.data(), h.size(), kPcmHdrSize + kFrames * 4, kPcmHdrSize);
  f.WriteBuffer(h.data(), h.size());
  std::vector<Byte> block(1 << 20);
  std::uint32_t s = 1;
  for (std::uint64_t left = kFrames * 4; left > 0;) {
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
      s = s * 1664525u + 1013904223u;
      PutLE16(block.data() + i, static_cast<Word>(s >> 20));  // a quiet noise
    }
    const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
    f.WriteBuffer(block.data(), static_cast<Int64>(n));
    left -= n;
  }
}

TMainForm* Form() {
  if (gBenchForm != nullptr) return gBenchForm;
  const String dir = KvMakeTempSubdir("bench");
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kPrgmDataKey, true);
    reg.WriteString("InstallDir", dir);
    reg.CloseKey();
    RegistryFlush();
  }
  gBenchDialogs.Path = dir + "/hour.wav";
  WriteOneHourFile(gBenchDialogs.Path);
  RegisterDirectSoundModule();  // as the program's main does
  gBenchForm = new TMainForm(nullptr);
  gBenchForm->Show();
  gBenchForm->Open1Click(nullptr);
  DeleteFile(gBenchDialogs.Path);
  return gBenchForm;
}

void SetUpView(benchmark::State& st, TMainForm* f) {
  if (st.range(0) == 0) {
    f->WholeFile1Click(nullptr);
  } else {
    f->ZoomEdit1->SetText("1");
    f->ZoomEdit1Exit(f->ZoomEdit1);
  }
  f->ScrollBar1->SetPosition(1);
  f->gfCursorPos = 1;
  f->gfFrom = f->gfOrigHdr.HdrSize;
  f->gfSelectedLength = f->gfOrigHdr.DataSize / f->gfOrigHdr.BlockAlign;
  f->gfSmplSelected = true;
}

// The checksum of Box's pixels; Colours gets the count of its distinct colours (up to 3).
std::uint64_t CanvasSum(TPaintBox* Box, int& Colours) {
  std::vector<TColor> px;
  px.reserve(static_cast<std::size_t>(Box->Width() * Box->Height()) + 1);
  for (int y = 0; y < Box->Height(); ++y)
    for (int x = 0; x < Box->Width(); ++x) px.push_back(Box->Canvas()->Pixels(x, y));
  std::vector<TColor> seen;
  for (const TColor c : px)
    if (seen.size() < 3 && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  Colours = static_cast<int>(seen.size());
  return KvBenchSumOf(px.data(), px.size() * sizeof(TColor));
}

// The edit view as painted: the same for the same zoom in every benchmark, the traces, the
// selection and the background in it, and at zoom 1 each trace's pixel in each column where
// its frame's sample puts it.
void CheckEditView(benchmark::State& st, TMainForm* f) {
  const std::string job = st.range(0) == 0 ? "edit view, whole file" : "edit view, zoom 1";
  int colours = 0;
  const std::uint64_t sum = CanvasSum(f->EditPaintBox1, colours);
  if (!KvBenchExpect(st, job, colours >= 3, "the view is painted in " + std::to_string(colours) + " colours"))
    return;
  if (st.range(0) == 1) {
    const int h = f->EditPaintBox1->Height() / 2;
    const Integer d = ScaleDivisor(16, h);
    const auto* frames = static_cast<const Byte*>(f->gWrkStream->Memory()) + f->gfOrigHdr.HdrSize;
    bool ok = true;
    for (int x = 0; ok && x < f->EditPaintBox1->Width(); ++x) {
      const Integer left = static_cast<SmallInt>(GetLE16(frames + x * 4));
      const Integer right = static_cast<SmallInt>(GetLE16(frames + x * 4 + 2));
      ok = f->EditPaintBox1->Canvas()->Pixels(x, SampleY(16, left, d)) == clRed &&
           f->EditPaintBox1->Canvas()->Pixels(x, h + SampleY(16, right, d)) == clRed;
    }
    if (!KvBenchExpect(st, job, ok, "a trace misses its frame's sample")) return;
  }
  KvBenchCheckSum(st, job, sum);
}

// Arg 1: zoom 1; arg 0: the zoom of "Whole File".
void BM_RefreshAfterChange(benchmark::State& st) {
  TMainForm* f = Form();
  if (!f->gfWrkStreamOpen) {
    st.SkipWithError("the one-hour file did not open");
    return;
  }
  SetUpView(st, f);
  for (auto _ : st) {
    f->GetWaveImageData();
    f->SetScrollbarMax();
    f->UpdateWaveDisplay();
    f->UpdateEditDisplay();
  }
  // The overview does not depend on the edit view's zoom; nearly every column is off the
  // centre line for this noise.
  const auto used =
      std::count_if(f->ImageArray.begin(), f->ImageArray.end(), [](Integer v) { return v != 0; });
  int colours = 0;
  CanvasSum(f->FullWavePaintBox1, colours);
  if (KvBenchExpect(st, "overview",
                    f->gfImageArrayValid && used > f->FullWavePaintBox1->Width() * 3 / 4 && colours >= 2,
                    "the overview image is not made"))
    KvBenchCheckSum(st, "overview", KvBenchSumOf(f->ImageArray.data(), sizeof f->ImageArray));
  CheckEditView(st, f);
}
BENCHMARK(BM_RefreshAfterChange)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RepaintEditView(benchmark::State& st) {
  TMainForm* f = Form();
  if (!f->gfWrkStreamOpen) {
    st.SkipWithError("the one-hour file did not open");
    return;
  }
  SetUpView(st, f);
  for (auto _ : st) f->UpdateEditDisplay();
  CheckEditView(st, f);
}
BENCHMARK(BM_RepaintEditView)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  KvSetUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return VclMain(argc, argv, [&] {
    SetDialogService(&gBenchDialogs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gBenchForm != nullptr) {
      gBenchForm->gfModified = false;
      gBenchForm->Close1Click(nullptr);
      delete gBenchForm;
    }
    SetDialogService(nullptr);
    return KvBenchExitStatus() | (gBenchDialogs.Fault().empty() ? 0 : 1);
  });
}
