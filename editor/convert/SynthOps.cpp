/*
 * Implements the surround pipeline's sample steps over packed mono spans of 2- or 3-byte samples,
 * and the combination of mono temporaries into one interleaved output file. Each normalising step
 * is split into a peak, a factor and a write, so a caller can take one peak over a whole stream
 * gathered from pieces and then write every piece with the same factor. Long 16-bit runs go
 * through TSynthScale, which first tabulates every possible result. SynthCombineFiles reads the
 * temporaries with ReadTempSamples, interleaves them with SynthInterleave and writes through
 * SafeFileWriter, either one block at a time or in two alternating stretches that a TEqTaskPool
 * fills through SynthEachPiece while another thread writes the previous stretch;
 * SynthCombineMemory predicts the bytes this holds.
 */
#include "SynthOps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "EqParallel.h"
#include "SafeFileWriter.h"
#include "SampleCodec.h"
#include "StreamBlocks.h"
#include "Streams.h"
#include "SynthTemps.h"
#include "Thread.h"
#include "WaveChunkWalk.h"

namespace {
// Sample i of a packed span starts at byte i x Bytes.
inline Integer Ld(const Byte* p, std::size_t i, int Bytes) {
  return wave::LoadSample(p + i * static_cast<std::size_t>(Bytes), Bytes);
}
// Stores v at sample i; wave::StoreSaturated clips it to the sample width.
inline void St(Byte* p, std::size_t i, int Bytes, Int64 v) {
  wave::StoreSaturated(p + i * static_cast<std::size_t>(Bytes), Bytes, v);
}
// std::llrint uses the current rounding mode, which by default rounds to nearest with halves to
// even: 2.5 becomes 2 and 3.5 becomes 4.
inline Int64 OpsRound(Extended v) { return std::llrint(v); }
}  // namespace

// Any width other than 3 gets the 16-bit full scale.
Integer SynthFullScale(int Bytes) { return Bytes == 3 ? 8388607 : 32767; }

// hi and lo start at 0, so a run that is all positive or all negative still gives its peak. lo is
// widened before it is negated, so -32768 gives a peak of 32768. That is one above full scale, and
// the factor becomes 32767 / 32768.
Integer SynthPeak(const Byte* p, std::size_t n, int Bytes) {
  if (Bytes == 2) {
    // The largest and the smallest 16-bit sample, which run as vectors.
    std::int16_t hi = 0, lo = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<std::int16_t>(wave::LoadS16(p + 2 * i));
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
    return std::max<Integer>(hi, -Integer{lo});
  }
  Integer peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(Ld(p, i, Bytes)));
  return peak;
}

// A peak of 0 gives a factor of 0, so silence stays silent instead of dividing by zero. Example: a
// 16-bit peak of 16384 gives 32767 / 16384, about 1.99994.
double SynthNormFactor(Integer Peak, int Bytes) {
  return Peak == 0 ? 0.0 : static_cast<double>(SynthFullScale(Bytes)) / Peak;
}

// Only a 16-bit scale with a positive Range builds a table. It holds 2R + 1 clamped results, and
// value v sits at index v + R; R = 2 gives 5 entries for -2 .. 2.
TSynthScale::TSynthScale(double Factor, int Bytes, Integer Range) : F(Factor), B(Bytes), R(Range) {
  if (B != 2 || R <= 0) return;
  Table.resize(static_cast<std::size_t>(R) * 2 + 1);
  for (Integer v = -R; v <= R; ++v)
    Table[static_cast<std::size_t>(v + R)] = static_cast<std::int16_t>(std::clamp<Int64>(OpsRound(v * F), -32768, 32767));
}

// Uses the constructor's size rule, so memory can be counted before any scale is built.
std::size_t TSynthScale::TableBytes(int Bytes, Integer Range) {
  return Bytes == 2 && Range > 0 ? (static_cast<std::size_t>(Range) * 2 + 1) * sizeof(std::int16_t) : 0;
}

// The table pointer is moved to its middle so that a signed sample indexes it directly. Every
// sample must therefore lie within -R .. R.
void TSynthScale::Apply(const Byte* src, Byte* dst, std::size_t n) const {
  if (Table.empty()) {
    for (std::size_t i = 0; i < n; ++i) St(dst, i, B, OpsRound(Ld(src, i, B) * F));
    return;
  }
  const std::int16_t* t = Table.data() + R;
  for (std::size_t i = 0; i < n; ++i) wave::StoreSample(dst + 2 * i, 2, t[wave::LoadSample(src + 2 * i, 2)]);
}

// The table is indexed by the sum of two samples, so R must bound every |a + b|. SynthMergeWrite
// passes the merge peak as R.
void TSynthScale::ApplySum(const Byte* a, const Byte* b, Byte* dst, std::size_t n) const {
  if (Table.empty()) {
    for (std::size_t i = 0; i < n; ++i) St(dst, i, B, OpsRound((Ld(a, i, B) + Ld(b, i, B)) * F));
    return;
  }
  const std::int16_t* t = Table.data() + R;
  for (std::size_t i = 0; i < n; ++i)
    wave::StoreSample(dst + 2 * i, 2, t[wave::LoadSample(a + 2 * i, 2) + wave::LoadSample(b + 2 * i, 2)]);
}

// The threshold is 2^20 = 1,048,576 samples. A Range of 32768 covers -32768, so the table holds
// 65,537 entries. Shorter runs and 3-byte samples are computed one sample at a time.
void SynthNormalise(const Byte* src, Byte* dst, std::size_t n, int Bytes, double Factor) {
  // A long 16-bit run builds a table of every value's result first.
  if (Bytes == 2 && n >= (std::size_t{1} << 20)) {
    TSynthScale(Factor, 2, 32768).Apply(src, dst, n);
    return;
  }
  TSynthScale(Factor, Bytes, 0).Apply(src, dst, n);
}

// lead is capped at n and body at what is left after it. Example: n = 10, Delay = 3, Count = 20
// gives 3 zeros, 7 samples and no trailing zeros. memmove lets src and dst overlap.
void SynthDelayedCopy(const Byte* src, std::size_t Count, Byte* dst, std::size_t n, std::size_t Delay,
                      int Bytes) {
  const std::size_t b = static_cast<std::size_t>(Bytes);
  const std::size_t lead = std::min(Delay, n);
  const std::size_t body = std::min(Count, n - lead);
  std::memset(dst, 0, lead * b);
  std::memmove(dst + lead * b, src, body * b);
  std::memset(dst + (lead + body) * b, 0, (n - lead - body) * b);
}

// The sum of two 16-bit samples fits in Integer, so the largest possible peak is 65536, from
// -32768 + -32768.
Integer SynthMergePeak(const Byte* a, const Byte* b, std::size_t n, int Bytes) {
  if (Bytes == 2) {
    // The largest and the smallest 16-bit sum, which run as vectors.
    Integer hi = 0, lo = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Integer v = wave::LoadS16(a + 2 * i) + wave::LoadS16(b + 2 * i);
      hi = std::max(hi, v);
      lo = std::min(lo, v);
    }
    return std::max(hi, -lo);
  }
  Integer peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(Ld(a, i, Bytes) + Ld(b, i, Bytes)));
  return peak;
}

// Peak can be the whole stream's peak rather than this span's, so that pieces share one factor.
// The table of Range Peak is only valid when Peak bounds every sum in this span.
void SynthMergeWrite(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, Integer Peak) {
  // No sum lies beyond the peak: a long 16-bit run looks each sum's result up.
  const double f = SynthNormFactor(Peak, Bytes);
  if (Bytes == 2 && n >= (std::size_t{1} << 20)) {
    TSynthScale(f, 2, Peak).ApplySum(a, b, dst, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) St(dst, i, Bytes, OpsRound((Ld(a, i, Bytes) + Ld(b, i, Bytes)) * Extended{f}));
}

void SynthMergeFronts(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes) {
  SynthMergeWrite(a, b, dst, n, Bytes, SynthMergePeak(a, b, n, Bytes));
}

// 65,536 entries for 16-bit samples; the wider path uses no table.
std::size_t SynthMixPeakTableBytes(int Bytes) { return Bytes == 2 ? 65536 * sizeof(std::int16_t) : 0; }

// A function-local static is initialised once, and that is thread-safe in C++11. The returned
// pointer is moved to the middle so a signed sample indexes it: v = 3 gives 1, v = -8 gives -2.
const std::int16_t* SynthMixFifths() {
  // Made once, by the very expression.
  static const std::vector<std::int16_t> fifth = [] {
    std::vector<std::int16_t> t(65536);
    for (Integer v = -32768; v <= 32767; ++v)
      t[static_cast<std::size_t>(v + 32768)] = static_cast<std::int16_t>(OpsRound(0.2L * v));
    return t;
  }();
  return fifth.data() + 32768;
}

// The 16-bit path adds the table's rounded fifth of b to a; the result fits in Integer. Wider
// samples use Int64.
Int64 SynthMixPeak(const Byte* a, const Byte* b, std::size_t n, int Bytes) {
  if (Bytes == 2) {
    const std::int16_t* f = SynthMixFifths();
    Integer peak = 0;
    for (std::size_t i = 0; i < n; ++i)
      peak = std::max(peak, std::abs(wave::LoadS16(a + 2 * i) + f[wave::LoadS16(b + 2 * i)]));
    return peak;
  }
  Int64 peak = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Int64 v = Ld(a, i, Bytes) + OpsRound(0.2L * Ld(b, i, Bytes));
    peak = std::max(peak, v < 0 ? -v : v);
  }
  return peak;
}

// The factor is computed in extended precision and then narrowed to a double. Example: a 16-bit
// peak of 16384 at Level 0.5 gives about 0.99997. A peak of 0 gives 0.
double SynthMixFactor(Int64 Peak, int Bytes, double Level) {
  // The factor is held as a double, as the dialog's D is.
  return Peak == 0 ? 0.0 : static_cast<double>(static_cast<Extended>(SynthFullScale(Bytes)) / Peak * Level);
}

// Here the fifth of b is added without rounding, while SynthMixPeak rounds it before adding.
void SynthMixWrite(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, double Factor) {
  const Extended f = Factor;
  for (std::size_t i = 0; i < n; ++i)
    St(dst, i, Bytes, OpsRound((0.2L * Ld(b, i, Bytes) + Ld(a, i, Bytes)) * f));
}

void SynthMixNearFar(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, double Level) {
  SynthMixWrite(a, b, dst, n, Bytes, SynthMixFactor(SynthMixPeak(a, b, n, Bytes), Bytes, Level));
}

namespace {
// Every channel holds all n samples: a straight copy, the sample width fixed at compile time.
template <std::size_t B>
void InterleaveWhole(const Byte* const* Chans, int Count, Byte* dst, std::size_t n) {
  // B is a compile-time constant, so each memcpy has a fixed size.
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < Count; ++c, dst += B) std::memcpy(dst, Chans[c] + i * B, B);
}
}  // namespace

void SynthInterleave(const Byte* const* Chans, const std::size_t* ChanSamples, int Count, Byte* dst,
                     std::size_t n, int Bytes, int Threads) {
  // The whole path applies only when every channel holds at least n samples.
  if (std::all_of(ChanSamples, ChanSamples + Count, [n](std::size_t l) { return l >= n; })) {
    const std::size_t b = static_cast<std::size_t>(Bytes), frame = b * static_cast<std::size_t>(Count);
    // A team is used only with Threads above 1, at most 8 channels (the size of the part arrays),
    // and n of at least 2^18 = 262,144 frames. The frames are handed out in pieces of 2^16.
    if (Threads > 1 && Count <= 8 && n >= (std::size_t{1} << 18)) {
      TEqTaskPool pool(Threads);
      // Each piece calls SynthInterleave again with the default of one thread. Its channels start
      // at First and all have the same length, so the call takes the whole path and writes at
      // First x frame.
      pool.RunSplit(n, std::size_t{1} << 16, [&](std::size_t First, std::size_t End) {
        const Byte* part[8];
        for (int c = 0; c < Count; ++c) part[c] = Chans[c] + First * b;
        // Only the first Count of these eight lengths are read.
        const std::size_t lens[8] = {End - First, End - First, End - First, End - First,
                                     End - First, End - First, End - First, End - First};
        SynthInterleave(part, lens, Count, dst + First * frame, End - First, Bytes);
      });
      return;
    }
    // Any width other than 2 is copied as 3 bytes.
    if (Bytes == 2)
      InterleaveWhole<2>(Chans, Count, dst, n);
    else
      InterleaveWhole<3>(Chans, Count, dst, n);
    return;
  }
  // last keeps up to 8 channels of 3 bytes each. A channel past its end repeats what it copied
  // last, and a channel with no samples at all writes zeros, because last starts zeroed.
  const std::size_t b = static_cast<std::size_t>(Bytes);
  Byte last[8][3] = {};
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < Count; ++c) {
      if (i < ChanSamples[c]) std::memcpy(last[c], Chans[c] + i * b, b);
      std::memcpy(dst, last[c], b);
      dst += b;
    }
  }
}

// At least 12 bytes are needed for "RIFF", the size and "WAVE". A chunk counts as found only when
// 36 bytes from its id fit in the header, which covers the mask at offset 28. A position of 0
// cannot be a real chunk, so 0 means absent.
std::size_t FindFmtChunk(const Byte* Hdr, std::size_t HdrSize) {
  if (HdrSize < 12) return 0;
  const TWavHdrWalk w = WalkWavHeader(Hdr, HdrSize);
  return w.FmtChunkPos >= 12 && w.FmtChunkPos + 36 <= HdrSize ? static_cast<std::size_t>(w.FmtChunkPos) : 0;
}

bool PatchFmtFields(Byte* Hdr, std::size_t HdrSize, Word Channels, DWORD AvgBytes, Word BlockAlign,
                    std::uint32_t Mask) {
  // With no chunk, the function returns false and writes nothing.
  const std::size_t c = FindFmtChunk(Hdr, HdrSize);
  if (c == 0) return false;
  // Offsets from the chunk id: channels 10, byte rate 16, block align 20, mask 28.
  PutLE16(Hdr + c + 10, Channels);
  PutLE32(Hdr + c + 16, AvgBytes);
  PutLE16(Hdr + c + 20, BlockAlign);
  if (Mask != UINT32_MAX) PutLE32(Hdr + c + 28, Mask);
  return true;
}

std::vector<Byte> SynthTempHeader(const Byte* SrcHdr, std::size_t HdrSize, Word FormatTag,
                                  Cardinal SampleRate, Word BitsSample, Word SrcBlockAlign, Word SrcChannels,
                                  Word& BlockAlign) {
  std::vector<Byte> h;
  if (FormatTag == kWaveFormatPcm) {
    // The mono block align is 2 for 16 bits and 3 otherwise.
    BlockAlign = BitsSample == 16 ? 2 : 3;
    // A mono extensible header with mask 0x1. The source's first 12 bytes are then copied over its
    // start, and its bits-per-sample field is set to the source's bits.
    const auto ext = MakeExtHeader(1, SampleRate, static_cast<Word>(BlockAlign * 8), 0x1, BitsSample);
    h.assign(ext.begin(), ext.end());
    std::memcpy(h.data(), SrcHdr, 12);  // "RIFF", the source's size, "WAVE"
    PutLE16(h.data() + kHdrOffBitsSample, BitsSample);
  } else if (FormatTag == kWaveFormatExtensible) {
    // The mono block align is the source's divided by its channels; for example, 18 over 6
    // channels gives 3. Zero channels gives 0.
    BlockAlign = SrcChannels ? static_cast<Word>(SrcBlockAlign / SrcChannels) : 0;
    h.assign(SrcHdr, SrcHdr + HdrSize);
    // A header with no "fmt " chunk produces an empty result, just like an unknown format tag.
    if (!PatchFmtFields(h.data(), h.size(), 1, BlockAlign * SampleRate, BlockAlign, 0x1)) h.clear();
  }
  return h;
}

namespace {
// The one-thread combination takes a block of frames at a time; on a team, a stretch of
// output bytes at a time, each thread reading and interleaving pieces of it, written (whole
// pages straight to the disk) while the next is made.
constexpr std::size_t kCombineBlock = 65536;
constexpr std::size_t kCombineStretch = std::size_t{16} << 20;
constexpr std::size_t kCombinePiece = 65536;
constexpr std::size_t kCombinePage = 4096;

// On a team this is the number of frames in 16 MiB, at least 1: an 18-byte frame gives 932,067.
// One thread always takes 65,536 frames.
std::size_t CombineStep(std::size_t Frame, int Threads) {
  return Threads > 1 ? std::max<std::size_t>(kCombineStretch / Frame, 1) : kCombineBlock;
}

// Up to M samples of a temporary from sample First, fewer only where its file ends: the one
// read of both combinations, so that neither takes a failed read for the end.
std::size_t ReadTempSamples(const TFileStream& F, Byte* P, UInt64 First, std::size_t M, std::uint32_t HdrSize,
                            std::size_t B) {
  // The file offset is HdrSize + First x B. The byte count returned is divided by B, so a partial
  // trailing sample is dropped.
  return SynthReadUpTo(F.Handle(), P, M * B, HdrSize + First * B, F.FileName()) / B;
}

}  // namespace

void SynthEachPiece(TEqTaskPool& Pool, std::size_t Count, std::size_t Grain, std::size_t BufBytes,
                    std::vector<std::vector<Byte>>& Bufs, const std::function<void(std::size_t, std::size_t, Byte*)>& Fn) {
  // There is one buffer for each pool slot. The buffers stay in Bufs, so later calls reuse them.
  Bufs.resize(static_cast<std::size_t>(Pool.Threads()));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failed;
  std::mutex failing;
  Pool.RunOnEach([&](int Slot) {
    std::vector<Byte>& buf = Bufs[static_cast<std::size_t>(Slot)];
    try {
      // Each thread atomically claims the next Grain items. fetch_add may move next past Count,
      // but the comparison stops the claim.
      for (std::size_t a; (a = next.fetch_add(Grain)) < Count;) {
        buf.resize(BufBytes);
        Fn(a, std::min(Count, a + Grain), buf.data());
      }
    } catch (...) {
      std::lock_guard<std::mutex> l(failing);
      if (!failed) failed = std::current_exception();
      next = Count;
    }
  });
  // The exception is rethrown only after every thread has left the pool.
  if (failed) std::rethrow_exception(failed);
}

UInt64 SynthStreamBytes(UInt64 n) {
  // Below kvstream::kLargeBlock a stream takes exactly n bytes; at or above it, the length follows
  // kvstream::BlockLength.
  return n >= kvstream::kLargeBlock ? kvstream::BlockLength(static_cast<Int64>(n)) : n;
}

UInt64 SynthCombineMemory(int Count, UInt64 Frames, int Bytes, std::uint32_t HdrSize, int Threads) {
  const std::size_t frame = static_cast<std::size_t>(Bytes) * static_cast<std::size_t>(Count);
  const UInt64 m = std::min<UInt64>(Frames, CombineStep(frame, Threads));
  // Each temporary's read buffer, and the frames: one block and the channels' on one thread;
  // on a team two stretches (with what waits for a whole page) and each thread's pieces.
  const UInt64 files = static_cast<UInt64>(Count) * 65536;
  if (Threads <= 1) return files + 2 * m * frame;
  // A team counts two stretch buffers sized exactly as SynthCombineFiles allocates them (the
  // stretch, one spare frame, a page and the header), plus one piece buffer per thread.
  return files + 2 * SynthStreamBytes(m * frame + frame + kCombinePage + HdrSize) +
         static_cast<UInt64>(Threads) * std::min<UInt64>(m, kCombinePiece) * frame;
}

String SynthCombineFiles(const std::vector<String>& Temps, std::uint32_t HdrSize, int Bytes,
                         const std::function<void(Byte* Hdr, UInt64 Total)>& PatchHeader, const String& OutName,
                         const std::function<void(UInt64 Frames)>& Progress, int Threads) {
  const std::size_t count = Temps.size(), B = static_cast<std::size_t>(Bytes), frame = B * count;
  // At most 8 channels, matching the fixed chans and lens arrays; the width must be 2 or 3.
  if (count == 0 || count > 8 || B < 2 || B > 3) return "Invalid File Format";
  std::vector<std::unique_ptr<TFileStream>> in;
  for (const String& t : Temps) in.push_back(std::make_unique<TFileStream>(t, fmOpenRead));
  std::vector<Byte> hdr(HdrSize);
  // The output header starts as the first temporary's header.
  in[0]->ReadBuffer(hdr.data(), HdrSize);
  // The first temporary sets the frame count, clamped at 0: a size of 44 + 2000 bytes at B = 2
  // gives 1000 frames.
  const UInt64 n = static_cast<UInt64>(std::max<Int64>(in[0]->Size() - HdrSize, 0)) / B;
  // The same total goes to PatchHeader and to Commit.
  const UInt64 total = n * frame + HdrSize;
  PatchHeader(hdr.data(), total);
  // A temporary shorter than the first repeats the last sample it delivered: one thread
  // goes through them in order.
  for (const auto& f : in)
    if (static_cast<UInt64>(f->Size()) < HdrSize + n * B) Threads = 1;
  // A team's two stretches; where memory cannot give them, one thread combines a block at a
  // time into the same bytes.
  const std::size_t stretch =
      static_cast<std::size_t>(std::min<UInt64>(CombineStep(frame, Threads), std::max<UInt64>(n, 1)));
  TMemoryStream bufs[2];
  if (Threads > 1) {
    // If the two stretches cannot be allocated, the team is dropped and one thread combines the
    // file.
    try {
      for (auto& b : bufs)
        b.SetSizeUninitialized(static_cast<Int64>(stretch * frame + frame + kCombinePage + HdrSize));
    } catch (const EOutOfMemory&) {
      for (auto& b : bufs) b.Clear();
      Threads = 1;
    }
  }
  SafeFileWriter out;
  if (!out.Begin(OutName)) return out.Error();
  if (Threads <= 1) {
    // A block from each temporary in turn, interleaved and written.
    const std::size_t step = kCombineBlock;
    // chanBuf holds 65,536 samples for each channel side by side; frames holds the interleaved
    // block.
    std::vector<Byte> chanBuf(step * B * count), frames(step * frame);
    // Each channel's last sample starts zeroed, so a temporary with no samples contributes
    // silence.
    std::vector<std::array<Byte, 3>> last(count, std::array<Byte, 3>{});
    if (!out.Write(hdr.data(), HdrSize)) return out.Error();
    for (UInt64 done = 0; done < n;) {
      const std::size_t m = static_cast<std::size_t>(std::min<UInt64>(step, n - done));
      const Byte* chans[8];
      std::size_t lens[8];
      for (std::size_t k = 0; k < count; ++k) {
        Byte* b = chanBuf.data() + k * step * B;
        std::size_t have = ReadTempSamples(*in[k], b, done, m, HdrSize, B);
        // A read of 0 means this temporary has ended. Its last sample becomes a one-sample
        // channel, which SynthInterleave repeats across the block.
        if (have == 0) {
          std::memcpy(b, last[k].data(), B);
          have = 1;
        }
        std::memcpy(last[k].data(), b + (have - 1) * B, B);
        chans[k] = b;
        lens[k] = have;
      }
      SynthInterleave(chans, lens, static_cast<int>(count), frames.data(), m, Bytes);
      if (!out.Write(frames.data(), m * frame)) return out.Error();
      done += m;
      if (Progress) Progress(done);
    }
  } else {
    // Two page-aligned stretches: one is filled by the team while the one before it is
    // written on a thread of its own. The bytes short of a whole page at the end of a
    // stretch wait at the start of the next.
    const std::size_t step = stretch;
    // The header goes at the start of the first stretch and is written with the first frames.
    // carry counts the bytes waiting at the start of a buffer.
    std::memcpy(bufs[0].Memory(), hdr.data(), HdrSize);
    std::size_t carry = HdrSize;
    TEqTaskPool pool(Threads);
    std::vector<std::vector<Byte>> pieces(static_cast<std::size_t>(Threads));
    // The writer of the stretch before; without a thread for it, this thread writes it.
    std::thread writing;
    // wrote holds the writer thread's result; written() joins that thread before reading it.
    bool wrote = true;
    auto written = [&] {
      if (writing.joinable()) writing.join();
      return wrote;
    };
    // The guard joins the writer on every exit, including a return or an exception. Without it, a
    // joinable std::thread would call std::terminate when destroyed, and the writer could outlive
    // out and the buffers.
    struct TJoinWriter {
      std::thread& T;
      ~TJoinWriter() {
        if (T.joinable()) T.join();
      }
    } joinAtEnd{writing};
    int cur = 0;
    // cur alternates between the two buffers. When n is 0, the first pass has m = 0 and writes
    // only the header.
    for (UInt64 done = 0; done < n || carry != 0; cur ^= 1) {
      const std::size_t m = static_cast<std::size_t>(std::min<UInt64>(step, n - done));
      Byte* dst = static_cast<Byte*>(bufs[cur].Memory()) + carry;
      // Each piece reads its frames into the thread's own buffer, kCombinePiece samples for each
      // channel, and interleaves them straight into this stretch at offset a x frame.
      const auto fill = [&](std::size_t a, std::size_t e, Byte* piece) {
        const Byte* chans[8];
        std::size_t lens[8];
        for (std::size_t k = 0; k < count; ++k) {
          Byte* b = piece + k * kCombinePiece * B;
          lens[k] = ReadTempSamples(*in[k], b, done + a, e - a, HdrSize, B);
          chans[k] = b;
        }
        SynthInterleave(chans, lens, static_cast<int>(count), dst + a * frame, e - a, Bytes);
      };
      try {
        SynthEachPiece(pool, m, kCombinePiece, kCombinePiece * frame, pieces, fill);
      } catch (...) {
        written();
        throw;
      }
      done += m;
      const std::size_t have = carry + m * frame;
      // Only whole pages are written until the last stretch, which writes everything. Example:
      // have = 1,000,080 gives whole = 999,424 and carry = 656.
      const std::size_t whole = done == n ? have : have - have % kCombinePage;
      // The previous write was reading from bufs[cur ^ 1], so it must finish before the carry is
      // copied there.
      if (!written()) return out.Error();
      carry = have - whole;
      Byte* p = static_cast<Byte*>(bufs[cur].Memory());
      std::memcpy(bufs[cur ^ 1].Memory(), p + whole, carry);
      // The last stretch is written on this thread, so nothing is still running when the loop
      // ends. The same happens when a writer thread cannot be started.
      bool behind = done < n;
      if (behind) {
        try {
          // p and whole are captured by value, because the loop changes both before the thread
          // finishes.
          writing = StartTeamThread([&out, &wrote, p, whole] { wrote = out.Write(p, whole); });
        } catch (const std::system_error&) {
          behind = false;
        }
      }
      if (!behind && !out.Write(p, whole)) return out.Error();
      if (Progress) Progress(done);
    }
    // Joins any writer still running and returns its failure.
    if (!written()) return out.Error();
  }
  // The temporaries are closed before the output is committed.
  in.clear();
  if (!out.Commit(total)) return out.Error();
  return "";
}
