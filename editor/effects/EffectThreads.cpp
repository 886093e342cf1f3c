/*
 * Implements the effect workers. Execute clamps the requested frames to the whole frames left in
 * the input and reserves room in the output. It then runs the effect in steps that end at progress
 * points, moving both streams' positions after each step. Each effect supplies only its per-frame
 * arithmetic. Chorus and set volume may spread a whole-file run over several threads, while a
 * preview stays on one thread. The peak scan only reads, and it turns its counts into suggested
 * gains once it finishes.
 */
#include "EffectThreads.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "EqParallel.h"
#include "GraphCtrls.h"
#include "StdCtrls.h"
#include "WorkerStatusPanel.h"

namespace {

// A worker built without a progress text gets no status view at all.
std::unique_ptr<TWorkerStatusView> EffectStatusPanel(const TEffectStatusCtrls& C) {
  if (C.PrgSTxt == nullptr) return nullptr;
  return std::make_unique<TClipStatusPanel>(C.PrgSTxt, C.ChST, C.ChCI);
}

// The scan's display: the counts are full-scale samples and the indicators turn yellow.
class TPeakStatusPanel : public TWorkerStatusView {
 public:
  explicit TPeakStatusPanel(const TEffectStatusCtrls& C) : FC(C) {}
  // A count text changes only for slots with DoCh set, yet every slot is repainted. An indicator
  // is turned yellow only while Red is set and is never turned back here.
  void ShowStatus(const TWorkerStatus& Status) override {
    FC.PrgSTxt->SetCaption(WorkerProgressText(Status));
    for (int c = 0; c < kEffectChannels; ++c) {
      if (Status.DoCh[c]) FC.ChST[c]->SetCaption(WorkerClipText(Status.ClipCount[c]));
      FC.ChST[c]->Repaint();
      if (Status.Red[c]) {
        FC.ChCI[c]->Brush()->SetColor(clYellow);
        FC.ChCI[c]->Repaint();
      }
    }
  }

 private:
  TEffectStatusCtrls FC;
};

// The byte pointer at a memory stream's position, after making room for Bytes there.
std::uint8_t* StreamAt(TMemoryStream* S, Int64 Bytes) {
  // The position is restored after SetSize, so the caller's write offset survives the resize. The
  // pointer is taken after the resize because growing may move the buffer, and it stays valid only
  // until the next resize.
  const Int64 pos = S->Position();
  if (pos + Bytes > S->Size()) S->SetSize(pos + Bytes);
  S->SetPosition(pos);
  return static_cast<std::uint8_t*>(S->Memory()) + pos;
}

}  // namespace

TEffectThread::TEffectThread(const TEffectStatusCtrls& Ctrls, const char* Prefix, bool FromZero)
    : TWorkerThread(EffectStatusPanel(Ctrls)), FPrefix(Prefix), FFromZero(FromZero) {}

// Waits for the run to finish before members are destroyed. Each derived destructor waits as well,
// since its own state is destroyed before this destructor runs.
TEffectThread::~TEffectThread() { WaitForRun(); }

TEffectLayout TEffectThread::Layout() const {
  TEffectLayout l;
  l.ReadType = static_cast<TReadType>(thReadType);
  l.NumChans = thNumChans;
  l.BlockAlign = thBlockAlign;
  l.OutputTwo = thOutputTwo;
  l.C1PosInSmpl = thC1PosInSmpl;
  l.C2PosInSmpl = thC2PosInSmpl;
  return l;
}

TWorkerStatus TEffectThread::StatusShown() const {
  TWorkerStatus s;
  s.DoPrev = thDoPrev;
  s.Prefix = FPrefix;
  s.DoCh = thDoChn;
  s.ClipCount = thClipCount;
  return s;
}

void TEffectThread::Execute() {
  BeginRun();
  const TEffectLayout l = Layout();
  const Int64 total = thSelLngth;
  // With no streams or no frame size, nothing is processed, and the run counts as a success only
  // when zero frames were requested.
  if (l.BlockAlign <= 0 || thInpStream == nullptr || thOutStream == nullptr) {
    thDone = total == 0;
    return;
  }
  // Whole frames only: the input ends where its whole frames end.
  const Int64 inPos = thInpStream->Position();
  // Example: with total 10000, BlockAlign 4 and 20002 bytes left, frames is 5000, so thDone ends
  // false even if every step runs.
  const Int64 frames = std::min<Int64>(total, std::max<Int64>(thInpStream->Size() - inPos, 0) / l.BlockAlign);
  const std::uint8_t* in = static_cast<const std::uint8_t*>(thInpStream->Memory()) + inPos;
  // The whole output area is reserved before the raw pointers are taken, so no write during the
  // run can resize the stream.
  std::uint8_t* out = StreamAt(thOutStream, frames * l.OutBytesPerFrame());
  const TProgressSchedule schedule = TProgressSchedule::EffectFrames(thDoPrev);
  TEffectClips clips{thClipCount, RedArray};
  std::uint8_t* const outBase = static_cast<std::uint8_t*>(thOutStream->Memory());
  const Int64 outPos = out - outBase;
  Int64 at = 0;  // frames done at the last step
  // next is computed from the frame count of the previous step, so done equals next only when a
  // step ended exactly on a progress point and not on a short final step. A ProgressPoint result
  // of true ends the run, and the streams are left positioned at the frame where it stopped.
  const bool whole = RunSteps(in, out, frames, clips, [&](Int64 done) {
    const Int64 next = EffectNextProgress(at, FFromZero);
    at = done;
    thInpStream->SetPosition(inPos + done * l.BlockAlign);
    thOutStream->SetPosition(outPos + done * l.OutBytesPerFrame());
    return !(done == next && ProgressPoint(schedule, static_cast<Integer>(EffectProgressSmp(done, FFromZero))));
  });
  // Success needs every step to run and no clamping of the requested frames.
  thDone = whole && frames == total;
}

bool TEffectThread::RunSteps(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                             const TEffectStep& Step) {
  const TEffectLayout l = Layout();
  Int64 done = 0;
  while (done < Frames) {
    // Example with FromZero and 9000 frames: the steps are 1, 4000, 4000 and 999 frames. Without
    // FromZero they are 4000, 4000 and 1000.
    const Int64 n = std::min(EffectNextProgress(done, FFromZero), Frames) - done;
    RunFrames(In, Out, n, Clips);
    In += n * l.BlockAlign;
    Out += n * l.OutBytesPerFrame();
    done += n;
    if (!Step(done)) return false;
  }
  return true;
}

TEchoThread::TEchoThread(const TEffectStatusCtrls& Ctrls)
    : TEffectThread(Ctrls, "Processing Sample: ", true) {}
TEchoThread::~TEchoThread() { WaitForRun(); }
void TEchoThread::RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  // The state object belongs to the thread, so delay buffers and positions carry over from one
  // step to the next within a run.
  EchoRun(thState, thLevels, thSampleRate, Layout(), In, Out, Frames, Clips);
}

TReverbThread::TReverbThread(const TEffectStatusCtrls& Ctrls)
    : TEffectThread(Ctrls, "Processing Sample: ", true) {}
TReverbThread::~TReverbThread() { WaitForRun(); }
void TReverbThread::RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  ReverbRun(thState, thLevels, thSampleRate, Layout(), In, Out, Frames, Clips);
}

TChorusThread::TChorusThread(const TEffectStatusCtrls& Ctrls)
    : TEffectThread(Ctrls, "Processing Sample: ", false) {}
TChorusThread::~TChorusThread() { WaitForRun(); }
void TChorusThread::RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  ChorusRun(thState, thParams, thSampleRate, Layout(), In, Out, Frames, Clips);
}
bool TChorusThread::RunSteps(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                             const TEffectStep& Step) {
  // A preview chunk is short: it stays on this thread.
  const int threads = thDoPrev ? 1 : (thThreads > 0 ? thThreads : EqDefaultThreads());
  return ChorusRunSteps(thState, thParams, thSampleRate, Layout(), In, Out, Frames, Clips, false, threads, Step);
}

TSetVolThread::TSetVolThread(const TEffectStatusCtrls& Ctrls)
    : TEffectThread(Ctrls, "Processing Frame: ", false) {}
TSetVolThread::~TSetVolThread() { WaitForRun(); }
void TSetVolThread::RunFrames(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips) {
  SetVolRun(thGains, Layout(), In, Out, Frames, Clips);
}
bool TSetVolThread::RunSteps(const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                             const TEffectStep& Step) {
  // A preview chunk is short: it stays on this thread.
  const int threads = thDoPrev ? 1 : EqDefaultThreads();
  const TEffectLayout l = Layout();
  // The apart runner gets the same SetVolRun call that RunFrames makes, with the layout captured
  // once.
  return EffectRunStepsApart(
      l, In, Out, Frames, Clips, false, threads,
      [&](const std::uint8_t* I, std::uint8_t* O, Int64 N, TEffectClips& C) { SetVolRun(thGains, l, I, O, N, C); },
      Step);
}

TGetVolThread::TGetVolThread(const TEffectStatusCtrls& Ctrls)
    : TWorkerThread(Ctrls.PrgSTxt ? std::make_unique<TPeakStatusPanel>(Ctrls) : nullptr) {}

TGetVolThread::~TGetVolThread() { WaitForRun(); }

TWorkerStatus TGetVolThread::StatusShown() const {
  TWorkerStatus s;
  s.Prefix = "Processing Sample: ";
  s.DoCh = thDoChn;
  s.ClipCount = thClipCount;
  return s;
}

void TGetVolThread::ShowMaxMessage() {
  // Does nothing when no callback is set.
  if (OnMaxMessage) OnMaxMessage();
}

void TGetVolThread::Execute() {
  // The flag and the counts are reset before the run, so a stopped scan leaves thDoGetVol false
  // and no earlier counts behind.
  thDoGetVol = false;
  std::fill(std::begin(thClipCount), std::end(thClipCount), 0u);
  BeginRun();
  TEffectLayout l;
  l.ReadType = static_cast<TReadType>(thReadType);
  l.NumChans = thNumChans;
  l.BlockAlign = thBlockAlign;
  if (thInpStream == nullptr || l.BlockAlign <= 0) return;
  const Int64 inPos = thInpStream->Position();
  const Int64 frames =
      std::min<Int64>(thGetVolSelLngth, std::max<Int64>(thInpStream->Size() - inPos, 0) / l.BlockAlign);
  const std::uint8_t* in = static_cast<const std::uint8_t*>(thInpStream->Memory()) + inPos;
  // The 24-bit scan reports after its first frame too; the others after each 4,000.
  const bool fromZero = l.ReadType == MC24;
  const TProgressSchedule schedule = TProgressSchedule::EffectFrames(false);
  TPeakScan scan;
  Int64 done = 0;
  while (done < frames) {
    const Int64 next = EffectNextProgress(done, fromZero);
    const Int64 n = std::min(next, frames) - done;
    PeakScanRun(scan, l, in, n);
    in += n * l.BlockAlign;
    done += n;
    // The counts and flags are copied after every step, so the display at a progress point shows
    // the totals so far.
    std::copy(std::begin(scan.FullCount), std::end(scan.FullCount), thClipCount);
    std::copy(std::begin(scan.YelArray), std::end(scan.YelArray), RedArray);
    std::copy(std::begin(scan.YelArray), std::end(scan.YelArray), YelArray);
    if (done == next && ProgressPoint(schedule, static_cast<Integer>(EffectProgressSmp(done, fromZero)))) {
      // A stopped scan leaves the input at the frame where it stopped, and thGains keeps its
      // previous values.
      thInpStream->SetPosition(inPos + done * l.BlockAlign);
      return;
    }
  }
  thInpStream->SetPosition(inPos + done * l.BlockAlign);
  const TGainSuggestion g = SuggestGains(scan, l.Channels(), PeakFullScale(l.ReadType), thLocked);
  std::copy(std::begin(g.Positions), std::end(g.Positions), thGains);
  // Synchronize runs the message on the user-interface thread, at most once per scan.
  if (g.FullScaleFound) Synchronize(&TGetVolThread::ShowMaxMessage);
  thDoGetVol = true;
}
