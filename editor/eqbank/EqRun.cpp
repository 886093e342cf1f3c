#include "EqRun.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "EqFrameStage.h"
#include "EqParallel.h"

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

// Stretches of at least this many blocks between progress points go through the bank
// in one piece per band, spread over the cores; shorter ones run block by block.
constexpr Integer kEqSegmentMinBlocks = 64;
// Up to this many such stretches go through the cores at a time, within this much
// memory for the band outputs: fewer meetings of the threads.
constexpr size_t kEqStretchChunks = 16;
constexpr size_t kEqStretchBytes = size_t{32} << 20;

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
      // Whole stretches between progress points, several at a time.
      if (!pool_) StartPool(interval, full);
      chunks_.clear();
      int from = 0;
      Integer next = b;
      while (next <= full && static_cast<int>(chunks_.size()) < maxChunks_) {
        const Integer l = NextPoint(next, interval, full);
        if (l - next + 1 < kEqSegmentMinBlocks) break;
        const int n = static_cast<int>(l - next + 1) * kEqBlockFrames;
        chunks_.push_back({l, from, n});
        from += n;
        next = l + 1;
      }
      if (!Stretch(b == 1 && f_.thFirst, interval)) return false;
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
      for (int i = 0; i < n; ++i) x[2 + i] = stage_.Decode(frame + i * stage_.blockAlign, c);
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

  void StartPool(Integer interval, Integer full) {
    pool_ = std::make_unique<TEqTaskPool>(hooks_.Threads > 0 ? hooks_.Threads : EqDefaultThreads());
    const int used = std::max(stage_.usedCount, 1);
    stride_ = static_cast<int>(std::min<Integer>(interval, full)) * kEqBlockFrames;
    const size_t perChunk = static_cast<size_t>(used) * Bands * stride_ * sizeof(Integer);
    maxChunks_ = static_cast<int>(std::clamp<size_t>(kEqStretchBytes / perChunk, 1, kEqStretchChunks));
    const size_t span = static_cast<size_t>(maxChunks_) * stride_;
    x_.assign(used * (span + 2), 0);
    band_.assign(used * Bands * span, 0);
    out_.assign(used * span, 0);
    lp_.assign(static_cast<size_t>(pool_->Threads()) * (stride_ + 2), 0);
    snaps_.assign(static_cast<size_t>(maxChunks_) * used * Bands, TSnap{});
    chunkClips_.assign(static_cast<size_t>(maxChunks_) * used, 0);
    chunkRed_.assign(static_cast<size_t>(maxChunks_) * used, 0);
  }

  // The stretches of chunks_ in one piece per band and channel, spread over the cores:
  // full blocks hand each section exactly its last two values and nothing else, so this
  // gives the values of the block-by-block run. The filters may run ahead of a progress
  // point; an Esc there puts back the state they had at that point.
  bool Stretch(bool clearStart, Integer interval) {
    const int used = stage_.usedCount;
    const int nChunks = static_cast<int>(chunks_.size());
    const int total = chunks_.back().from + chunks_.back().n;
    const Byte* frames = InFrames();
    for (int u = 0; u < used; ++u) {
      const int c = stage_.used[u];
      Integer* x = XRow(u);
      x[0] = st_.EqInCarry[c][0];
      x[1] = st_.EqInCarry[c][1];
      for (int i = 0; i < total; ++i) x[2 + i] = stage_.Decode(frames + i * stage_.blockAlign, c);
      if (clearStart) EqClearChannelFilters(st_, c);
    }
    // The last band of a channel to finish sums the channel, with no further meeting.
    for (int u = 0; u < used; ++u) bandsLeft_[u].store(Bands);
    pool_->Run(used * Bands, [&](int t, int slot) {
      const int u = t / Bands, k = t % Bands, c = stage_.used[u];
      Integer* L = &lp_[static_cast<size_t>(slot) * (stride_ + 2)];
      L[0] = st_.EqLPIntCarry[c][k][0];
      L[1] = st_.EqLPIntCarry[c][k][1];
      for (int j = 0; j < nChunks; ++j) {
        const TChunk& ch = chunks_[j];
        EqLowPass(XRow(u) + 2 + ch.from, ch.n, set_[k], st_.EqLPOut[c][k], L + 2);
        EqHighPass(L + 2, ch.n, set_[k], f_.thGains[k], st_.EqHPOut[c][k], BandRow(u, k) + ch.from);
        L[0] = L[ch.n];
        L[1] = L[ch.n + 1];
        TSnap& s = Snap(j, u, k);
        s.y[0] = st_.EqLPOut[c][k][0];
        s.y[1] = st_.EqLPOut[c][k][1];
        s.z[0] = st_.EqHPOut[c][k][0];
        s.z[1] = st_.EqHPOut[c][k][1];
        s.L[0] = L[0];
        s.L[1] = L[1];
      }
      st_.EqLPIntCarry[c][k][0] = L[0];
      st_.EqLPIntCarry[c][k][1] = L[1];
      if (bandsLeft_[u].fetch_sub(1, std::memory_order_acq_rel) == 1) SumChannel(u);
    });
    const Integer* chOut[kEqChannels] = {};
    for (int j = 0; j < nChunks; ++j) {
      const TChunk& ch = chunks_[j];
      for (int u = 0; u < used; ++u) {
        const int c = stage_.used[u];
        chOut[c] = OutRow(u) + ch.from;
        f_.thClipCount[c] += chunkClips_[static_cast<size_t>(j) * used + u];  // wraps as counting does
        if (chunkRed_[static_cast<size_t>(j) * used + u]) status_.ChRed[c] = true;
      }
      stage_.Pack(InFrames(), ch.n, chOut, io_.Out + io_.OutPos);
      io_.InPos += Int64{ch.n} * stage_.blockAlign;
      io_.OutPos += Int64{ch.n} * stage_.outAlign;
      if (ch.lastBlock % interval == 0 && !ProgressPoint(ch.lastBlock)) {
        KeepStateAt(j);
        return false;
      }
    }
    KeepStateAt(nChunks - 1);
    return true;
  }

  // Band sum, channel gain and saturation of channel u for every chunk of the stretch;
  // the clip counts are kept per chunk until the chunk's frames are written.
  void SumChannel(int u) {
    const int used = stage_.usedCount, c = stage_.used[u];
    for (size_t j = 0; j < chunks_.size(); ++j) {
      const TChunk& ch = chunks_[j];
      Integer* out = OutRow(u) + ch.from;
      EqSumBands(BandRow(u, 0) + ch.from, Bands, BandStride(), ch.n, f_.thMainGain[c], out);
      Cardinal clips = 0;
      bool red = false;
      stage_.Clip(out, ch.n, ch.n, clips, red);
      chunkClips_[j * used + u] = clips;
      chunkRed_[j * used + u] = red;
    }
  }

  // The filter state as the block-by-block run leaves it after chunk j.
  void KeepStateAt(int j) {
    const int end = chunks_[j].from + chunks_[j].n;
    for (int u = 0; u < stage_.usedCount; ++u) {
      const int c = stage_.used[u];
      for (int k = 0; k < Bands; ++k) {
        const TSnap& s = Snap(j, u, k);
        st_.EqLPOut[c][k][0] = s.y[0];
        st_.EqLPOut[c][k][1] = s.y[1];
        st_.EqHPOut[c][k][0] = s.z[0];
        st_.EqHPOut[c][k][1] = s.z[1];
        st_.EqLPIntCarry[c][k][0] = s.L[0];
        st_.EqLPIntCarry[c][k][1] = s.L[1];
      }
      const Integer* x = XRow(u);
      for (int i = 0; i < 2 + kEqBlockFrames; ++i) st_.EqInSmpls[c][i] = x[end - kEqBlockFrames + i];
      st_.EqInCarry[c][0] = x[end];
      st_.EqInCarry[c][1] = x[end + 1];
      for (int i = 0; i < kEqBlockFrames; ++i) st_.EqChOut[c][i] = OutRow(u)[end - kEqBlockFrames + i];
    }
  }

  struct TChunk {
    Integer lastBlock;  // the block that ends the chunk
    int from, n;        // its frames within the stretch
  };
  struct TSnap {
    Extended y[2], z[2];
    Integer L[2];
  };

  size_t Span() const { return static_cast<size_t>(maxChunks_) * stride_; }
  int BandStride() const { return static_cast<int>(Span()); }
  TSnap& Snap(int j, int u, int k) {
    return snaps_[(static_cast<size_t>(j) * stage_.usedCount + u) * Bands + k];
  }
  Integer* XRow(int u) { return &x_[static_cast<size_t>(u) * (Span() + 2)]; }
  Integer* BandRow(int u, int k) { return &band_[(static_cast<size_t>(u) * Bands + k) * Span()]; }
  Integer* OutRow(int u) { return &out_[static_cast<size_t>(u) * Span()]; }

  TEqRunFields& f_;
  TEqRunIo& io_;
  const TEqRunHooks& hooks_;
  TEqFilterState<Bands>& st_;
  TEqFrameStage stage_;
  TEqRunStatus status_;
  const TEqBandCoefs* set_ = nullptr;
  std::unique_ptr<TEqTaskPool> pool_;
  int stride_ = 0;     // frames between two progress points
  int maxChunks_ = 1;  // such stretches taken at a time
  std::vector<TChunk> chunks_;
  std::vector<Integer> x_, lp_, band_, out_;
  std::vector<TSnap> snaps_;
  std::vector<Cardinal> chunkClips_;
  std::vector<char> chunkRed_;
  std::atomic<int> bandsLeft_[kEqChannels] = {};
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
