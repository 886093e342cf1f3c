#include "EqRun.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "EqFrameStage.h"
#include "EqParallel.h"
#include "EqRunPipeline.h"

bool EqFrameGeometryValid(const TEqRunFields& f) {
  if (f.thBits != 16 && f.thBits != 24) return false;
  // The frame buffer holds eight channels of the sample width.
  const int frameMax = kEqChannels * (f.thBits / 8);
  if (f.thBlockAlign < 1 || f.thBlockAlign > frameMax) return false;
  if (f.thOutputTwo && f.thPlayBlockAlign > frameMax) return false;
  return true;
}

static Int64 EqRunFrames(const TEqRunFields& f) {
  const Int64 full = std::max<Integer>(f.thFullEQFrames, 0);
  const Int64 part = std::max<Integer>(f.thPartEQFrames, 0);
  return full * kEqBlockFrames + part;
}

Int64 EqRunInputBytes(const TEqRunFields& f) { return EqRunFrames(f) * f.thBlockAlign; }

Int64 EqRunOutputBytes(const TEqRunFields& f) {
  return EqRunFrames(f) * (f.thOutputTwo ? f.thPlayBlockAlign : f.thBlockAlign);
}

namespace {

// Stretches of at least this many blocks between progress points go through the cores in
// segments of at most kEqSegmentBlocks; shorter ones run block by block.
constexpr Integer kEqSegmentMinBlocks = 64;
constexpr Integer kEqSegmentBlocks = 1000;

template <int Bands>
class TEqRun {
 public:
  TEqRun(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEqFilterState<Bands>& st)
      : f_(f), io_(io), hooks_(hooks), st_(st), stage_(f) {}

  bool Execute() {
    ShowStatus();
    if (!EqFrameGeometryValid(f_) || f_.thPartEQFrames > 15) return false;
    if (io_.InPos < 0 || io_.InSize - io_.InPos < EqRunInputBytes(f_)) throw EReadError("Stream read error");
    if (io_.OutPos < 0 || io_.OutSize - io_.OutPos < EqRunOutputBytes(f_))
      throw EWriteError("Stream write error");
    // Any rate the table lacks takes the 44,100 Hz set, as the dialogs choose.
    set_ = EqCoefSet<Bands>(f_.thSr >= 0 && f_.thSr < kEqRateSets ? f_.thSr : 0);

    if (f_.thFirst)
      for (int u = 0; u < stage_.usedCount; ++u)
        st_.EqInCarry[stage_.used[u]][0] = st_.EqInCarry[stage_.used[u]][1] = 0;

    const Integer interval = f_.thDoPrev ? 50 : 1000;
    const Integer full = f_.thFullEQFrames;
    for (Integer b = 1; b <= full;) {
      const Integer last = NextPoint(b, interval, full);
      if (last - b + 1 < kEqSegmentMinBlocks) {
        for (Integer k = b; k <= last; ++k) FullBlock(k == 1 && f_.thFirst);
        b = last + 1;
        if (last % interval == 0 && !ProgressPoint(last)) return false;
        continue;
      }
      // Every following stretch long enough, through the cores in one go.
      std::vector<TEqSegment> segs;
      Int64 from = 0;
      Integer next = b;
      while (next <= full) {
        const Integer l = NextPoint(next, interval, full);
        if (l - next + 1 < kEqSegmentMinBlocks) break;
        // Equal segments of at most kEqSegmentBlocks each.
        const Integer blocks = l - next + 1;
        const Integer pieces = (blocks + kEqSegmentBlocks - 1) / kEqSegmentBlocks;
        for (Integer p = 0, done = 0; p < pieces; ++p) {
          const Integer upTo = blocks * (p + 1) / pieces;
          const int n = static_cast<int>(upTo - done) * kEqBlockFrames;
          segs.push_back({next - 1 + upTo, from, n});
          from += n;
          done = upTo;
        }
        next = l + 1;
      }
      if (!Pipeline(segs, b == 1 && f_.thFirst, interval)) return false;
      b = next;
    }
    if (f_.thPartEQFrames < 1) return true;
    PartialBlock(f_.thPartEQFrames, full <= 0 && f_.thFirst);
    return true;
  }

 private:
  void ShowStatus() {
    if (hooks_.Status) hooks_.Status(status_, f_);
  }

  const Byte* InFrames() const { return io_.In + io_.InPos; }

  // Reads n frames of the block into EqInSmpls behind the carried inputs.
  void ReadBlock(int n) {
    const Byte* frame = InFrames();
    for (int u = 0; u < stage_.usedCount; ++u) {
      const int c = stage_.used[u];
      Integer* x = st_.EqInSmpls[c];
      x[0] = st_.EqInCarry[c][0];
      x[1] = st_.EqInCarry[c][1];
      stage_.DecodeChannel(frame, n, c, x + 2);
      for (int i = n; i < kEqBlockFrames; ++i) x[2 + i] = 0;
    }
  }

  // Runs the bank over the block, saturates, and writes its first n frames.
  void FilterAndWrite(int n, bool clearStart) {
    const Integer* chOut[kEqChannels] = {};
    for (int u = 0; u < stage_.usedCount; ++u) {
      const int c = stage_.used[u];
      EqBankBlock<Bands>(st_, set_, c, f_.thGains, f_.thMainGain[c], clearStart);
      stage_.Clip(st_.EqChOut[c], kEqBlockFrames, n, f_.thClipCount[c], status_.ChRed[c]);
      chOut[c] = st_.EqChOut[c];
    }
    stage_.Pack(InFrames(), n, chOut, io_.Out + io_.OutPos);
    io_.InPos += Int64{n} * stage_.blockAlign;
    io_.OutPos += Int64{n} * stage_.outAlign;
  }

  void FullBlock(bool clearStart) {
    ReadBlock(kEqBlockFrames);
    for (int u = 0; u < stage_.usedCount; ++u) {
      const int c = stage_.used[u];
      st_.EqInCarry[c][0] = st_.EqInSmpls[c][16];
      st_.EqInCarry[c][1] = st_.EqInSmpls[c][17];
    }
    FilterAndWrite(kEqBlockFrames, clearStart);
  }

  // The partial last block: zero-padded to 16 frames, EqInCarry left as it was.
  void PartialBlock(int n, bool clearStart) {
    ReadBlock(n);
    FilterAndWrite(n, clearStart);
  }

  static Integer NextPoint(Integer b, Integer interval, Integer full) {
    return static_cast<Integer>(std::min<Int64>(full, Int64{b - 1} / interval * interval + interval));
  }

  // Status and Esc poll after block b; false when Esc stops the run.
  bool ProgressPoint(Integer b) {
    status_.Smp = b;
    ShowStatus();
    return !(hooks_.EscPressed && hooks_.EscPressed());
  }

  // The segments through the cores; false when Esc stopped the run at a progress point.
  bool Pipeline(const std::vector<TEqSegment>& segs, bool clearStart, Integer interval) {
    if (clearStart)
      for (int u = 0; u < stage_.usedCount; ++u) EqClearChannelFilters(st_, stage_.used[u]);
    if (!pool_)
      pool_ = std::make_unique<TEqTaskPool>(hooks_.Threads > 0 ? hooks_.Threads : EqDefaultThreads());
    typename TEqPipeline<Bands>::TSetup setup;
    setup.pool = pool_.get();
    setup.stage = &stage_;
    setup.set = set_;
    setup.f = &f_;
    setup.st = &st_;
    setup.in = InFrames();
    setup.out = io_.Out + io_.OutPos;
    // Bytes the caller keeps are overwritten only by frames the run completes.
    setup.packAhead = io_.OutPos >= io_.OutKept;
    TEqPipeline<Bands> pipeline(setup, segs, f_.thClipCount, status_.ChRed);
    return pipeline.Run([&](int j) {
      io_.InPos += Int64{segs[j].n} * stage_.blockAlign;
      io_.OutPos += Int64{segs[j].n} * stage_.outAlign;
      const Integer b = segs[j].lastBlock;
      return b % interval != 0 || ProgressPoint(b);
    });
  }

  TEqRunFields& f_;
  TEqRunIo& io_;
  const TEqRunHooks& hooks_;
  TEqFilterState<Bands>& st_;
  TEqFrameStage stage_;
  TEqRunStatus status_;
  const TEqBandCoefs* set_ = nullptr;
  std::unique_ptr<TEqTaskPool> pool_;
};

}  // namespace

bool EQ15Run(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEq15State& state) {
  return TEqRun<15>(f, io, hooks, state).Execute();
}
bool EQ7Run(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEq7State& state) {
  return TEqRun<7>(f, io, hooks, state).Execute();
}
bool EQ3Run(TEqRunFields& f, TEqRunIo& io, const TEqRunHooks& hooks, TEq3State& state) {
  return TEqRun<5>(f, io, hooks, state).Execute();
}
