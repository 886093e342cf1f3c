// The mixer's sample arithmetic on frames: widening to 32-bit values and narrowing by the
// balance factor, the fades, the two-channel extraction of wave-output playback and the rows
// of the lane images. The balancing and the fades round in extended precision, ties to even.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "MxrTypes.h"

// The signed value of sample Chan of a frame (8-bit: byte - 128).
std::int32_t MxrWidenSample(const std::uint8_t* Frame, TReadType RdType, int Chan);
// Widens the first NumChn samples of a frame into Out.
void MxrWidenFrame(const std::uint8_t* Frame, TReadType RdType, int NumChn, std::int32_t* Out);

// The balance factor of a peak: Peak / C in extended precision, stored as a double (C is
// 8,388,600, 32,760 or 126 by the sample width).
double MxrSmplFactor(std::int32_t Peak, TReadType RdType);
// Round(V / Factor), ties to even, in extended precision; 0 when Factor is 0 (a silent mix).
std::int32_t MxrBalance(std::int32_t V, double Factor);
// Stores a narrowed value: the low 3 or 2 bytes, or (R + 128) mod 256 for 8-bit.
void MxrStoreNarrow(std::uint8_t* Dst, TReadType RdType, std::int32_t R);
// Narrows NumChn sums into one frame of the output's layout.
void MxrNarrowFrame(const std::int32_t* Sums, int NumChn, double Factor, TReadType RdType,
                    std::uint8_t* Frame);

// The same steps over Count frames BlockAlign apart, for the passes' blocks: widening into
// Count x NumChn sums, adding a lane's mixed channels to them, storing sums little-endian
// (returns their largest magnitude) and narrowing stored sums into frames.
void MxrWidenSpan(const std::uint8_t* Frames, std::size_t Count, int BlockAlign, TReadType RdType, int NumChn,
                  std::int32_t* Sums);
void MxrAddLaneSpan(const std::uint8_t* Frames, std::size_t Count, int BlockAlign, TReadType RdType,
                    int NumChn, const std::array<std::uint8_t, 8>& MixChans, std::int32_t* Sums);
std::int32_t MxrStoreSums(const std::int32_t* Sums, std::size_t N, std::uint8_t* Dst);
void MxrNarrowSpan(const std::uint8_t* Stored, std::size_t Count, int NumChn, double Factor, TReadType RdType,
                   int BlockAlign, std::uint8_t* Frames);

// Multiplies the faded channels of a frame by Gain, rounding ties to even: every channel of
// an EXTENSIBLE layout, channels 0 and (with two) 1 of a PCM one.
void MxrFadeFrame(std::uint8_t* Frame, TReadType RdType, int NumChn, double Gain);
// Fades Frames whole frames in place: frame k of a fade-in of Len frames gets k / (Len + 1),
// of a fade-out 1 - k / (Len + 1). FirstK is the index of Frames[0] within the fade.
void MxrFadeInSpan(std::uint8_t* Frames, std::size_t Count, std::uint32_t FirstK, std::uint32_t Len,
                   TReadType RdType, int NumChn, int BlockAlign);
void MxrFadeOutSpan(std::uint8_t* Frames, std::size_t Count, std::uint32_t FirstK, std::uint32_t Len,
                    TReadType RdType, int NumChn, int BlockAlign);
// One frame of silence (128 bytes for 8-bit layouts, zero bytes otherwise).
void MxrSilentFrame(std::uint8_t* Frame, TReadType RdType, int BlockAlign);

// Wave-output playback of an EXTENSIBLE output hears two of its channels: copies sample Ch1
// then sample Ch2 of each of Frames frames into Dst. A Ch2 of kMxrNoPlayCh repeats Ch1, so
// one chosen channel is heard on both device channels. Returns the bytes placed.
std::size_t MxrExtractTwo(const std::uint8_t* Src, std::size_t Frames, int BlockAlign, int NumChn,
                          std::uint16_t Ch1, std::uint16_t Ch2, std::uint8_t* Dst);

// Divisor of an image: Range div Height + 1 (Range 16,777,215, 65,536 or 256 by the width),
// 1 when the range is not above the height.
std::uint32_t MxrImageDivisor(int BitSample, int Height);
// The row of one frame in an image of divisor D: the first channel (PCM, the mean of the
// first two) or the play channels (EXTENSIBLE, the mean of the two chosen).
std::int32_t MxrImageRow(const std::uint8_t* Frame, TReadType RdType, int NumChn, std::uint16_t PlayCh1,
                         std::uint16_t PlayCh2, std::uint32_t D);
// Frames per pixel column: Frames div Width, at least 1 so that short streams draw and the
// mouse arithmetic never divides by zero.
std::uint32_t MxrHFactor(std::uint64_t Frames, int Width);
