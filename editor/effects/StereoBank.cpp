#include "StereoBank.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "EqFilterBank.h"
#include "EqParallel.h"
#include "WaveLE.h"

TStereoFilterState& StereoFilterState() {
  static TStereoFilterState state{};
  return state;
}

namespace {

constexpr int kStBlockFrames = 16;
constexpr Cardinal kStProgressBlocks = 1000;
// Blocks filtered band by band in one go, at most one progress interval. The bands are
// independent until their sum, so a long piece spreads them over the cores.
constexpr Cardinal kStPieceBlocks = kStProgressBlocks;
constexpr int kStPieceFrames = static_cast<int>(kStPieceBlocks) * kStBlockFrames;
constexpr int kStParallelFrames = 64 * kStBlockFrames;

class TStereoRun {
 public:
  TStereoRun(TStereoRunFields& f, TStereoRunIo& io, const TStereoRunHooks& hooks, TStereoFilterState& st)
      : f_(f), io_(io), hooks_(hooks), st_(st), set_(EqCoefs15[0]) {}

  bool Execute() {
    f_.Smp = 0;
    f_.Ch1ClipCount = f_.Ch2ClipCount = 0;
    f_.Ch1Red = f_.Ch2Red = false;
    Status();
    if (f_.thPartStereoFrames >= kStBlockFrames) return false;
    const Int64 frames = Int64{f_.thFullStereoFrames} * kStBlockFrames + f_.thPartStereoFrames;
    if (io_.InPos < 0 || io_.InSize - io_.InPos < frames * 2) throw EReadError("Stream read error");
    if (io_.OutPos < 0 || io_.OutSize - io_.OutPos < frames * 4) throw EWriteError("Stream write error");
    // The first block of a run that starts cleared sees no earlier sample or output.
    bool clearStart = f_.thFirst;
    if (clearStart) st_.InCarry[0] = st_.InCarry[1] = 0;

    const Int64 longest = std::min<Int64>(frames, kStPieceFrames);
    threads_ = longest < kStParallelFrames ? 1 : (hooks_.Threads > 0 ? hooks_.Threads : EqDefaultThreads());
    if (threads_ > 1) pool_ = std::make_unique<TEqTaskPool>(threads_);
    // Room for the longest piece; the last block takes 16 samples whatever it holds.
    piece_ = static_cast<int>(
        std::max<Int64>(kStBlockFrames, (longest + kStBlockFrames - 1) / kStBlockFrames * kStBlockFrames));
    x_.resize(2 + piece_);
    L_.resize(std::size_t(threads_) * (2 + piece_));
    bands_.resize(std::size_t{TStereoFilterState::kBands} * piece_);
    out_.resize(piece_);

    const Cardinal full = f_.thFullStereoFrames;
    for (Cardinal b = 1; b <= full;) {
      const Cardinal toPoint = (b - 1) / kStProgressBlocks * kStProgressBlocks + kStProgressBlocks;
      const Cardinal last = std::min({full, toPoint, b + kStPieceBlocks - 1});
      const int n = static_cast<int>(last - b + 1) * kStBlockFrames;
      Read(n);
      st_.InCarry[0] = x_[n];
      st_.InCarry[1] = x_[n + 1];
      Filter(n, clearStart);
      clearStart = false;
      Write(n, n);
      b = last + 1;
      if (last % kStProgressBlocks == 0) {
        f_.Smp = static_cast<Integer>(last);
        Status();
        if (hooks_.EscPressed && hooks_.EscPressed()) return false;
      }
    }
    const int part = static_cast<int>(f_.thPartStereoFrames);
    if (part == 0) return true;
    // The last block runs on all 16 positions, zeros after the input; the carried input
    // stays that of the last full block.
    Read(part);
    std::fill(x_.begin() + 2 + part, x_.begin() + 2 + kStBlockFrames, 0);
    Filter(kStBlockFrames, clearStart);
    Write(kStBlockFrames, part);
    return true;
  }

 private:
  void Status() {
    if (hooks_.Status) hooks_.Status(f_);
  }

  // n mono samples behind the two carried ones.
  void Read(int n) {
    x_[0] = st_.InCarry[0];
    x_[1] = st_.InCarry[1];
    const Byte* p = io_.In + io_.InPos;
    for (int i = 0; i < n; ++i) x_[2 + i] = static_cast<SmallInt>(wave::LoadLE16(p + 2 * i));
    io_.InPos += Int64{n} * 2;
  }

  void Filter(int n, bool clearStart) {
    if (clearStart)
      for (int k = 0; k < TStereoFilterState::kBands; ++k) {
        st_.LPOut[k][0] = st_.LPOut[k][1] = 0;
        st_.HPOut[k][0] = st_.HPOut[k][1] = 0;
        st_.LPIntCarry[k][0] = st_.LPIntCarry[k][1] = 0;
      }
    if (pool_ && n >= kStParallelFrames) {
      std::atomic<int> next{0};
      pool_->RunOnEach([&](int slot) {
        for (int k; (k = next.fetch_add(1)) < TStereoFilterState::kBands;) FilterBand(k, n, slot);
      });
    } else {
      for (int k = 0; k < TStereoFilterState::kBands; ++k) FilterBand(k, n, 0);
    }
    EqSumBands(bands_.data(), TStereoFilterState::kBands, n, n, f_.thGain, out_.data());
  }

  // Band k's two sections over n samples into its row; slot picks a scratch row of its own.
  void FilterBand(int k, int n, int slot) {
    Integer* L = &L_[std::size_t(slot) * (2 + piece_)];
    L[0] = st_.LPIntCarry[k][0];
    L[1] = st_.LPIntCarry[k][1];
    EqLowPass(&x_[2], n, set_[k], st_.LPOut[k], L + 2);
    EqHighPass(L + 2, n, set_[k], 1.0f, st_.HPOut[k], &bands_[std::size_t(k) * n]);
    st_.LPIntCarry[k][0] = L[n];
    st_.LPIntCarry[k][1] = L[n + 1];
  }

  // Saturates n outputs, counting each clip on both channels, and writes the first
  // `written` of them as stereo frames.
  void Write(int n, int written) {
    Byte* p = io_.Out + io_.OutPos;
    for (int i = 0; i < n; ++i) {
      Integer v = out_[i];
      if (v > 32767 || v < -32768) {
        v = v > 32767 ? 32767 : -32768;
        ++f_.Ch1ClipCount;
        ++f_.Ch2ClipCount;
        f_.Ch1Red = f_.Ch2Red = true;
      }
      if (i < written) {
        wave::StoreLE16(p + 4 * i, static_cast<std::uint32_t>(v));
        wave::StoreLE16(p + 4 * i + 2, static_cast<std::uint32_t>(v));
      }
    }
    io_.OutPos += Int64{written} * 4;
  }

  TStereoRunFields& f_;
  TStereoRunIo& io_;
  const TStereoRunHooks& hooks_;
  TStereoFilterState& st_;
  const TEqBandCoefs* set_;
  std::vector<Integer> x_, L_, bands_, out_;
  int threads_ = 1;
  int piece_ = kStBlockFrames;
  std::unique_ptr<TEqTaskPool> pool_;
};

}  // namespace

bool StereolizeRun(TStereoRunFields& f, TStereoRunIo& io, const TStereoRunHooks& hooks,
                   TStereoFilterState& state) {
  return TStereoRun(f, io, hooks, state).Execute();
}
