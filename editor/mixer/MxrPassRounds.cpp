/*
 * Runs three mixer passes over many frames at once. The first sums the output and its lanes into
 * 32-bit intermediate sums, the second narrows those sums by a factor into the target, and the
 * third rewrites a stream's frames in place. Each works in rounds: blocks of kRrSpan frames are
 * taken from the streams one after another, processed in parallel on the pool, then written and
 * reported in block order, with Done advancing by each block written. Memory streams are used
 * where their bytes lie; other streams go through scratch buffers. A round that cannot take its
 * input returns Serial with the streams at the first untaken block, so the caller can go on from
 * Done; a failed write returns WriteFailed.
 */
#include "MxrPassRounds.h"

#include <algorithm>
#include <atomic>

#include "EqParallel.h"
#include "MxrSamples.h"
#include "MxrStreamIo.h"

namespace {

// A block is one progress step, so Progress is called once per block.
constexpr std::uint32_t kRrSpan = kMxrProgressFrames;
constexpr std::size_t kRrRoundBytes = std::size_t{16} << 20;  // a round's bytes over all its streams
// Kept as a global so tests can shrink rounds through MxrSetRoundBytesForTests; it is read on each
// RrBlocks call.
std::atomic<std::size_t> gRrRoundBytes{kRrRoundBytes};

constexpr std::size_t kRrDirectBlocks = 1 << 15;  // a round's blocks when no bytes are copied

// Blocks per round: through scratch, as many as a round's bytes hold at BytesPerFrame; never
// more than the Frames left need.
std::size_t RrBlocks(std::size_t BytesPerFrame, std::uint32_t Frames) {
  // Rounded up: 10 full spans plus 1 frame need 11 blocks.
  const std::size_t need = (std::size_t{Frames} + kRrSpan - 1) / kRrSpan;
  const std::size_t fit =
      BytesPerFrame == 0 ? kRrDirectBlocks
                         : std::clamp<std::size_t>(gRrRoundBytes.load() / (BytesPerFrame * kRrSpan), 1, 4096);
  return std::max<std::size_t>(1, std::min(need, fit));
}

// Stream errors arrive as exceptions; here they become false, so a failed seek only ends the
// round.
bool RrPosition(TStream& S, std::int64_t& At) {
  try {
    At = S.Position();
    return true;
  } catch (...) {
    return false;
  }
}

void RrSetPosition(TStream& S, std::int64_t At) {
  try {
    S.SetPosition(At);
  } catch (...) {
  }
}

// N input bytes at S's position: a pointer into a memory stream's memory, else Scratch filled
// by a read; nullptr, with the position as it was, when they are not all there.
const std::uint8_t* RrTake(TStream& S, TMemoryStream* M, std::uint8_t* Scratch, std::int64_t N) {
  std::int64_t at = 0;
  if (!RrPosition(S, at)) return nullptr;
  if (M != nullptr) {
    // A memory stream holding fewer than N bytes past the position refuses without moving.
    if (at < 0 || M->Size() - at < N) return nullptr;
    M->Seek(N, soCurrent);
    return static_cast<const std::uint8_t*>(M->Memory()) + at;
  }
  // Scratch must hold N bytes; callers size it for each stream that is not in memory.
  if (mxrio::Read(S, Scratch, N)) return Scratch;
  RrSetPosition(S, at);
  return nullptr;
}

// A memory stream can take N more bytes at its position without growing.
bool RrRoomFor(TMemoryStream* M, std::uint64_t N) {
  if (M == nullptr) return false;
  const std::int64_t at = M->Position();
  // Capacity, not size, counts, since RrPlace can claim the bytes between them without
  // reallocating.
  return at >= 0 && at <= M->Size() && static_cast<std::uint64_t>(M->Capacity() - at) >= N;
}

// Where N output bytes at the position go without a write: into a memory stream that holds
// them without growing (its size raised to cover them); nullptr otherwise.
std::uint8_t* RrPlace(TMemoryStream* M, std::int64_t N) {
  if (M == nullptr) return nullptr;
  const std::int64_t at = M->Position();
  if (at < 0 || at > M->Size() || at + N > M->Capacity()) return nullptr;
  // The new bytes are left unfilled, for the caller to write.
  if (at + N > M->Size()) M->SetSizeUninitialized(at + N);
  return static_cast<std::uint8_t*>(M->Memory()) + at;
}

}  // namespace

// Bytes 0 restores the 16 MiB default.
void MxrSetRoundBytesForTests(std::size_t Bytes) { gRrRoundBytes = Bytes > 0 ? Bytes : kRrRoundBytes; }

TMxrRounds MxrSumRounds(TEqTaskPool& Pool, TStream& Out, const TMxrFormat& Fmt, std::uint32_t Frames,
                        std::uint32_t FirstInPos, const std::vector<TMxrPassLane>& Lanes, TStream& Inter,
                        std::int32_t& MaxVal, const TMxrProgress& Progress, std::uint32_t& Done) {
  const int nc = Fmt.NumChn;
  const int ba = Fmt.BlockAlign;
  // One frame of sums is a 32-bit value per channel, for example 8 bytes for stereo.
  const std::size_t isz = static_cast<std::size_t>(nc) * 4;
  const std::size_t nl = Lanes.size();
  const std::size_t ns = nl + 1;  // the output, then the lanes
  auto streamOf = [&](std::size_t s) -> TStream& { return s == 0 ? Out : *Lanes[s - 1].Stream; };
  std::vector<TMemoryStream*> mem(ns);
  for (std::size_t s = 0; s < ns; ++s) mem[s] = dynamic_cast<TMemoryStream*>(&streamOf(s));
  auto* interM = dynamic_cast<TMemoryStream*>(&Inter);

  // With every stream in memory and room for all sums, one round does it with no copies.
  const bool direct = std::find(mem.begin(), mem.end(), nullptr) == mem.end() &&
                      RrRoomFor(interM, std::uint64_t{Frames - Done} * isz);
  // (Bytes per frame 0: no scratch, so only the frames bound the round.)
  const std::size_t R = RrBlocks(direct ? 0 : static_cast<std::size_t>(ba) * ns + isz, Frames - Done);
  const std::size_t spanB = std::size_t{kRrSpan} * static_cast<std::size_t>(ba);
  std::vector<std::vector<std::uint8_t>> scratch(ns);
  for (std::size_t s = 0; s < ns; ++s)
    if (mem[s] == nullptr) scratch[s].resize(R * spanB);
  std::vector<std::uint8_t> interScratch;
  struct TPiece {
    const std::uint8_t* P = nullptr;
    std::uint32_t At = 0, N = 0;  // the output frames [At, At + N) of the block
  };
  std::vector<TPiece> pieces(R * ns);  // per block: the output's whole block, then each lane's piece
  std::vector<std::int32_t> peaks(R);
  // R + 1 rows, so the positions after the round's last block are kept for a write failure in it.
  std::vector<std::int64_t> pos((R + 1) * ns);  // every stream's position before each block
  auto mark = [&](std::size_t b) {
    for (std::size_t s = 0; s < ns; ++s) RrPosition(streamOf(s), pos[b * ns + s]);
  };
  auto restore = [&](std::size_t b) {
    for (std::size_t s = 0; s < ns; ++s) RrSetPosition(streamOf(s), pos[b * ns + s]);
  };

  while (Done < Frames) {
    std::size_t nb = 0;
    bool cut = false;
    // The first block any stream cannot supply cuts the round, and every stream is set back to
    // that block's start.
    for (; nb < R && Done + nb * kRrSpan < Frames; ++nb) {
      const auto start = static_cast<std::uint32_t>(Done + nb * kRrSpan);
      const std::uint32_t k = std::min(kRrSpan, Frames - start);
      const std::uint64_t first = std::uint64_t{FirstInPos} + start;
      mark(nb);
      bool ok = true;
      for (std::size_t s = 0; ok && s < ns; ++s) {
        TPiece& pc = pieces[nb * ns + s];
        // The output supplies the whole block, while a lane supplies only its overlap with [Start,
        // End). Example: block frames 1000 to 1999 and a lane on 1500 to 3000 give At 500 and N
        // 500. A lane without overlap reads nothing and keeps P null.
        pc = TPiece{nullptr, 0, k};
        if (s > 0) {
          const TMxrPassLane& l = Lanes[s - 1];
          const std::uint64_t from = std::max<std::uint64_t>(first, l.Start);
          const std::uint64_t to = std::min<std::uint64_t>(first + k, l.End);
          if (from >= to) continue;
          pc.At = static_cast<std::uint32_t>(from - first);
          pc.N = static_cast<std::uint32_t>(to - from);
        }
        std::uint8_t* into = scratch[s].empty() ? nullptr : scratch[s].data() + nb * spanB;
        pc.P = RrTake(streamOf(s), mem[s], into, std::int64_t{pc.N} * ba);
        ok = pc.P != nullptr;
      }
      if (!ok) {
        restore(nb);
        cut = true;
        break;
      }
    }
    // Not a single block could be taken, so nothing has moved.
    if (nb == 0) return TMxrRounds::Serial;
    if (!cut) mark(nb);
    // Every block but the last is a full span.
    const std::size_t roundFrames = (nb - 1) * kRrSpan + pieces[(nb - 1) * ns].N;
    std::uint8_t* placed = nullptr;
    // A throw while growing Inter counts as no room, and the sums fall back to scratch.
    try {
      placed = RrPlace(interM, static_cast<std::int64_t>(roundFrames * isz));
    } catch (...) {
      placed = nullptr;
    }
    if (placed == nullptr && interScratch.size() < roundFrames * isz) interScratch.resize(roundFrames * isz);
    std::uint8_t* dst = placed != nullptr ? placed : interScratch.data();
    Pool.RunSplit(nb, 1, [&](std::size_t b0, std::size_t b1) {
      std::vector<std::int32_t> sums(std::size_t{kRrSpan} * nc);
      for (std::size_t b = b0; b < b1; ++b) {
        const TPiece& o = pieces[b * ns];
        // The output's own samples start each block's sums, and each lane is added at its offset.
        MxrWidenSpan(o.P, o.N, ba, Fmt.RdType, nc, sums.data());
        for (std::size_t s = 1; s < ns; ++s) {
          const TPiece& pc = pieces[b * ns + s];
          if (pc.P != nullptr)
            MxrAddLaneSpan(pc.P, pc.N, ba, Fmt.RdType, nc, Lanes[s - 1].MixChans,
                           sums.data() + std::size_t{pc.At} * nc);
        }
        // Each block's peak has its own slot, so parallel ranges share no state; MaxVal is folded
        // in afterwards, in order.
        peaks[b] = MxrStoreSums(sums.data(), std::size_t{o.N} * nc, dst + b * kRrSpan * isz);
      }
    });
    if (placed != nullptr) interM->Seek(static_cast<std::int64_t>(roundFrames * isz), soCurrent);
    for (std::size_t b = 0; b < nb; ++b) {
      if (Progress) Progress(static_cast<std::int32_t>(Done));
      MaxVal = std::max(MaxVal, peaks[b]);
      const std::uint32_t k = pieces[b * ns].N;
      if (placed == nullptr &&
          !mxrio::Write(Inter, dst + b * kRrSpan * isz, static_cast<std::int64_t>(k * isz))) {
        // Done stays at block b's start, and the inputs return to where they stood after block b
        // was read, which undoes the later blocks' reads.
        restore(b + 1);
        return TMxrRounds::WriteFailed;
      }
      Done += k;
    }
    // The blocks taken are already written, and the inputs already stand at the untaken block.
    if (cut) return TMxrRounds::Serial;
  }
  return TMxrRounds::Done;
}

TMxrRounds MxrBalanceRounds(TEqTaskPool& Pool, TStream& Inter, const TMxrFormat& Fmt, std::uint32_t Frames,
                            double Factor, TStream& Target, const TMxrProgress& Progress,
                            std::uint32_t& Done) {
  const int nc = Fmt.NumChn;
  const int ba = Fmt.BlockAlign;
  const std::size_t isz = static_cast<std::size_t>(nc) * 4;
  auto* interM = dynamic_cast<TMemoryStream*>(&Inter);
  auto* targetM = dynamic_cast<TMemoryStream*>(&Target);
  const bool direct = interM != nullptr && RrRoomFor(targetM, std::uint64_t{Frames - Done} * ba);
  const std::size_t R = RrBlocks(direct ? 0 : isz + static_cast<std::size_t>(ba), Frames - Done);
  std::vector<std::uint8_t> inScratch(interM != nullptr ? 0 : R * kRrSpan * isz);
  std::vector<std::uint8_t> outScratch;
  std::vector<const std::uint8_t*> ins(R);
  std::vector<std::uint32_t> ks(R);
  std::vector<std::int64_t> pos(R + 1);
  while (Done < Frames) {
    std::size_t nb = 0;
    bool cut = false;
    for (; nb < R && Done + nb * kRrSpan < Frames; ++nb) {
      const auto start = static_cast<std::uint32_t>(Done + nb * kRrSpan);
      ks[nb] = std::min(kRrSpan, Frames - start);
      // When the block is cut, RrTake leaves Inter at pos[nb], so a Serial return resumes there.
      RrPosition(Inter, pos[nb]);
      std::uint8_t* into = inScratch.empty() ? nullptr : inScratch.data() + nb * kRrSpan * isz;
      ins[nb] = RrTake(Inter, interM, into, static_cast<std::int64_t>(ks[nb] * isz));
      if (ins[nb] == nullptr) {
        cut = true;
        break;
      }
    }
    if (nb == 0) return TMxrRounds::Serial;
    if (!cut) RrPosition(Inter, pos[nb]);
    const std::size_t roundFrames = (nb - 1) * kRrSpan + ks[nb - 1];
    std::uint8_t* placed = nullptr;
    try {
      placed = RrPlace(targetM, static_cast<std::int64_t>(roundFrames) * ba);
    } catch (...) {
      placed = nullptr;
    }
    const std::size_t spanB = std::size_t{kRrSpan} * static_cast<std::size_t>(ba);
    if (placed == nullptr && outScratch.size() < roundFrames * ba) outScratch.resize(roundFrames * ba);
    std::uint8_t* dst = placed != nullptr ? placed : outScratch.data();
    Pool.RunSplit(nb, 1, [&](std::size_t b0, std::size_t b1) {
      for (std::size_t b = b0; b < b1; ++b)
        MxrNarrowSpan(ins[b], ks[b], nc, Factor, Fmt.RdType, ba, dst + b * spanB);
    });
    if (placed != nullptr) targetM->Seek(static_cast<std::int64_t>(roundFrames) * ba, soCurrent);
    for (std::size_t b = 0; b < nb; ++b) {
      if (Progress) Progress(static_cast<std::int32_t>(Done));
      if (placed == nullptr && !mxrio::Write(Target, dst + b * spanB, std::int64_t{ks[b]} * ba)) {
        // Done stops before block b, while Inter is left just past block b's sums.
        RrSetPosition(Inter, pos[b + 1]);
        return TMxrRounds::WriteFailed;
      }
      Done += ks[b];
    }
    if (cut) return TMxrRounds::Serial;
  }
  return TMxrRounds::Done;
}

TMxrRounds MxrRewriteRounds(TEqTaskPool& Pool, TStream& S, std::uint32_t Len, int Ba,
                            const TMxrChange& Change, std::uint32_t& Done) {
  const auto ba = static_cast<std::size_t>(Ba);
  // In memory, one parallel call covers every remaining frame with a grain of 4 spans, and Change
  // gets each range's frame index counted from Done's value at entry.
  if (auto* m = dynamic_cast<TMemoryStream*>(&S)) {
    // In memory the frames change where they lie, all at once.
    const std::int64_t at = m->Position();
    const std::int64_t bytes = std::int64_t{Len - Done} * Ba;
    // Too few bytes for the remaining frames leaves everything untouched for the serial path.
    if (at < 0 || m->Size() - at < bytes) return TMxrRounds::Serial;
    std::uint8_t* p = static_cast<std::uint8_t*>(m->Memory()) + at;
    const std::uint32_t first = Done;
    Pool.RunSplit(Len - first, 4 * kRrSpan, [&](std::size_t a, std::size_t b) {
      Change(p + a * ba, static_cast<std::uint32_t>(b - a), static_cast<std::uint32_t>(first + a));
    });
    m->Seek(bytes, soCurrent);
    Done = Len;
    return TMxrRounds::Done;
  }
  const std::uint32_t per = static_cast<std::uint32_t>(RrBlocks(ba, Len - Done)) * kRrSpan;
  std::vector<std::uint8_t> buf(std::size_t{per} * ba);
  while (Done < Len) {
    const std::uint32_t k = std::min(per, Len - Done);
    const std::int64_t bytes = std::int64_t{k} * Ba;
    std::int64_t at = 0;
    if (!RrPosition(S, at)) return TMxrRounds::Serial;
    // A short read restores the position, and Done stays at the round's start.
    if (!mxrio::Read(S, buf.data(), bytes)) {
      RrSetPosition(S, at);
      return TMxrRounds::Serial;
    }
    const std::uint32_t first = Done;
    Pool.RunSplit(k, 4 * kRrSpan, [&](std::size_t a, std::size_t b) {
      Change(buf.data() + a * ba, static_cast<std::uint32_t>(b - a), static_cast<std::uint32_t>(first + a));
    });
    try {
      // Seeks back over the frames just read so they can be overwritten; if this fails, the result
      // counts as a failed write.
      S.Seek(-bytes, soCurrent);
    } catch (...) {
      return TMxrRounds::WriteFailed;
    }
    // Block by block, as the serial run writes, so a failed write leaves the same bytes.
    for (std::uint32_t j = 0; j < k; j += kRrSpan) {
      const std::uint32_t n = std::min(kRrSpan, k - j);
      if (!mxrio::Write(S, buf.data() + std::size_t{j} * ba, std::int64_t{n} * Ba))
        return TMxrRounds::WriteFailed;
    }
    Done += k;
  }
  return TMxrRounds::Done;
}
