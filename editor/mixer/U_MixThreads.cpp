/*
 * Runs the mixer's render passes on worker threads. Each Execute positions its streams, collects
 * the lanes taking part and calls MxrSumPass or MxrBalancePass through RunPass, which turns the
 * pass's result or exception into thErr and thErrText. Pass 1 sums into a temporary stream and
 * leaves the peak in thMaxVal. Pass 2 reads those sums back and balances them against that peak
 * into the output or play stream, so it needs pass 1's thMaxVal and temporary stream, and for
 * Apply Mix the temporary frame size in thOutBlockAlign. Progress reaches the window through
 * ShowProgress and TMxrStatusView, which shows the frame number.
 */
#include "U_MixThreads.h"

#include <vector>

#include "MxrStreamIo.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace {

// What UpdateStatus shows: the frame index in the counter text, both texts repainted.
class TMxrStatusView : public TWorkerStatusView {
 public:
  TMxrStatusView(TStaticText* St, TStaticText* StCap) : ST(St), STCap(StCap) {}
  void ShowStatus(const TWorkerStatus& Status) override {
    // With no counter text nothing is shown. The caption text is only repainted; its words never
    // change here.
    if (ST == nullptr) return;
    ST->SetCaption(IntToStr(Status.Smp));
    ST->Repaint();
    if (STCap != nullptr) STCap->Repaint();
  }

 private:
  TStaticText* ST;
  TStaticText* STCap;
};

}  // namespace

TMxrRenderThread::TMxrRenderThread(TStaticText* xPrgSTxt, TStaticText* xPrgCaptionSTxt)
    : TWorkerThread(std::make_unique<TMxrStatusView>(xPrgSTxt, xPrgCaptionSTxt)) {}

TMxrRenderThread::~TMxrRenderThread() = default;

void TMxrRenderThread::Finish(TMxrPassResult R) {
  thErr = R == TMxrPassResult::Ok           ? kMxrErrNone
          : R == TMxrPassResult::ReadFailed ? kMxrErrRead
                                            : kMxrErrWrite;
}

void TMxrRenderThread::RunPass(const std::function<TMxrPassResult()>& Pass) {
  try {
    // A failure left from earlier writes is taken and dropped first, so the text taken after
    // WriteFailed belongs to this pass.
    mxrio::TakeWriteFailure();
    const TMxrPassResult r = Pass();
    Finish(r);
    if (r == TMxrPassResult::WriteFailed) thErrText = mxrio::TakeWriteFailure();
  } catch (const std::exception& e) {
    // An EReadError counts as a read failure, and every other exception as a write failure.
    thErr = dynamic_cast<const EReadError*>(&e) != nullptr ? kMxrErrRead : kMxrErrWrite;
    thErrText = e.what();
  }
}

void TMixOutApplyThread::Execute() {
  thMaxVal = 0;
  const TOutInfo& o = thMxrOutInfo;
  const Int64 size = thMxrOutStream->Size();
  // Frames after the header. A zero BlockAlign, or a file no longer than its header, gives 0. For
  // example, 44 header bytes plus 176400 data bytes at BlockAlign 4 give 44100 frames.
  NumSmpl = o.BlockAlign == 0 || size <= o.HdrSize
                ? 0
                : static_cast<std::uint32_t>((size - o.HdrSize) / o.BlockAlign);
  // Sums are held as 4 bytes per channel, so a stereo temporary frame is 8 bytes. Pass 2 divides
  // the temporary stream's size by this.
  thOutBlockAlign = o.NumChn * 4;
  std::vector<TMxrPassLane> lanes;
  for (int n = 0; n < kMxrLanes; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // A lane with end 0 or no stream is left out. The lanes kept carry their own index's ChStart
    // and MixChans.
    if (thMxrChanEnd[i] == 0 || thMxrChStream[i] == nullptr) continue;
    lanes.push_back({thMxrChStream[i], o.ChStart[i], thMxrChanEnd[i], thMxrChanInfo[i].MixChans});
  }
  try {
    // A failing seek is reported as a read failure, and the pass never runs.
    thMxrOutStream->SetPosition(o.HdrSize);
  } catch (...) {
    Finish(TMxrPassResult::ReadFailed);
    return;
  }
  std::int32_t peak = 0;
  RunPass(
      [&] { return MxrSumPass(*thMxrOutStream, o, NumSmpl, 1, lanes, *thTmpIntStream, peak, Progress()); });
  thMaxVal = peak;
}

void TMixOutApplyThread_2::Execute() {
  const TOutInfo& o = thMxrOutInfo;
  try {
    thMxrOutStream->SetPosition(o.HdrSize);
    thTmpIntStream->SetPosition(0);
    // The frame count comes from the sums pass 1 wrote, not from the output's size.
    NumSmple = thOutBlockAlign > 0 ? static_cast<std::uint32_t>(thTmpIntStream->Size() / thOutBlockAlign) : 0;
  } catch (...) {
    Finish(TMxrPassResult::ReadFailed);
    return;
  }
  RunPass(
      [&] { return MxrBalancePass(*thTmpIntStream, o, NumSmple, thMaxVal, *thMxrOutStream, Progress()); });
}

void TMixPlayApplyThread::Execute() {
  const TOutInfo& o = thMxrOutInfo;
  std::uint32_t inPos = 1;
  try {
    // The frame, counted from 1, at which the output stream stands. For example, header 44,
    // BlockAlign 4 and position 84 give frame 11, and the preview starts there.
    inPos = static_cast<std::uint32_t>((thMxrOutStream->Position() - o.HdrSize) / o.BlockAlign + 1);
  } catch (...) {
    Finish(TMxrPassResult::ReadFailed);
    return;
  }
  std::vector<TMxrPassLane> lanes{{thMxrInpStream, thChStart, thStop2, thDoChan}};
  // peak starts from the thMaxVal the window set, not from zero.
  std::int32_t peak = thMaxVal;
  RunPass([&] {
    return MxrSumPass(*thMxrOutStream, o, thNumSmpl + 1, inPos, lanes, *thTmpStream, peak, Progress());
  });
  thMaxVal = peak;
}

void TMixPlayApplyThread_2::Execute() {
  RunPass([&] {
    return MxrBalancePass(*thTmpStream, thMxrOutInfo, thNumSmpl + 1, thMaxVal, *thPlayStream, Progress());
  });
}
