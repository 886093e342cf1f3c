// The merge's arithmetic: the overlap entry's unit conversions and checks, the linear fades
// and the clamped mix of the overlap, and the append to the working stream that leaves the
// stream as it was when any read fails. Plain C++ over the sample codec and rtl streams.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Streams.h"
#include "WaveHeader.h"

namespace fileops {

// Milliseconds to frames: v x rate div 1000 in 32-bit unsigned arithmetic.
std::uint32_t MsToFrames(std::uint32_t V, std::uint32_t Rate);
// Frames to milliseconds: v x 1000 div rate (32-bit unsigned); a quotient of 0 becomes
// v x 1000 / rate rounded to the nearest, half to even (so 0 or 1).
std::uint32_t FramesToMs(std::uint32_t V, std::uint32_t Rate);

// The overlap entry as OK checks it.
struct TOverlapCheck {
  bool Ok = false;
  std::string Message;       // the error text when not Ok
  std::string NewText;       // what the entry becomes when not Ok
  std::uint32_t Frames = 0;  // U when Ok
};
TOverlapCheck CheckOverlapEntry(const std::string& Text, bool Samples, std::uint32_t Rate);

// Frame k (1..U) of Buf scaled by 1 - k q (fade-out) or k q (fade-in), q = 1 / (U + 1); each
// sample times the gain in extended precision, rounded to the nearest, ties to even.
void FadeOverlap(std::uint8_t* Buf, std::uint32_t U, std::uint16_t BlockAlign, TReadType Rt, bool FadeIn);
// A[i] := A[i] + B[i] for every sample of U frames, clamped to the sample range.
void MixOverlap(std::uint8_t* A, const std::uint8_t* B, std::uint32_t U, std::uint16_t BlockAlign,
                TReadType Rt);

struct TMergeJob {
  std::uint16_t BlockAlign = 0;
  TReadType ReadType = M16;
  std::uint32_t DataStart = 0;  // of the file to merge
  std::uint32_t DataLen = 0;    // bytes of its data chunk
  std::uint32_t Overlap = 0;    // U frames; 0 for the abrupt transition
  bool FadeOut = false, FadeIn = false;
};
enum class TMergeResult { Ok, Buffer1Error, Buffer2Error, FinalCopyError };
// Reads up to N bytes of the file to merge at Pos; returns the count read, fewer only where
// the file ends. A read the system fails throws.
using TMergeRead = std::function<std::size_t(std::uint64_t Pos, std::uint8_t* Dst, std::size_t N)>;
// The stage captions as each begins.
using TMergeStage = std::function<void(const char* Caption)>;

// Appends the file's data to Wrk (overlapping its last U frames when U > 0). The overlap is
// loaded, faded and mixed aside; the stream grows only for the final copy and shrinks back
// when that read falls short or throws, so every failure leaves Wrk as it was. The size
// patch is the caller's.
TMergeResult MergeIntoStream(TMemoryStream& Wrk, std::uint32_t HdrSize, const TMergeJob& Job,
                             const TMergeRead& Read, const TMergeStage& Stage);

}  // namespace fileops
