// The track split's scan for silences over a file held in memory: where each long enough
// silence is cut and which segments go to the writer. Plain C++ over the sample codec.
#pragma once
#include <cstdint>
#include <functional>

#include "WaveHeader.h"

namespace fileops {

struct TSilenceParams {
  TReadType ReadType = M16;
  std::uint16_t BlockAlign = 2;
  std::uint32_t HdrSize = 44;
  std::uint32_t SampleRate = 44100;
  std::int32_t Threshold = 0;   // T, compared with sample magnitudes
  std::uint32_t MinFrames = 0;  // L: a silence of n frames is cut when n - 1 >= L
};

// Whether a frame begins a silence, and whether it goes on with one. EXTENSIBLE: every
// magnitude below T for both; 16-bit PCM: below T to begin, at most T to go on; 8-bit PCM
// (b - 128): at most T for both.
bool FrameBeginsSilence(const std::uint8_t* Frame, const TSilenceParams& P);
bool FrameContinuesSilence(const std::uint8_t* Frame, const TSilenceParams& P);

// Offsets of a segment's first and last frame (both included) and the count of segments
// offered before it.
using TSegmentWriter = std::function<void(std::uint64_t First, std::uint64_t Last, std::uint32_t K)>;

struct TScanOutcome {
  std::uint32_t Segments = 0;  // segments offered (a cancelled save counts too)
  bool NoSilence = false;      // ended inside a silence before any cut: "No more Silence Found"
};

// Scans Size bytes from HdrSize to the end and offers each segment to Write. A cut silence
// ends one segment at its middle frame, which also begins the next. The file's last segment
// runs from the previous cut: to the end when it ends in sound (unless a second or less of
// sound follows the last cut silence) or in a PCM silence, to the middle of a trailing
// EXTENSIBLE silence.
TScanOutcome ScanTracks(const std::uint8_t* Data, std::uint64_t Size, const TSilenceParams& P,
                        const TSegmentWriter& Write);

}  // namespace fileops
