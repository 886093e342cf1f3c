// The editing commands through the real main window, offscreen, on a 10-minute 44.1 kHz
// stereo file (2 s in a smoke run), each beside a plain peer on the same file in the same run:
// `cp` of the file for the stream-building commands, SoX `vol` for the whole-range ramps.
// Each starts from the file and checks the stream it leaves: changed, and the same in every run
// (a ramp's kernel the same as its command's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AnswerAllDialogs.h"
#include "BenchCheck.h"
#include "BenchMainWindow.h"
#include "BenchPeer.h"
#include "BenchSmoke.h"
#include "EditSamples.h"
#include "U_Cross.h"
#include "U_Fade.h"
#include "U_FrcSilen.h"
#include "U_InsSmpl.h"
#include "U_Main.h"
#include "U_Paste.h"

namespace {

std::string gEdFile, gEdDir;
std::int64_t gEdBytes = 0;
// Every box answered as the unattended service does, the delete question with Yes.
class TEdDialogs : public TAnswerAllDialogs {
 public:
  int Message(const TMessageRequest& Request) override {
    return Request.Buttons.Contains(mbYes) ? mrYes : TAnswerAllDialogs::Message(Request);
  }
};
TEdDialogs gEdDialogs;
int gEdPasteMethod = 1;  // what the paste dialog is answered with

void EdPrepare() {
  gEdDir = KvMakeTempSubdir("bench_edit");
  gEdFile = gEdDir + "/ten.wav";
  KvWriteBenchWav(gEdFile, KvBenchSeconds(600));
  gEdBytes = KvBenchFileBytes(gEdFile);
}

void EdOpen() {
  if (MainForm->gfWrkStreamOpen) MainForm->CloseWrkStream();
  MainForm->gfWavFileName = gEdFile;
  MainForm->OpenWrkStream(gEdFile);
  MainForm->GetWrkStreamHdrInfo();
}

void EdSelect(std::uint32_t First, std::uint32_t Count) {
  TMainForm& f = *MainForm;
  f.gfCursorPos = First;
  f.gfFrom = f.gfOrigHdr.HdrSize + (First - 1) * f.gfOrigHdr.BlockAlign;
  f.gfSelectedLength = Count;
  f.gfSmplSelected = Count > 0;
}

std::uint32_t EdFrames() { return MainForm->gfOrigHdr.DataSize / MainForm->gfOrigHdr.BlockAlign; }

// The edited stream must differ from the file and match the same command's first run.
void EdCheck(benchmark::State& state, const char* Job) {
  static const std::uint64_t file = KvBenchFileSum(gEdFile);
  const std::uint64_t sum =
      KvBenchSumOf(MainForm->gWrkStream->Memory(), static_cast<std::size_t>(MainForm->gWrkStream->Size()));
  if (sum == file)
    KvBenchFail(state, Job, "the stream equals the file");
  else
    KvBenchCheckSum(state, Job, sum);
}

// Cut a third of the file from its middle.
void BM_Cut(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EdOpen();
    EdSelect(EdFrames() / 3, EdFrames() / 3);
    state.ResumeTiming();
    if (!MainForm->EditWaveData(1)) state.SkipWithError("cut failed");
  }
  EdCheck(state, "cut");
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Delete(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EdOpen();
    EdSelect(EdFrames() / 3, EdFrames() / 3);
    state.ResumeTiming();
    if (!MainForm->EditWaveData(4)) state.SkipWithError("delete failed");
  }
  EdCheck(state, "delete");
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->UseRealTime();

// Paste of a third of the file: Insert is one block; an Overwrite of the left channel goes
// frame by frame.
void EdPaste(benchmark::State& state, int Method) {
  EdOpen();
  EdSelect(1, EdFrames() / 3);
  MainForm->EditWaveData(2);
  gEdPasteMethod = Method;
  for (auto _ : state) {
    state.PauseTiming();
    EdOpen();
    EdSelect(EdFrames() / 3, 0);
    state.ResumeTiming();
    if (!MainForm->EditWaveData(3)) state.SkipWithError("paste failed");
  }
  EdCheck(state, Method == 1 ? "paste, insert" : "paste, overwrite");
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
void BM_PasteBlock(benchmark::State& state) { EdPaste(state, 1); }
void BM_PasteFrameByFrame(benchmark::State& state) { EdPaste(state, 0); }
BENCHMARK(BM_PasteBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PasteFrameByFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Insert of as many frames as the file holds, in the middle.
void BM_InsertLong(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EdOpen();
    EdSelect(EdFrames() / 2, 0);
    state.ResumeTiming();
    MainForm->InsertSampleData1Click(nullptr);
  }
  EdCheck(state, "insert");
  state.SetBytesProcessed(state.iterations() * gEdBytes * 2);
}
BENCHMARK(BM_InsertLong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerCp(benchmark::State& state) {
  const std::string copy = gEdDir + "/copy.wav";
  for (auto _ : state)
    if (KvSpawnPeer({"cp", gEdFile, copy}, false) != 0) state.SkipWithError("cp failed");
  DeleteFile(copy);
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
BENCHMARK(BM_PeerCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole file faded out, and crossfaded, through the commands (the dialogs answered), each
// run on the file as opened.
void BM_FadeWholeFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EdOpen();
    state.ResumeTiming();
    EdSelect(1, EdFrames());
    MainForm->FadeInOut1Click(nullptr);
  }
  EdCheck(state, "fade");
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
BENCHMARK(BM_FadeWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CrossfadeWholeFile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EdOpen();
    state.ResumeTiming();
    EdSelect(1, EdFrames());
    MainForm->CrossFade1Click(nullptr);
  }
  EdCheck(state, "crossfade");
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
BENCHMARK(BM_CrossfadeWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ramps alone, on the same frames in memory (no progress window, no overview rebuild),
// each run on the frames as opened.
template <class Ramp>
void EdKernel(benchmark::State& state, const char* Job, Ramp&& R) {
  EdOpen();
  Byte* data = static_cast<Byte*>(MainForm->gWrkStream->Memory()) + MainForm->gfOrigHdr.HdrSize;
  const std::vector<Byte> opened(data, data + static_cast<std::size_t>(EdFrames()) * 4);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(opened.begin(), opened.end(), data);
    state.ResumeTiming();
    R(data);
  }
  EdCheck(state, Job);
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
void BM_FadeKernel(benchmark::State& state) {
  EdKernel(state, "fade", [](Byte* Data) { edit::ApplyFade(Data, EdFrames(), {S16, 4, 3, 100, false}); });
}
BENCHMARK(BM_FadeKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CrossfadeKernel(benchmark::State& state) {
  EdKernel(state, "crossfade", [](Byte* Data) { edit::ApplyCrossfade(Data, EdFrames(), 4, S16, 0, 1); });
}
BENCHMARK(BM_CrossfadeKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerSoxVol(benchmark::State& state) {
  const std::string out = gEdDir + "/vol.wav";
  for (auto _ : state)
    if (KvSpawnPeer({"sox", gEdFile, out, "vol", "0.5"}, false) != 0) state.SkipWithError("sox not usable");
  DeleteFile(out);
  state.SetBytesProcessed(state.iterations() * gEdBytes);
}
BENCHMARK(BM_PeerSoxVol)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dialogs of the commands answered as a user would.
void EdAnswerModal(TCustomForm* Form) {
  if (auto* p = dynamic_cast<TPasteDlg1*>(Form)) {
    p->InsOvrRadGrp1->SetItemIndex(gEdPasteMethod);
    if (gEdPasteMethod == 0) p->SrcRadGrp1->SetItemIndex(0);
  } else if (auto* i = dynamic_cast<TInsDlg1*>(Form)) {
    i->LenEdit->SetText(IntToStr(EdFrames()));
  }
  Form->SetModalResult(mrOk);
}

}  // namespace

int main(int argc, char** argv) {
  return KvRunMainWindowBench(argc, argv, &gEdDialogs, EdAnswerModal, EdPrepare);
}
