/*
 * Appends a second file's audio to the working stream, optionally overlapping the stream's last
 * Overlap frames with the file's first ones. CheckOverlapEntry turns the typed overlap into
 * frames. MergeIntoStream copies the stream's tail into one buffer and reads the file's head into
 * another. It fades them as asked, mixes the second into the first, then grows the stream and
 * reads the rest of the file after the old end. The mixed tail is written back only once that read
 * has succeeded.
 */
#include "FileOpsMerge.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "SampleCodec.h"
#include "SysUtils.h"

namespace fileops {
namespace {

int MergeBytes(TReadType Rt) { return Rt == M8 || Rt == S8 ? 1 : Rt == MC24 ? 3 : 2; }

}  // namespace

// For example, 1000 ms at 44100 Hz gives 44100000 / 1000 = 44100 frames.
std::uint32_t MsToFrames(std::uint32_t V, std::uint32_t Rate) { return V * Rate / 1000u; }

// The truncated quotient is used unless it is zero, and then the rounded one: 30 frames at 44100
// Hz give 0 truncated, then 30000 / 44100 ≈ 0.68 rounds to 1.
std::uint32_t FramesToMs(std::uint32_t V, std::uint32_t Rate) {
  if (Rate == 0) return 0;
  const std::uint32_t q = V * 1000u / Rate;
  if (q != 0) return q;
  return static_cast<std::uint32_t>(std::nearbyint(static_cast<double>(V * 1000u) / Rate));
}

TOverlapCheck CheckOverlapEntry(const std::string& Text, bool Samples, std::uint32_t Rate) {
  TOverlapCheck c;
  Int64 v64 = 0;
  if (!TryStrToInt64(Text, v64)) {
    c.Message = "Overlap requires a Numeric Input!";
    c.NewText = std::to_string(Rate);
    return c;
  }
  // The range checks below see only the low 32 bits of the parsed value.
  const auto v = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v64));
  if (Samples) {
    if (v < 44 || v > 384000) {
      c.Message = "Overlap Sample Out of Range: 44 - 384000 !";
      c.NewText = std::to_string(Rate);
      return c;
    }
    c.Frames = v;
  } else {
    if (v < 1 || v > 4000) {
      c.Message = "Overlap Time Out of Range: 1 - 4000 milliseconds !";
      c.NewText = "1000";
      return c;
    }
    c.Frames = MsToFrames(v, Rate);
  }
  c.Ok = true;
  return c;
}

void FadeOverlap(std::uint8_t* Buf, std::uint32_t U, std::uint16_t BlockAlign, TReadType Rt, bool FadeIn) {
  const int b = MergeBytes(Rt);
  const int n = BlockAlign / b;
  // k runs 1..U, so the gain never reaches 0 or 1: U = 3 gives q = 0.25 and fade-in gains 0.25,
  // 0.5, 0.75.
  const double q = 1.0 / (static_cast<double>(U) + 1.0);
  for (std::uint32_t k = 1; k <= U; ++k) {
    // The gain is formed in extended precision and held as a double.
    const long double kq = static_cast<long double>(k) * q;
    const double g = static_cast<double>(FadeIn ? kq : 1.0L - kq);
    std::uint8_t* f = Buf + std::size_t{k - 1} * BlockAlign;
    for (int c = 0; c < n; ++c) {
      const long double p = static_cast<long double>(wave::LoadSample(f + c * b, b)) * g;
      // Rounds in the current mode (ties to even by default), and the saturated store clips
      // out-of-range products.
      wave::StoreSaturated(f + c * b, b, static_cast<std::int64_t>(std::nearbyint(p)));
    }
  }
}

void MixOverlap(std::uint8_t* A, const std::uint8_t* B, std::uint32_t U, std::uint16_t BlockAlign,
                TReadType Rt) {
  const int b = MergeBytes(Rt);
  // Counts every channel of U frames; each pair is summed in 64 bits, so the saturated store sees
  // the true sum.
  const std::size_t samples = std::size_t{U} * (BlockAlign / b);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t o = i * b;
    const std::int64_t s = std::int64_t{wave::LoadSample(A + o, b)} + wave::LoadSample(B + o, b);
    wave::StoreSaturated(A + o, b, s);
  }
}

TMergeResult MergeIntoStream(TMemoryStream& Wrk, std::uint32_t HdrSize, const TMergeJob& Job,
                             const TMergeRead& Read, const TMergeStage& Stage) {
  const std::uint64_t old = static_cast<std::uint64_t>(Wrk.Size());
  const std::uint64_t o = std::uint64_t{Job.Overlap} * Job.BlockAlign;
  std::vector<std::uint8_t> buf1, buf2;
  if (o > 0) {
    Stage("Loading Overlap Buffer 1.....");
    // The stream must hold at least the overlap's bytes after its header.
    if (old < HdrSize || old - HdrSize < o) return TMergeResult::Buffer1Error;
    const auto* mem = static_cast<const std::uint8_t*>(Wrk.Memory());
    buf1.assign(mem + (old - o), mem + old);
    Stage("Loading Overlap Buffer 2.....");
    buf2.resize(o);
    if (Job.DataLen < o || Read(Job.DataStart, buf2.data(), o) != o) return TMergeResult::Buffer2Error;
    if (Job.FadeOut) {
      Stage("Processing Fade Out.....");
      FadeOverlap(buf1.data(), Job.Overlap, Job.BlockAlign, Job.ReadType, false);
    }
    if (Job.FadeIn) {
      Stage("Processing Fade In.....");
      FadeOverlap(buf2.data(), Job.Overlap, Job.BlockAlign, Job.ReadType, true);
    }
    Stage("Mixing Overlap Portion.....");
    MixOverlap(buf1.data(), buf2.data(), Job.Overlap, Job.BlockAlign, Job.ReadType);
    // Releases the second buffer before the stream grows.
    buf2 = {};
  }
  Stage("Finishing Mix.....");
  // When there is an overlap, the check above ensures DataLen is at least o; with no overlap the
  // whole data is appended.
  const std::uint64_t rest = Job.DataLen - o;
  Wrk.SetSizeUninitialized(static_cast<Int64>(old + rest));
  auto* mem = static_cast<std::uint8_t*>(Wrk.Memory());
  // A read the disk fails throws: the stream goes back to its own bytes first.
  std::size_t got = 0;
  try {
    got = rest > 0 ? Read(Job.DataStart + o, mem + old, static_cast<std::size_t>(rest)) : 0;
  } catch (...) {
    Wrk.SetSize(static_cast<Int64>(old));
    throw;
  }
  if (got != rest) {
    Wrk.SetSize(static_cast<Int64>(old));
    return TMergeResult::FinalCopyError;
  }
  // Only now is the old tail replaced by the mixed overlap, so every failure path above leaves the
  // stream's original bytes and size.
  if (o > 0) std::memcpy(mem + (old - o), buf1.data(), o);
  return TMergeResult::Ok;
}

}  // namespace fileops
