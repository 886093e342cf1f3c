// The sample arithmetic of the editing commands over frames held in memory: the sample codec
// per layout, block fills, channel fills, swaps, the fade and crossfade ramps and the window
// of the individual-sample tool. Plain functions over byte spans, no widgets.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "SampleCodec.h"
#include "WaveHeader.h"

namespace edit {

// ---- the sample codec per layout -----------------------------------------------------
// Bytes of one sample: 1 for 8-bit, 2 for 16-bit, 3 for MC24.
inline int SampleBytes(TReadType Rt) { return Rt == M8 || Rt == S8 ? 1 : Rt == MC24 ? 3 : 2; }
inline int SampleBits(TReadType Rt) { return SampleBytes(Rt) * 8; }
// Signed value of channel Ch of a frame (8-bit: byte - 128; 24-bit: sign-extended).
inline std::int32_t LoadChan(const std::uint8_t* Frame, TReadType Rt, int Ch) {
  const int b = SampleBytes(Rt);
  return wave::LoadSample(Frame + Ch * b, b);
}
// Stores the low bits of V (8-bit: V + 128 modulo 256; 24-bit: its low three bytes).
inline void StoreChan(std::uint8_t* Frame, TReadType Rt, int Ch, std::int32_t V) {
  const int b = SampleBytes(Rt);
  wave::StoreSample(Frame + Ch * b, b, V);
}
// Saturates V to the sample range; true when it clipped.
inline bool StoreChanSaturated(std::uint8_t* Frame, TReadType Rt, int Ch, std::int64_t V) {
  const int b = SampleBytes(Rt);
  return wave::StoreSaturated(Frame + Ch * b, b, V);
}
inline std::int32_t MinValue(TReadType Rt) { return wave::MinSample(SampleBytes(Rt)); }
inline std::int32_t MaxValue(TReadType Rt) { return wave::MaxSample(SampleBytes(Rt)); }
// The value range of a header's BitsSample as the dialogs check it (24, 16, anything else 8).
inline std::int32_t MinForBits(int Bits) { return Bits == 24 ? -8388608 : Bits == 16 ? -32768 : -128; }
inline std::int32_t MaxForBits(int Bits) { return Bits == 24 ? 8388607 : Bits == 16 ? 32767 : 127; }

// Which channels of a frame a command works on (bit k: channel k).
using TChanSet = std::uint32_t;
inline bool HasChan(TChanSet Set, int Ch) { return ((Set >> Ch) & 1u) != 0; }

// ---- fills, silence, swap ------------------------------------------------------------
// One frame with every one of Chans channels holding V.
void BuildValueFrame(TReadType Rt, int Chans, std::int32_t V, std::uint8_t* Frame);
// Writes Count copies of the BlockAlign-byte Frame at Out (doubling copies: memory speed).
void RepeatFrame(const std::uint8_t* Frame, std::size_t BlockAlign, std::uint64_t Count, std::uint8_t* Out);
// Sets the chosen channels of Frames frames at Data to V.
void FillChannels(std::uint8_t* Data, std::uint64_t Frames, std::size_t BlockAlign, TReadType Rt,
                  TChanSet Chans, std::int32_t V);
// Exchanges channels A and B of every frame.
void SwapChannels(std::uint8_t* Data, std::uint64_t Frames, std::size_t BlockAlign, TReadType Rt, int A,
                  int B);

// ---- fade ---------------------------------------------------------------------------
enum class TRound { NearestEven, TowardZero };
// Gain of ramp index R over N frames at reduction Reduct (1..100), in double as the ramp is
// written: d = Reduct / 100, g = d x (1 / (N + 1)); out 1 - g R, in (1 - d) + g R.
double FadeGain(double Reduct, std::uint64_t N, std::uint64_t R, bool FadeIn);
// An extended value to the nearest integer, ties to even (the default rounding mode): one
// fistp, where the library's llrintl is a call and a cast changes the control word twice.
inline std::int64_t RoundEven(long double P) {
#if defined(__x86_64__) || defined(__i386__)
  std::int64_t r;
  asm("fistpll %0" : "=m"(r) : "t"(P) : "st");
  return r;
#else
  return static_cast<std::int64_t>(std::llrint(P));
#endif
}
// Toward zero: the nearest integer, stepped back when it lies beyond P.
inline std::int64_t TruncZero(long double P) {
  const std::int64_t r = RoundEven(P);
  const long double over = static_cast<long double>(r) - P;
  // Without branches: the signs of audio samples are not predictable.
  return r - static_cast<std::int64_t>(P >= 0 && over > 0) + static_cast<std::int64_t>(P < 0 && over < 0);
}
// The sample times the gain, the product in extended precision, reduced to an integer.
inline std::int64_t Scale(std::int32_t V, double Gain, TRound Mode) {
  const long double p = static_cast<long double>(V) * static_cast<long double>(Gain);
  return Mode == TRound::NearestEven ? RoundEven(p) : TruncZero(p);
}
struct TFadeJob {
  TReadType Rt = M16;
  std::size_t BlockAlign = 2;
  TChanSet Chans = 1;   // EXTENSIBLE: checked channels; PCM: 1 left, 2 right, 3 both
  double Reduct = 100;  // 1..100
  bool FadeIn = false;
};
// Fades Frames frames in place: ramp index k (EXTENSIBLE) or k + 1 (PCM) for the k-th frame;
// S16 right or both truncate, every other layout rounds to the nearest, ties to even.
void ApplyFade(std::uint8_t* Data, std::uint64_t Frames, const TFadeJob& Job);
// Frames [From, To) of that fade alone: a frame's gain depends on its place in the ramp only,
// so pieces faded apart, on any threads, give the whole fade's bytes.
void ApplyFade(std::uint8_t* Data, std::uint64_t Frames, const TFadeJob& Job, std::uint64_t From,
               std::uint64_t To);

// ---- crossfade ----------------------------------------------------------------------
// Channels A and B turn into each other over Frames frames: for frame k (1..N) the fade-in
// gain l = k x (1 / (N + 1)) and m = 1 - l; a := round(a m) + round(b l), b := round(b m) +
// round(a l), each sum saturated. 8-bit stereo rounds only a m and truncates the others.
// Returns the number of clipped samples.
std::uint64_t ApplyCrossfade(std::uint8_t* Data, std::uint64_t Frames, std::size_t BlockAlign, TReadType Rt,
                             int A, int B);

// ---- the individual-sample window ---------------------------------------------------
struct TModIndWindow {
  bool Ok = false;  // at least one of the two parts offered
  int Start = 0;    // -30 with the 30 frames before the cursor, else 0
  int Stop = 0;     // 30 with the 30 frames after the cursor, else 0
};
// CursorOffset: byte offset of the cursor frame in a stream of StreamSize bytes.
TModIndWindow ModIndWindowFor(std::int64_t CursorOffset, std::uint32_t HdrSize, std::size_t BlockAlign,
                              std::int64_t StreamSize);
// A value scroll bar's position for a sample value and back: the bitwise complement.
inline int ValueToBarPos(int V) { return ~V; }
inline int BarPosToValue(int P) { return ~P; }

}  // namespace edit
