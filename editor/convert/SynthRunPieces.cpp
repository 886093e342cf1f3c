#include "SynthRunPieces.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "EqParallel.h"
#include "Streams.h"
#include "SynthOps.h"
#include "SysUtils.h"

namespace synthrun {

void TRun::Close(TSpkr C) {
  std::vector<Byte> h = S.Header;
  PatchFmtFields(h.data(), S.HdrSize, 1, static_cast<DWORD>(S.Bytes) * S.SampleRate,
                 static_cast<Word>(S.Bytes), SpkrMask(C));
  T.WriteAt(C, h.data(), 0, S.HdrSize);
  const UInt64 end = S.HdrSize + UInt64{Bytes(N)};
  if (S.FileSize > end) {
    const std::vector<Byte> zeros(static_cast<std::size_t>(S.FileSize - end), 0);
    T.WriteAt(C, zeros.data(), end, zeros.size());
  }
  T.End(C);
}

void TRun::Eq(const TSynthBand& Band, const Byte* In, Byte* Out, std::size_t n, bool FromRest,
              TSynthEQState& State) const {
  TSynthEQFields f;
  f.thFirst = FromRest;
  f.thBlockAlign = static_cast<Word>(S.Bytes);
  f.thBits = S.Bytes == 3 ? 24 : 16;
  f.thFullEQFrames = static_cast<Cardinal>(n / 16);
  f.thPartEQFrames = static_cast<Cardinal>(n % 16);
  if (!SynthEQRun(f, Band, In, Bytes(n), Out, Bytes(n), State))
    throw std::runtime_error("Invalid File Format");
}

TSynthRvrbFields TRun::EchoFields(Integer Delay) const {
  TSynthRvrbFields f;
  f.thNumSmpl = static_cast<Cardinal>(N);
  f.thReadType = S.ReadType;
  f.thBlockAlign = S.Bytes;
  f.thCombVol = 0.3f;
  f.thCombDelay1 = static_cast<Cardinal>(std::max(Delay, 0));
  f.thDoReverb = S.Echo == 2;
  f.thSampleRate = S.SampleRate;
  return f;
}

// The job's output over [From, To) from State (from rest when FromRest); its peak.
Integer RunEqRange(TRun& r, TSynthTaskCtx* ctx, TSlot& s, TEqJob& E, std::size_t From, std::size_t To,
                   bool FromRest, TSynthEQState& State) {
  Integer peak = 0;
  for (std::size_t i = From; i < To; i += kPiece) {
    const std::size_t m = std::min(kPiece, To - i);
    if (ctx) ctx->Count(static_cast<Cardinal>(i));
    r.Eq(E.Band, E.Source(i, m, s.A.data()), s.B.data(), m, FromRest && i == From, State);
    for (std::size_t b = 0; b < m; b += kBlock) {
      const Integer p = SynthPeak(s.B.data() + r.Bytes(b), std::min(kBlock, m - b), r.S.Bytes);
      if (E.Blocks) E.BlockPeak[(i + b) / kBlock] = p;
      peak = std::max(peak, p);
    }
    r.Write(E.Out, i, m, s.B.data());
  }
  return peak;
}

}  // namespace synthrun

using namespace synthrun;

namespace {
// Each frame's first two samples to the two fronts, the widths known to the compiler.
template <std::size_t B, std::size_t F>
void SplitFrames(const Byte* Src, Byte* L, Byte* R, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    std::memcpy(L + k * B, Src + k * F, B);
    std::memcpy(R + k * B, Src + k * F + B, B);
  }
}
}  // namespace

void SynthWriteTemp(const TSynthRunSpec& S, TSynthTemps& Temps, TSpkr C, const Byte* Data) {
  TRun r(S, nullptr, Temps);
  Temps.Begin(C);
  Temps.WriteAt(C, Data, S.HdrSize, r.Bytes(r.N));
  r.Close(C);
}

void SynthSplitFronts(const TSynthRunSpec& S, const String& Source, UInt64 DataOffset, std::size_t Frames,
                      Word SrcBlockAlign, Byte* Fronts) {
  const std::size_t n = S.Samples(), B = static_cast<std::size_t>(S.Bytes), srcB = SrcBlockAlign;
  Frames = std::min(Frames, n);
  Byte* fl = Fronts;
  Byte* fr = Fronts + n * B;
  TFileStream file(Source, fmOpenRead);
  TEqTaskPool pool(S.Threads);
  std::vector<std::vector<Byte>> bufs;
  SynthEachPiece(
      pool, Frames, kSplitFrames, kSplitFrames * srcB, bufs, [&](std::size_t i, std::size_t e, Byte* buf) {
        // A file that ends early leaves the frames it lacks silent.
        const std::size_t have =
            SynthReadUpTo(file.Handle(), buf, (e - i) * srcB, DataOffset + i * srcB, Source) / srcB;
        std::memset(buf + have * srcB, 0, (e - i - have) * srcB);
        if (B == 2 && srcB == 4)
          SplitFrames<2, 4>(buf, fl + i * 2, fr + i * 2, e - i);
        else if (B == 3 && srcB == 6)
          SplitFrames<3, 6>(buf, fl + i * 3, fr + i * 3, e - i);
        else
          for (std::size_t k = 0; k < e - i; ++k) {
            std::memcpy(fl + (i + k) * B, buf + k * srcB, B);
            std::memcpy(fr + (i + k) * B, buf + k * srcB + B, B);
          }
      });
  // The padding and whatever the source lacks are silence.
  std::memset(fl + Frames * B, 0, (n - Frames) * B);
  std::memset(fr + Frames * B, 0, (n - Frames) * B);
}

UInt64 SynthMemoryNeed(const TSynthRunSpec& S, Word SrcBlockAlign, int Count) {
  const UInt64 n = S.Samples(), B = static_cast<UInt64>(S.Bytes),
               threads = static_cast<UInt64>(std::max(S.Threads, 1));
  const UInt64 fronts = SynthStreamBytes(2 * n * B);
  // The source's read buffer, and a piece of frames a thread.
  const UInt64 split = 65536 + threads * kSplitFrames * SrcBlockAlign;
  // A thread's two pieces and its ring, and the largest thing a task holds besides: a
  // scale's table, or a line (a 16-bit one's stored samples kept, or the extended one's).
  const UInt64 piece = std::min<UInt64>(kPiece, std::max<UInt64>(n, 1)) * B;
  const bool echo = S.Echo != 0 && S.Layout >= 1 && !S.Straight, pieced = echo && S.Bytes == 2;
  const UInt64 line = UInt64{S.SampleRate + 1} * 2;
  const UInt64 task = std::max<UInt64>(TSynthScale::TableBytes(S.Bytes, 32768) + (pieced ? line : 0),
                                       echo && !pieced ? SynthRvrbLineBytes(S.SampleRate) : 0);
  const UInt64 slot = 2 * piece + (pieced ? SynthRvrb16RingBytes(S.SampleRate) : 0) + task;
  // Between tasks: the sum's table, the banded fronts' block peaks, and with the 16-bit
  // line its tables and, for each half, the line as each later piece starts.
  const int backs = S.Straight || S.Layout < 1 ? 0 : S.Layout >= 3 ? 4 : 2;
  UInt64 held = TSynthScale::TableBytes(S.Bytes, 65536) + 2 * (n / kBlock + 1) * sizeof(Integer);
  if (pieced) held += SynthRvrb16TablesBytes() + static_cast<UInt64>(backs) * 2 * (kPieces - 1) * line;
  const UInt64 run = fronts + std::max(split, threads * slot + held);
  return std::max(run, SynthCombineMemory(Count, n, S.Bytes, S.HdrSize, S.Threads));
}
