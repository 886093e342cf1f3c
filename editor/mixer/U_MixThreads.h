// The mixer's four render workers: pass 1 (sums and peak) and pass 2 (balance) of Apply Mix
// and of the preview. Each is created suspended, filled through its th fields, resumed and
// waited for by the window, which then reads thMaxVal, thOutBlockAlign, thErr and thErrText. The streams
// handed over are the window's (memory or work-file streams); the worker only uses them.
#pragma once
#include <array>
#include <functional>

#include "MxrPasses.h"
#include "MxrTypes.h"
#include "WorkerThread.h"

class TStaticText;

// thErr values: the pass finished, or a read or a write failed part way.
constexpr Integer kMxrErrNone = 0;
constexpr Integer kMxrErrRead = 1;
constexpr Integer kMxrErrWrite = 2;

class TMxrRenderThread : public TWorkerThread {
 public:
  // CustCreate: suspended, not freed on terminate; UpdateStatus shows Smp in xPrgSTxt.
  TMxrRenderThread(TStaticText* xPrgSTxt, TStaticText* xPrgCaptionSTxt);
  ~TMxrRenderThread() override;

  TOutInfo thMxrOutInfo;
  Integer thMaxVal = 0;
  Integer thOutBlockAlign = 0;
  Integer thErr = kMxrErrNone;
  String thErrText;  // what stopped the pass when it says more than thErr (a failed read's file and reason)

 protected:
  TWorkerStatus StatusShown() const override { return {}; }
  // Runs Pass and keeps its result; an exception it throws stops the pass as a failure with
  // its text, never as a pass done.
  void RunPass(const std::function<TMxrPassResult()>& Pass);
  void Finish(TMxrPassResult R);
  TMxrProgress Progress() {
    return [this](std::int32_t s) { ShowProgress(s); };
  }
};

// Pass 1 of Apply Mix: the output's frames plus every lane taking part.
class TMixOutApplyThread : public TMxrRenderThread {
 public:
  using TMxrRenderThread::TMxrRenderThread;
  ~TMixOutApplyThread() override { WaitForRun(); }
  std::array<TMxrChanInfo, kMxrLanes> thMxrChanInfo{};
  std::array<std::uint32_t, kMxrLanes> thMxrChanEnd{};  // 0: the lane takes no part
  TStream* thMxrOutStream = nullptr;
  TStream* thTmpIntStream = nullptr;
  std::array<TStream*, kMxrLanes> thMxrChStream{};
  std::uint32_t NumSmpl = 0;

 protected:
  void Execute() override;
};

// Pass 2 of Apply Mix: the sums balanced into the output from its first sample.
class TMixOutApplyThread_2 : public TMxrRenderThread {
 public:
  using TMxrRenderThread::TMxrRenderThread;
  ~TMixOutApplyThread_2() override { WaitForRun(); }
  TStream* thMxrOutStream = nullptr;
  TStream* thTmpIntStream = nullptr;
  std::uint32_t NumSmple = 0;

 protected:
  void Execute() override;
};

// Pass 1 of the preview: thNumSmpl + 1 output frames from the output's position, one lane.
class TMixPlayApplyThread : public TMxrRenderThread {
 public:
  using TMxrRenderThread::TMxrRenderThread;
  ~TMixPlayApplyThread() override { WaitForRun(); }
  std::uint32_t thNumSmpl = 0;
  std::uint32_t thStop2 = 0;
  std::uint32_t thChStart = 0;
  std::uint16_t thOutPlayCh = 0;
  std::array<std::uint8_t, 8> thDoChan{};
  TStream* thMxrOutStream = nullptr;
  TStream* thTmpStream = nullptr;
  TStream* thMxrInpStream = nullptr;

 protected:
  void Execute() override;
};

// Pass 2 of the preview: thNumSmpl + 1 frames of sums into the play stream.
class TMixPlayApplyThread_2 : public TMxrRenderThread {
 public:
  using TMxrRenderThread::TMxrRenderThread;
  ~TMixPlayApplyThread_2() override { WaitForRun(); }
  std::uint32_t thNumSmpl = 0;
  TStream* thPlayStream = nullptr;
  TStream* thTmpStream = nullptr;

 protected:
  void Execute() override;
};
