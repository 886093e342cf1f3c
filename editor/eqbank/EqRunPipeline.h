// The large-block path of an equalizer run, spread over the cores. The frames go through
// in segments of whole blocks; each segment is decoded, low-pass filtered band by band,
// high-pass filtered, summed, saturated and packed by whichever thread is free, while
// every section still runs through the segments in order with exactly its own carried
// values: full blocks hand a section its last two values and nothing else, so this gives
// the bytes and the state of the block-by-block run. The calling thread commits the
// segments in order (clip counts, stream positions, progress points); an Esc there puts
// back the filter state of that point, however far the other threads had run ahead.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "EqFrameStage.h"
#include "EqParallel.h"

// Frames [from, from + n) counted from the pipeline's first frame, ending at block
// lastBlock of the run.
struct TEqSegment {
  Integer lastBlock;
  Int64 from;
  int n;
};

template <int Bands>
class TEqPipeline {
 public:
  struct TSetup {
    TEqTaskPool* pool;
    const TEqFrameStage* stage;
    const TEqBandCoefs* set;
    const TEqRunFields* f;  // gains; read only while the pipeline runs
    TEqFilterState<Bands>* st;
    const Byte* in;  // the pipeline's first input frame
    Byte* out;       // where its first output frame goes
    bool packAhead;  // output frames may be written before their segment is committed
  };
  // Commit of segment j on the calling thread, in order, after its frames are written and
  // its clips counted: false stops the run there.
  using TCommit = std::function<bool(int j)>;

  TEqPipeline(const TSetup& s, const std::vector<TEqSegment>& segs, Cardinal* clipCounts, bool* red)
      : s_(s), segs_(segs), clipCounts_(clipCounts), red_(red), used_(s.stage->usedCount) {
    int longest = 0;
    for (const TEqSegment& g : segs_) longest = std::max(longest, g.n);
    seg_ = longest;
    // Enough segments in flight that every thread finds work while the slowest section
    // catches up, within a bounded amount of memory.
    const size_t perSlot =
        static_cast<size_t>(std::max(used_, 1)) * (Bands + 2) * (seg_ + 2) * sizeof(Integer);
    const size_t budget = size_t{32} << 20;
    const size_t want = std::max<size_t>(std::min<size_t>(4 * s.pool->Threads(), budget / perSlot), 2);
    ring_ = static_cast<int>(std::max<size_t>(std::min(want, segs_.size()), 1));
    const size_t slotsTimesUsed = static_cast<size_t>(ring_) * used_;
    x_.reset(new Integer[slotsTimesUsed * (seg_ + 2)]);
    lb_.reset(new Integer[slotsTimesUsed * Bands * (seg_ + 2)]);
    out_.reset(new Integer[slotsTimesUsed * seg_]);
    snaps_.resize(slotsTimesUsed * Bands);
    slots_.resize(ring_);
    for (TSlot& sl : slots_) sl.Reset(-1, used_);
    slotClips_.reset(new TSlotClips[ring_]);
    for (int u = 0; u < used_; ++u) {
      const int c = s.stage->used[u];
      for (int k = 0; k < Bands; ++k) {
        TChain& ch = chains_[u][k];
        ch.y[0] = s.st->EqLPOut[c][k][0];
        ch.y[1] = s.st->EqLPOut[c][k][1];
        ch.z[0] = s.st->EqHPOut[c][k][0];
        ch.z[1] = s.st->EqHPOut[c][k][1];
        ch.L[0] = s.st->EqLPIntCarry[c][k][0];
        ch.L[1] = s.st->EqLPIntCarry[c][k][1];
      }
    }
  }

  // Runs every segment; false when a commit stopped it. The filter state is left as the
  // block-by-block run leaves it after the last committed segment.
  bool Run(const TCommit& commit) {
    commit_ = &commit;
    s_.pool->RunOnEach([this](int slot) { Work(slot); });
    KeepStateAt(stoppedAt_ >= 0 ? stoppedAt_ : static_cast<int>(segs_.size()) - 1);
    return stoppedAt_ < 0;
  }

 private:
  enum TKind { kNone, kCommit, kPack, kSum, kHigh, kLow, kDecode };
  struct TTask {
    TKind kind = kNone;
    int seg = 0, u = 0, k = 0;
  };
  // A band's carried values, a cache line of its own for the thread that runs it.
  struct alignas(64) TChain {
    Extended y[2], z[2];  // carried low-pass and high-pass outputs
    Integer L[2];         // carried rounded low-pass outputs
  };
  // Where the band's two sections stand; kept apart from the values, under the lock.
  struct TChainStep {
    int lowNext = 0, highNext = 0;
    bool lowBusy = false, highBusy = false;
  };
  struct TSnap {
    Extended y[2], z[2];
    Integer L[2];
  };
  // A segment in flight, under the lock.
  struct TSlot {
    int seg = -1;
    bool decoded = false;
    int sumsDone = 0;
    int packState = 0;  // 0 waiting, 1 running, 2 done
    int bandsDone[kEqChannels] = {};
    int sumState[kEqChannels] = {};
    void Reset(int s, int used) {
      seg = s;
      decoded = false;
      sumsDone = packState = 0;
      for (int u = 0; u < used; ++u) bandsDone[u] = sumState[u] = 0;
    }
  };
  // Its clip counts, written by the sums outside the lock.
  struct alignas(64) TSlotClips {
    Cardinal clips[kEqChannels] = {};
    bool red[kEqChannels] = {};
  };

  int SlotOf(int seg) const { return seg % ring_; }
  Integer* X(int slot, int u) { return &x_[(static_cast<size_t>(slot) * used_ + u) * (seg_ + 2)]; }
  // A band's rounded low-pass values (after two carried ones), overwritten in place by
  // its gained high-pass outputs.
  Integer* LB(int slot, int u, int k) {
    return &lb_[((static_cast<size_t>(slot) * used_ + u) * Bands + k) * (seg_ + 2)];
  }
  Integer* Out(int slot, int u) { return &out_[(static_cast<size_t>(slot) * used_ + u) * seg_]; }
  TSnap& Snap(int slot, int u, int k) { return snaps_[(static_cast<size_t>(slot) * used_ + u) * Bands + k]; }

  // The ready task of the oldest segment, the later stages first; under the lock.
  TTask Pick(int thread) {
    const int nSeg = static_cast<int>(segs_.size());
    if (thread == 0 && commitNext_ < nSeg) {
      const TSlot& sl = slots_[SlotOf(commitNext_)];
      if (sl.seg == commitNext_ && (sl.packState == 2 || (!s_.packAhead && sl.sumsDone == used_)))
        return {kCommit, commitNext_, 0, 0};
    }
    TTask best;
    auto offer = [&](TKind kind, int seg, int u, int k) {
      if (best.kind == kNone || seg < best.seg || (seg == best.seg && kind < best.kind))
        best = {kind, seg, u, k};
    };
    for (int j = commitNext_; j < decodeNext_; ++j) {
      const TSlot& sl = slots_[SlotOf(j)];
      if (s_.packAhead && sl.sumsDone == used_ && sl.packState == 0) {
        offer(kPack, j, 0, 0);
        break;  // nothing older can be waiting
      }
      for (int u = 0; u < used_; ++u)
        if (sl.bandsDone[u] == Bands && sl.sumState[u] == 0) offer(kSum, j, u, 0);
      if (best.kind != kNone) break;
    }
    for (int u = 0; u < used_; ++u)
      for (int k = 0; k < Bands; ++k) {
        const TChainStep& ch = steps_[u][k];
        if (!ch.highBusy && ch.highNext < ch.lowNext) offer(kHigh, ch.highNext, u, k);
        if (!ch.lowBusy && ch.lowNext < nSeg && slots_[SlotOf(ch.lowNext)].seg == ch.lowNext &&
            slots_[SlotOf(ch.lowNext)].decoded)
          offer(kLow, ch.lowNext, u, k);
      }
    if (decodeNext_ < nSeg && decodeNext_ < commitNext_ + ring_) offer(kDecode, decodeNext_, 0, 0);
    // Mark it taken.
    switch (best.kind) {
      case kPack:
        slots_[SlotOf(best.seg)].packState = 1;
        break;
      case kSum:
        slots_[SlotOf(best.seg)].sumState[best.u] = 1;
        break;
      case kHigh:
        steps_[best.u][best.k].highBusy = true;
        break;
      case kLow:
        steps_[best.u][best.k].lowBusy = true;
        break;
      case kDecode:
        slots_[SlotOf(best.seg)].Reset(best.seg, used_);
        ++decodeNext_;
        break;
      default:
        break;
    }
    return best;
  }

  // Marks t done; under the lock.
  void Done(const TTask& t) {
    TSlot& sl = slots_[SlotOf(t.seg)];
    switch (t.kind) {
      case kDecode:
        sl.decoded = true;
        break;
      case kLow:
        steps_[t.u][t.k].lowBusy = false;
        ++steps_[t.u][t.k].lowNext;
        break;
      case kHigh:
        steps_[t.u][t.k].highBusy = false;
        ++steps_[t.u][t.k].highNext;
        ++sl.bandsDone[t.u];
        break;
      case kSum:
        sl.sumState[t.u] = 2;
        ++sl.sumsDone;
        break;
      case kPack:
        sl.packState = 2;
        break;
      default:
        break;
    }
  }

  void Work(int thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (finished_ || stop_) break;
      const TTask t = Pick(thread);
      if (t.kind == kNone) {
        ++waiting_;
        wake_.wait(lock);
        --waiting_;
        continue;
      }
      lock.unlock();
      bool go = true;
      if (t.kind == kCommit) {
        try {
          go = Commit(t.seg);
        } catch (...) {
          // The helpers stop too; the caller sees the exception.
          lock.lock();
          stop_ = true;
          wake_.notify_all();
          throw;
        }
      } else {
        Execute(t);
      }
      lock.lock();
      if (t.kind == kCommit) {
        if (!go) {
          stop_ = true;
          stoppedAt_ = t.seg;
        } else if (++commitNext_ == static_cast<int>(segs_.size())) {
          finished_ = true;
        }
      } else {
        Done(t);
      }
      if (waiting_ > 0) wake_.notify_all();
    }
    // Nobody waits for work that will never come.
    if (waiting_ > 0) wake_.notify_all();
  }

  void Execute(const TTask& t) {
    const TEqSegment& g = segs_[t.seg];
    const int slot = SlotOf(t.seg);
    const TEqFrameStage& stage = *s_.stage;
    switch (t.kind) {
      case kDecode: {
        const Byte* frames = s_.in + g.from * stage.blockAlign;
        for (int u = 0; u < used_; ++u) {
          const int c = stage.used[u];
          Integer* x = X(slot, u);
          if (t.seg == 0) {
            x[0] = s_.st->EqInCarry[c][0];
            x[1] = s_.st->EqInCarry[c][1];
          } else {
            stage.DecodeChannel(frames - 2 * stage.blockAlign, 2, c, x);
          }
          stage.DecodeChannel(frames, g.n, c, x + 2);
        }
        break;
      }
      case kLow: {
        TChain& ch = chains_[t.u][t.k];
        EqLowPass(X(slot, t.u) + 2, g.n, s_.set[t.k], ch.y, LB(slot, t.u, t.k) + 2);
        TSnap& sn = Snap(slot, t.u, t.k);
        sn.y[0] = ch.y[0];
        sn.y[1] = ch.y[1];
        break;
      }
      case kHigh: {
        TChain& ch = chains_[t.u][t.k];
        Integer* lb = LB(slot, t.u, t.k);
        lb[0] = ch.L[0];
        lb[1] = ch.L[1];
        ch.L[0] = lb[g.n];
        ch.L[1] = lb[g.n + 1];
        EqHighPass(lb + 2, g.n, s_.set[t.k], s_.f->thGains[t.k], ch.z, lb);
        TSnap& sn = Snap(slot, t.u, t.k);
        sn.z[0] = ch.z[0];
        sn.z[1] = ch.z[1];
        sn.L[0] = ch.L[0];
        sn.L[1] = ch.L[1];
        break;
      }
      case kSum: {
        TSlotClips& sc = slotClips_[slot];
        const int c = stage.used[t.u];
        Integer* out = Out(slot, t.u);
        EqSumBands(LB(slot, t.u, 0), Bands, seg_ + 2, g.n, s_.f->thMainGain[c], out);
        sc.clips[t.u] = 0;
        sc.red[t.u] = false;
        stage.Clip(out, g.n, g.n, sc.clips[t.u], sc.red[t.u]);
        break;
      }
      case kPack:
        PackSegment(t.seg);
        break;
      default:
        break;
    }
  }

  void PackSegment(int j) {
    const TEqSegment& g = segs_[j];
    const int slot = SlotOf(j);
    const TEqFrameStage& stage = *s_.stage;
    const Integer* chOut[kEqChannels] = {};
    for (int u = 0; u < used_; ++u) chOut[stage.used[u]] = Out(slot, u);
    stage.Pack(s_.in + g.from * stage.blockAlign, g.n, chOut, s_.out + g.from * stage.outAlign);
  }

  bool Commit(int j) {
    if (!s_.packAhead) PackSegment(j);
    const TSlotClips& sc = slotClips_[SlotOf(j)];
    for (int u = 0; u < used_; ++u) {
      const int c = s_.stage->used[u];
      clipCounts_[c] += sc.clips[u];  // wraps as counting one by one does
      if (sc.red[u]) red_[c] = true;
    }
    return (*commit_)(j);
  }

  // The filter state as the block-by-block run leaves it after segment j.
  void KeepStateAt(int j) {
    const int slot = SlotOf(j), n = segs_[j].n;
    TEqFilterState<Bands>& st = *s_.st;
    for (int u = 0; u < used_; ++u) {
      const int c = s_.stage->used[u];
      for (int k = 0; k < Bands; ++k) {
        const TSnap& sn = Snap(slot, u, k);
        st.EqLPOut[c][k][0] = sn.y[0];
        st.EqLPOut[c][k][1] = sn.y[1];
        st.EqHPOut[c][k][0] = sn.z[0];
        st.EqHPOut[c][k][1] = sn.z[1];
        st.EqLPIntCarry[c][k][0] = sn.L[0];
        st.EqLPIntCarry[c][k][1] = sn.L[1];
      }
      const Integer* x = X(slot, u);
      for (int i = 0; i < 2 + kEqBlockFrames; ++i) st.EqInSmpls[c][i] = x[n - kEqBlockFrames + i];
      st.EqInCarry[c][0] = x[n];
      st.EqInCarry[c][1] = x[n + 1];
      for (int i = 0; i < kEqBlockFrames; ++i) st.EqChOut[c][i] = Out(slot, u)[n - kEqBlockFrames + i];
    }
  }

  const TSetup s_;
  const std::vector<TEqSegment>& segs_;
  Cardinal* const clipCounts_;
  bool* const red_;
  const int used_;
  int seg_ = 0;   // frames of the longest segment
  int ring_ = 2;  // segments in flight
  std::unique_ptr<Integer[]> x_, lb_, out_;
  std::vector<TSnap> snaps_;
  std::vector<TSlot> slots_;
  std::unique_ptr<TSlotClips[]> slotClips_;
  TChain chains_[kEqChannels][Bands];
  TChainStep steps_[kEqChannels][Bands];
  const TCommit* commit_ = nullptr;

  std::mutex mutex_;
  std::condition_variable wake_;
  int waiting_ = 0;
  int decodeNext_ = 0, commitNext_ = 0;
  bool finished_ = false, stop_ = false;
  int stoppedAt_ = -1;
};
