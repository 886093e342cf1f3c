// The surround pipeline's sample steps over mono sample spans (2- or 3-byte samples after a
// stream's header): peak, normalise, the delayed copy, the front sum, the mix of the near and
// far channels, the interleave of the temporaries, and the temporaries' header. Arithmetic in
// extended precision, rounding halves to even, results clipped to the sample width. A silent
// stream (peak 0) stays silent: nothing is divided by its peak.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "SysTypes.h"
#include "WaveHeader.h"

// Full scale F of a sample width: 32,767 or 8,388,607.
Integer SynthFullScale(int Bytes);

// The largest absolute sample of n samples.
Integer SynthPeak(const Byte* p, std::size_t n, int Bytes);
// F / peak as a double; 0 for a silent stream.
double SynthNormFactor(Integer Peak, int Bytes);
// Each sample of src becomes round(sample x Factor), clipped, in dst (which may be src).
void SynthNormalise(const Byte* src, Byte* dst, std::size_t n, int Bytes, double Factor);

// A scale applied a piece at a time: each sample (or sum of two) becomes round(v x Factor),
// clipped, by the expression of SynthNormalise and SynthMergeWrite; 16-bit values through a
// table of every result, made once. Range: the largest absolute value it meets (0: no
// table, each sample computed).
class TSynthScale {
 public:
  TSynthScale(double Factor, int Bytes, Integer Range);
  void Apply(const Byte* src, Byte* dst, std::size_t n) const;  // dst may be src
  void ApplySum(const Byte* a, const Byte* b, Byte* dst, std::size_t n) const;
  // The bytes a scale holds for its table.
  static std::size_t TableBytes(int Bytes, Integer Range);

 private:
  Extended F;
  int B;
  Integer R;
  std::vector<std::int16_t> Table;  // results of -R .. R (16-bit)
};

// dst (n samples) := Delay zero samples, then Count samples of src, then zeros to its end.
void SynthDelayedCopy(const Byte* src, std::size_t Count, Byte* dst, std::size_t n, std::size_t Delay,
                      int Bytes);

// The normalised sum of two fronts: peak of a + b, then round((a + b) x F / peak), clipped.
void SynthMergeFronts(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes);
// Its two steps, for a run by pieces: a piece's peak of a + b, and a piece written by the
// whole's Peak.
Integer SynthMergePeak(const Byte* a, const Byte* b, std::size_t n, int Bytes);
void SynthMergeWrite(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, Integer Peak);

// The back and side mix: the peak of a + round(0.2 x b); factor F / peak x Level; each
// sample round((0.2 x b + a) x factor), clipped, into dst.
void SynthMixNearFar(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, double Level);
// Its steps, for a mix shared out by pieces: the peak, the factor, the samples (dst may be a).
Int64 SynthMixPeak(const Byte* a, const Byte* b, std::size_t n, int Bytes);
double SynthMixFactor(Int64 Peak, int Bytes, double Level);
void SynthMixWrite(const Byte* a, const Byte* b, Byte* dst, std::size_t n, int Bytes, double Factor);
// The bytes of the table the peak of a 16-bit mix makes once.
std::size_t SynthMixPeakTableBytes(int Bytes);
// That table, by far sample b of every 16-bit value: round(0.2 x b).
const std::int16_t* SynthMixFifths();

// Interleaves Count mono channels into frames: frame i holds sample i of each in order.
// A channel shorter than n repeats the last sample it delivered.
// Threads above 1 share the frames out on a team when every channel holds all n samples.
void SynthInterleave(const Byte* const* Chans, const std::size_t* ChanSamples, int Count, Byte* dst,
                     std::size_t n, int Bytes, int Threads = 1);

// The temporaries' header from the source file's header bytes: a PCM source gets the 80-byte
// EXTENSIBLE header (mono, the source's rate and bits); an EXTENSIBLE source its own header
// with channels, byte rate, block align and mask rewritten in its "fmt " chunk. Empty when the
// format tag is neither. BlockAlign receives the mono block align.
std::vector<Byte> SynthTempHeader(const Byte* SrcHdr, std::size_t HdrSize, Word FormatTag,
                                  Cardinal SampleRate, Word BitsSample, Word SrcBlockAlign, Word SrcChannels,
                                  Word& BlockAlign);

// Rewrites channels, byte rate, block align and mask of a copied EXTENSIBLE header where its
// "fmt " chunk lies (the canonical offsets 22, 28, 32, 40 when it follows "WAVE" at once).
// A mask of UINT32_MAX leaves the mask. False when no "fmt " chunk is found in the bytes.
bool PatchFmtFields(Byte* Hdr, std::size_t HdrSize, Word Channels, DWORD AvgBytes, Word BlockAlign,
                    std::uint32_t Mask);
// Offset of the "fmt " chunk's id in a header (12 for a canonical one); 0 when absent.
std::size_t FindFmtChunk(const Byte* Hdr, std::size_t HdrSize);

// The combination: the mono temporaries (same header length) read through buffers, a block
// of samples from each interleaved and written through the safe writer to OutName. The
// output header is the first temporary's after PatchHeader(header, total length).
// Progress(frames done) after every block. Threads 1 takes a block of 65,536 frames at a time;
// on a team a stretch of 16 MiB, interleaved on the team and written (whole pages straight to
// the disk) while the next is made. Returns "" or the failure's text; a temporary that cannot
// be opened or read throws the stream's error (with the file and the reason), and no output is
// left. Only a temporary that really ends early repeats its last sample.
String SynthCombineFiles(const std::vector<String>& Temps, std::uint32_t HdrSize, int Bytes,
                         const std::function<void(Byte* Hdr, UInt64 Total)>& PatchHeader,
                         const String& OutName, const std::function<void(UInt64 Frames)>& Progress = {},
                         int Threads = 1);
// Fn(first, end, buffer) for the pieces of [0, Count) of at most Grain items on the pool's
// threads, each thread with a buffer of its own of BufBytes (Bufs keeps them from one call to
// the next); the first failure stops the pieces not yet begun and is rethrown.
class TEqTaskPool;
void SynthEachPiece(TEqTaskPool& Pool, std::size_t Count, std::size_t Grain, std::size_t BufBytes,
                    std::vector<std::vector<Byte>>& Bufs, const std::function<void(std::size_t, std::size_t, Byte*)>& Fn);

// The bytes a memory stream of n bytes takes, by the streams' own block rule.
UInt64 SynthStreamBytes(UInt64 n);
// The bytes SynthCombineFiles holds for Count temporaries of Frames samples.
UInt64 SynthCombineMemory(int Count, UInt64 Frames, int Bytes, std::uint32_t HdrSize, int Threads);
