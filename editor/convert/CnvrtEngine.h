// The format converter's sample arithmetic without threads or widgets: the width rules, the
// frame map of every source layout, linear interpolation up and frame dropping down, the new
// header and the size estimate. The worker TCnvrtThread runs ConvertRun over the working
// stream's memory; tests and benchmarks run it over plain buffers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "Streams.h"
#include "SysTypes.h"
#include "WaveHeader.h"

// The width rules (div truncates toward zero; 8-bit values are unsigned bytes, 128 = zero).
inline Integer Cnv8To16(Integer u) { return (u - 128) * 256; }
inline Integer Cnv16To8(Integer v) { return v / 256 + 128; }
inline Integer Cnv16To24(Integer v) { return v * 256; }
inline Integer Cnv24To16(Integer v) { return v / 256; }
inline Integer Cnv24To8(Integer v) { return v / 65536 + 128; }

// Map codes of the PCM mono output of a two-channel PCM source.
constexpr Byte kMonoFromLeft = 21;
constexpr Byte kMonoFromRight = 22;
constexpr Byte kMonoFromBoth = 23;

// The output format and the worker's th fields a run reads.
struct TCnvrtSpec {
  Word NewFormatTag = kWaveFormatPcm;
  Word NewNumChannels = 0;
  DWORD NewSampleRate = 0;
  DWORD NewAvgBytes = 0;
  Word NewBlockAlign = 0;
  Word NewBitsSample = 0;
  Word NewValidBitsPerSample = 0;
  DWORD NewChannelMask = 0;

  std::array<Byte, kMaxExtChannels> thNewOutSrcArray{};
  Cardinal thgfOrigHdr_HdrSize = 0;
  Cardinal thgfOrigHdr_SampleRate = 0;
  Word thgfOrigHdr_NumChannels = 0;
  Word thgfOrigHdr_BlockAlign = 0;
  Cardinal thgfOrigHdr_DataSize = 0;
  Integer thReadType = 0;
  bool thChangeFormatTag = false, thChangeSampleRate = false, thChangeBitsSample = false,
       thChangeNumChannels = false;
  bool thUseLeft = false, thUseRight = false;
};

// The header the worker writes at position 0 (sizes 0 until the end): 44 bytes for PCM,
// 80 for EXTENSIBLE. Returns its length.
std::size_t WriteCnvrtHeader(const TCnvrtSpec& Spec, Byte* Out);
inline std::size_t CnvrtHeaderSize(const TCnvrtSpec& Spec) {
  return Spec.NewFormatTag == kWaveFormatPcm ? kPcmHdrSize : kExtHdrSize;
}

// The size estimate of the launcher: Trunc(NewSampleRate x (F / SampleRate)) x NewBlockAlign
// + HdrSize, the quotient held as a double; in 64 bits, so a result past 4 GiB is seen.
UInt64 CnvrtEstimate(const TWavFileHdr& Orig, DWORD NewSampleRate, Word NewBlockAlign);

// Where the output goes: Resize gives the output NewSize bytes (keeping those it had) and
// returns its memory, which may move; it throws when it cannot.
class TCnvrtSink {
 public:
  virtual ~TCnvrtSink() = default;
  virtual Byte* Resize(UInt64 NewSize) = 0;
  virtual UInt64 Size() const = 0;  // the output's length now (a pre-sized estimate may be larger)
};

// The worker's sink: a memory stream whose growth leaves the new bytes as they are, since the
// run writes every byte the final size keeps.
class TCnvrtMemorySink : public TCnvrtSink {
 public:
  explicit TCnvrtMemorySink(TMemoryStream& S) : FS(S) {}
  Byte* Resize(UInt64 NewSize) override {
    FS.SetSizeUninitialized(static_cast<Int64>(NewSize));
    return static_cast<Byte*>(FS.Memory());
  }
  UInt64 Size() const override { return static_cast<UInt64>(FS.Size()); }

 private:
  TMemoryStream& FS;
};

enum class TCnvrtResult { Ok, ShortRead, CannotGrow, BadSpec };

// Converts the source frames behind the header into Sink, after the HdrBytes already
// written there; patches both sizes at the end. Progress(i) runs at every 10,000th frame.
// BytesWritten gets the output's final length (header included). Without a rate change the
// frames are converted on Threads cores (0: all of them for a long run, one for a short one),
// with the bytes, result and progress calls of one core.
TCnvrtResult ConvertRun(const TCnvrtSpec& Spec, const Byte* Src, UInt64 SrcSize, TCnvrtSink& Sink,
                        UInt64 HdrBytes, UInt64& BytesWritten,
                        const std::function<void(Cardinal)>& Progress = {}, int Threads = 0);
// The frames of a round on the cores (2^20). A test sets fewer, so that a short input takes
// several rounds; 0 restores the default.
void ConvertSetRoundFramesForTests(UInt64 Frames);
