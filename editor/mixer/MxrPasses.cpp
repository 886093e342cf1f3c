/*
 * Runs the mixer's whole-stream steps over blocks of kMpSpan frames. The sum pass widens output
 * frames, adds each lane's overlapping frames and stores 32-bit sums to the intermediate stream.
 * The balance pass narrows those sums into the target by a factor taken from the peak. Sum,
 * balance and the in-place rewrite behind the fades first hand the run to the round functions on a
 * task pool, then finish in a serial loop from wherever the rounds stopped. Silence, header
 * patching, image columns and the two-channel read run on the calling thread.
 */
#include "MxrPasses.h"

#include <algorithm>
#include <cstring>

#include "EqParallel.h"
#include "MxrPassRounds.h"
#include "MxrSamples.h"
#include "MxrStreamIo.h"
#include "WaveLE.h"

namespace {

constexpr std::uint32_t kMpSpan = kMxrProgressFrames;  // frames per block: one progress point each

// Threads 0: all cores for a run long enough to repay starting them (a preview window of a
// few seconds stays on one).
constexpr std::uint32_t kMpParallelFrames = 1u << 18;
// A Threads above 0 is used as given; 0 picks EqDefaultThreads() only from 262,144 frames (1 <<
// 18) on, so a run of 200,000 frames stays on one thread.
int MpThreads(int Threads, std::uint32_t Frames) {
  return Threads > 0 ? Threads : Frames >= kMpParallelFrames ? EqDefaultThreads() : 1;
}

}  // namespace

TMxrPassResult MxrSumPass(TStream& Out, const TMxrFormat& Fmt, std::uint32_t Frames, std::uint32_t FirstInPos,
                          const std::vector<TMxrPassLane>& Lanes, TStream& Inter, std::int32_t& MaxVal,
                          const TMxrProgress& Progress, int Threads) {
  std::uint32_t done = 0;
  // Rounds run only with more than one thread and more than one block. A Serial result falls
  // through to the loop below, which starts at done and meets any read failure itself; only a
  // write failure ends the pass here.
  if (const int t = MpThreads(Threads, Frames); t > 1 && Frames > kMpSpan) {
    TEqTaskPool pool(t);
    if (MxrSumRounds(pool, Out, Fmt, Frames, FirstInPos, Lanes, Inter, MaxVal, Progress, done) ==
        TMxrRounds::WriteFailed)
      return TMxrPassResult::WriteFailed;
  }
  const int nc = Fmt.NumChn;
  const int ba = Fmt.BlockAlign;
  std::vector<std::uint8_t> outBuf(static_cast<std::size_t>(kMpSpan) * ba);
  std::vector<std::uint8_t> laneBuf(outBuf.size());
  std::vector<std::int32_t> sums(static_cast<std::size_t>(kMpSpan) * nc);
  std::vector<std::uint8_t> interBuf(sums.size() * 4);
  while (done < Frames) {
    if (Progress) Progress(static_cast<std::int32_t>(done));
    const std::uint32_t k = std::min(kMpSpan, Frames - done);
    if (!mxrio::Read(Out, outBuf.data(), std::int64_t{k} * ba)) return TMxrPassResult::ReadFailed;
    MxrWidenSpan(outBuf.data(), k, ba, Fmt.RdType, nc, sums.data());
    const std::uint64_t first = std::uint64_t{FirstInPos} + done;  // frame number of this block's first frame
    for (const TMxrPassLane& l : Lanes) {
      // A lane adds only where its window meets this block, and its stream is read just for those
      // frames, so the next block picks it up where this one stopped. Example: block [1000, 2000)
      // and lane [1500, 1800) give n = 300 frames added from sum row 500.
      const std::uint64_t from = std::max<std::uint64_t>(first, l.Start);
      const std::uint64_t to = std::min<std::uint64_t>(first + k, l.End);
      if (from >= to) continue;
      const auto n = static_cast<std::uint32_t>(to - from);
      if (!mxrio::Read(*l.Stream, laneBuf.data(), std::int64_t{n} * ba)) return TMxrPassResult::ReadFailed;
      MxrAddLaneSpan(laneBuf.data(), n, ba, Fmt.RdType, nc, l.MixChans,
                     &sums[static_cast<std::size_t>(from - first) * nc]);
    }
    const std::size_t ns = std::size_t{k} * nc;
    // MaxVal is only ever raised, so the caller's starting value acts as a floor for the peak.
    MaxVal = std::max(MaxVal, MxrStoreSums(sums.data(), ns, interBuf.data()));
    if (!mxrio::Write(Inter, interBuf.data(), static_cast<std::int64_t>(ns * 4)))
      return TMxrPassResult::WriteFailed;
    done += k;
  }
  return mxrio::Flush(Inter) ? TMxrPassResult::Ok : TMxrPassResult::WriteFailed;
}

TMxrPassResult MxrBalancePass(TStream& Inter, const TMxrFormat& Fmt, std::uint32_t Frames,
                              std::int32_t MaxVal, TStream& Target, const TMxrProgress& Progress,
                              int Threads) {
  const int nc = Fmt.NumChn;
  const int ba = Fmt.BlockAlign;
  // The factor is fixed before any split, so rounds and loop divide by the same value; a MaxVal of
  // 0 gives factor 0, and every sample is then stored as 0.
  const double factor = MxrSmplFactor(MaxVal, Fmt.RdType);
  std::uint32_t done = 0;
  if (const int t = MpThreads(Threads, Frames); t > 1 && Frames > kMpSpan) {
    TEqTaskPool pool(t);
    if (MxrBalanceRounds(pool, Inter, Fmt, Frames, factor, Target, Progress, done) == TMxrRounds::WriteFailed)
      return TMxrPassResult::WriteFailed;
  }
  std::vector<std::uint8_t> interBuf(static_cast<std::size_t>(kMpSpan) * nc * 4);
  std::vector<std::uint8_t> outBuf(static_cast<std::size_t>(kMpSpan) * ba);
  while (done < Frames) {
    if (Progress) Progress(static_cast<std::int32_t>(done));
    const std::uint32_t k = std::min(kMpSpan, Frames - done);
    const std::size_t ns = std::size_t{k} * nc;
    if (!mxrio::Read(Inter, interBuf.data(), static_cast<std::int64_t>(ns * 4)))
      return TMxrPassResult::ReadFailed;
    MxrNarrowSpan(interBuf.data(), k, nc, factor, Fmt.RdType, ba, outBuf.data());
    if (!mxrio::Write(Target, outBuf.data(), std::int64_t{k} * ba)) return TMxrPassResult::WriteFailed;
    done += k;
  }
  return mxrio::Flush(Target) ? TMxrPassResult::Ok : TMxrPassResult::WriteFailed;
}

namespace {

// Reads Len frames from Pos, lets Change alter them (with the index of their first frame) and
// writes them back over themselves: on all threads in rounds, then block by block for what
// the rounds leave.
TMxrPassResult MpRewriteFrames(TStream& S, std::int64_t Pos, std::uint32_t Len, int Ba,
                               const TMxrChange& Change, int Threads) {
  try {
    // A position that cannot be set counts as a read failure, before any frame is changed.
    S.SetPosition(Pos);
  } catch (...) {
    return TMxrPassResult::ReadFailed;
  }
  std::uint32_t done = 0;
  if (const int t = MpThreads(Threads, Len); t > 1 && Len > kMpSpan) {
    TEqTaskPool pool(t);
    if (MxrRewriteRounds(pool, S, Len, Ba, Change, done) == TMxrRounds::WriteFailed)
      return TMxrPassResult::WriteFailed;
  }
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(kMpSpan) * Ba);
  while (done < Len) {
    const std::uint32_t k = std::min(kMpSpan, Len - done);
    const std::int64_t bytes = std::int64_t{k} * Ba;
    if (!mxrio::Read(S, buf.data(), bytes)) return TMxrPassResult::ReadFailed;
    // Change gets done, the index within the Len frames, so a fade's gain follows the frame's
    // place in the fade, not its place in the block.
    Change(buf.data(), k, done);
    try {
      // The read moved past the block; stepping back by its bytes writes the changed frames over
      // themselves and leaves the position at the next block.
      S.Seek(-bytes, soCurrent);
    } catch (...) {
      return TMxrPassResult::WriteFailed;
    }
    if (!mxrio::Write(S, buf.data(), bytes)) return TMxrPassResult::WriteFailed;
    done += k;
  }
  return TMxrPassResult::Ok;
}

}  // namespace

TMxrPassResult MxrFadeInStream(TStream& Lane, const TMxrFormat& Fmt, std::uint32_t Len, int Threads) {
  const int ba = Fmt.BlockAlign;
  const TMxrPassResult r = MpRewriteFrames(
      Lane, 0, Len, ba,
      [&](std::uint8_t* p, std::uint32_t k, std::uint32_t first) {
        MxrFadeInSpan(p, k, first, Len, Fmt.RdType, Fmt.NumChn, ba);
      },
      Threads);
  // The flush runs only after a successful rewrite; a failed flush turns Ok into WriteFailed, and
  // any other result passes unchanged.
  return r == TMxrPassResult::Ok && !mxrio::Flush(Lane) ? TMxrPassResult::WriteFailed : r;
}

TMxrPassResult MxrFadeOutStream(TStream& Lane, const TMxrFormat& Fmt, std::uint32_t Len, int Threads) {
  const int ba = Fmt.BlockAlign;
  std::int64_t size = 0;
  try {
    size = Lane.Size();
  } catch (...) {
    return TMxrPassResult::ReadFailed;
  }
  // The fade-out covers the last Len frames: size 4044, BlockAlign 4 and Len 1000 start it at byte
  // 44. A stream shorter than Len frames, or than one frame, is a read failure.
  const std::int64_t from = size - std::int64_t{Len} * ba;
  if (from < 0 || size < ba) return TMxrPassResult::ReadFailed;
  TMxrPassResult r = MpRewriteFrames(
      Lane, from, Len, ba,
      [&](std::uint8_t* p, std::uint32_t k, std::uint32_t first) {
        MxrFadeOutSpan(p, k, first, Len, Fmt.RdType, Fmt.NumChn, ba);
      },
      Threads);
  if (r != TMxrPassResult::Ok) return r;
  // The 24-byte buffer holds one frame, so this path needs a BlockAlign of at most 24.
  std::uint8_t silent[24];
  MxrSilentFrame(silent, Fmt.RdType, ba);
  try {
    // The last frame is overwritten with silence after the fade, whatever gain the fade gave it.
    Lane.SetPosition(size - ba);
  } catch (...) {
    return TMxrPassResult::WriteFailed;
  }
  if (!mxrio::Write(Lane, silent, ba) || !mxrio::Flush(Lane)) return TMxrPassResult::WriteFailed;
  return TMxrPassResult::Ok;
}

TMxrPassResult MxrWriteSilence(TStream& Out, TReadType RdType, int BlockAlign, std::uint64_t Frames) {
  // One buffer of 64 blocks is reused for every write, so a large count needs no more memory;
  // Frames 0 writes nothing and only flushes.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(kMpSpan) * 64 * BlockAlign, RdType <= S8 ? 128 : 0);
  const std::uint64_t per = kMpSpan * 64;
  for (std::uint64_t done = 0; done < Frames;) {
    const std::uint64_t k = std::min(per, Frames - done);
    if (!mxrio::Write(Out, buf.data(), static_cast<std::int64_t>(k) * BlockAlign))
      return TMxrPassResult::WriteFailed;
    done += k;
  }
  return mxrio::Flush(Out) ? TMxrPassResult::Ok : TMxrPassResult::WriteFailed;
}

TMxrPassResult MxrExpandStream(TStream& Out, const TMxrFormat& Fmt, std::uint32_t Count, bool Presize) {
  std::int64_t end = 0;
  try {
    end = Out.Size();
    if (Presize) {
      // Grown once, then written: a growth that cannot be had changes nothing.
      Out.SetSize(end + std::int64_t{Count} * Fmt.BlockAlign);
    }
    Out.SetPosition(end);
  } catch (...) {
    return TMxrPassResult::WriteFailed;
  }
  if (MxrWriteSilence(Out, Fmt.RdType, Fmt.BlockAlign, Count) != TMxrPassResult::Ok)
    return TMxrPassResult::WriteFailed;
  // Both size fields follow from the new total. HdrSize 44, an old size of 4044, Count 1000 and
  // BlockAlign 4 give a total of 8044; offset 4 gets 8036 and offset 40 gets 8000.
  const std::int64_t total = end + std::int64_t{Count} * Fmt.BlockAlign;
  std::uint8_t field[4];
  try {
    wave::StoreLE32(field, static_cast<std::uint32_t>(total - 8));
    Out.SetPosition(4);
    if (!mxrio::Write(Out, field, 4)) return TMxrPassResult::WriteFailed;
    wave::StoreLE32(field, static_cast<std::uint32_t>(total - Fmt.HdrSize));
    Out.SetPosition(Fmt.HdrSize - 4);
    if (!mxrio::Write(Out, field, 4)) return TMxrPassResult::WriteFailed;
  } catch (...) {
    return TMxrPassResult::WriteFailed;
  }
  return mxrio::Flush(Out) ? TMxrPassResult::Ok : TMxrPassResult::WriteFailed;
}

int MxrBuildImage(TStream& S, std::uint64_t DataStart, const TMxrFormat& Fmt, int Width, int Height,
                  std::uint16_t PlayCh1, std::uint16_t PlayCh2, std::int32_t* Rows, std::uint32_t& HFactor,
                  std::string* Failure) {
  const int ba = Fmt.BlockAlign;
  // HFactor is 1 on every early return and at least 1 after MxrHFactor, so a caller dividing by it
  // never sees 0.
  HFactor = 1;
  if (ba <= 0 || Width <= 0) return 0;
  std::int64_t size = 0;
  try {
    size = S.Size();
  } catch (...) {
    return 0;
  }
  // Counts whole frames after DataStart: a stream no longer than DataStart has 0, and a trailing
  // partial frame is not counted.
  const std::uint64_t frames =
      static_cast<std::uint64_t>(size) > DataStart ? (static_cast<std::uint64_t>(size) - DataStart) / ba : 0;
  HFactor = MxrHFactor(frames, Width);
  if (frames == 0) return 0;
  const std::uint32_t d = MxrImageDivisor(Fmt.BitSample, Height);
  // Reading a column's frame already moves one frame on, so skipping HFactor - 1 more puts the
  // next column HFactor frames later. Example: 10,000 frames over Width 400 give HFactor 25 and a
  // skip of 24 frames.
  const std::int64_t skip = (std::int64_t{HFactor} - 1) * ba;
  std::uint8_t frame[24];
  int built = 0;
  try {
    S.SetPosition(static_cast<std::int64_t>(DataStart));
    for (int c = 0; c < Width; ++c) {
      if (S.Read(frame, ba) != ba) break;
      Rows[c] = MxrImageRow(frame, Fmt.RdType, Fmt.NumChn, PlayCh1, PlayCh2, d);
      built = c + 1;
      // Stops before a seek that would leave no whole frame to read, so the last column is the
      // last whole frame on the grid.
      if (S.Position() + skip + ba > size) break;
      S.Seek(skip, soCurrent);
    }
  } catch (const EStreamError& e) {
    // Only stream errors are caught. Without Failure they go on to the caller; with it, their text
    // is kept and built still counts the columns filled before the error.
    if (Failure == nullptr) throw;
    *Failure = e.what();
  }
  return built;
}

std::size_t MxrReadTwoChannels(TStream& Src, const TMxrFormat& Fmt, std::size_t Frames, std::uint16_t Ch1,
                               std::uint16_t Ch2, std::uint8_t* Dst) {
  const int ba = Fmt.BlockAlign;
  std::vector<std::uint8_t> buf(Frames * static_cast<std::size_t>(ba));
  const std::int64_t got = Src.Read(buf.data(), static_cast<std::int64_t>(buf.size()));
  // A short read keeps only whole frames: 10 bytes read with BlockAlign 4 give 2 frames, and 0
  // bytes give 0.
  return MxrExtractTwo(buf.data(), static_cast<std::size_t>(got / ba), ba, Fmt.NumChn, Ch1, Ch2, Dst);
}
