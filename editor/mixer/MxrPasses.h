// The mixer's whole-stream steps, the same in memory and file mode: they read and write
// spans of frames through TStream (a memory stream, or a buffered file stream on a work
// file), so both modes give the same bytes and leave the streams at the same positions.
//
// Pass 1 adds the lanes into the output's own samples as 32-bit sums and finds the peak;
// pass 2 balances the sums to the peak. Both report progress every kMxrProgressFrames frames
// (frame indexes 0, 1000, ...) through Progress. The passes and the fades work on Threads
// cores (0: all of them for a long run, one for a short one) with the same bytes, positions
// and progress calls as on one. ReadFailed means a stream ended before its frames; a read the
// system fails throws its EReadError (the file and the reason) to the caller.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MxrTypes.h"
#include "Streams.h"

enum class TMxrPassResult { Ok, ReadFailed, WriteFailed };
using TMxrProgress = std::function<void(std::int32_t Smp)>;

// One lane of pass 1: its stream at its first frame, the output frames [Start, End) it
// covers (1-based), and which of its channels go into the output.
struct TMxrPassLane {
  TStream* Stream = nullptr;
  std::uint32_t Start = 0;
  std::uint32_t End = 0;
  std::array<std::uint8_t, 8> MixChans{};
};

// Reads Frames output frames from Out's position (frame number FirstInPos there), adds every
// lane frame whose window covers the output frame, writes NumChn sums per frame to Inter
// (little-endian 32-bit) and raises MaxVal to the largest magnitude.
TMxrPassResult MxrSumPass(TStream& Out, const TMxrFormat& Fmt, std::uint32_t Frames, std::uint32_t FirstInPos,
                          const std::vector<TMxrPassLane>& Lanes, TStream& Inter, std::int32_t& MaxVal,
                          const TMxrProgress& Progress, int Threads = 0);

// Reads Frames frames of sums from Inter's position and writes them, balanced to MaxVal, into
// Target at its position (silence when MaxVal is 0).
TMxrPassResult MxrBalancePass(TStream& Inter, const TMxrFormat& Fmt, std::uint32_t Frames,
                              std::int32_t MaxVal, TStream& Target, const TMxrProgress& Progress,
                              int Threads = 0);

// The fades of a lane stream (frames only): a fade-in over its first Len frames (the stream
// ends at Len frames), a fade-out over its last Len frames followed by silence in its last
// frame (the stream ends at its end).
TMxrPassResult MxrFadeInStream(TStream& Lane, const TMxrFormat& Fmt, std::uint32_t Len, int Threads = 0);
TMxrPassResult MxrFadeOutStream(TStream& Lane, const TMxrFormat& Fmt, std::uint32_t Len, int Threads = 0);

// Appends Count frames of silence at the end of Out and patches its RIFF and data sizes.
// The caller has checked that the result stays below 4 GiB.
TMxrPassResult MxrExpandStream(TStream& Out, const TMxrFormat& Fmt, std::uint32_t Count, bool Presize);

// Writes Frames frames of silence at Out's position (a new output file's data).
TMxrPassResult MxrWriteSilence(TStream& Out, TReadType RdType, int BlockAlign, std::uint64_t Frames);

// The image of a stream: one frame per column from DataStart, HFactor frames apart. Fills
// Rows[0 .. built) and returns the number of columns built; HFactor gets the frames per column.
// A read the system fails (or the write of collected bytes it must make first) ends the image
// at the columns read before it: its text (the file and the reason) goes to Failure when one
// is given, else its exception to the caller.
int MxrBuildImage(TStream& S, std::uint64_t DataStart, const TMxrFormat& Fmt, int Width, int Height,
                  std::uint16_t PlayCh1, std::uint16_t PlayCh2, std::int32_t* Rows, std::uint32_t& HFactor,
                  std::string* Failure = nullptr);

// Reads the next up to Frames frames of an EXTENSIBLE stream and places channels Ch1 and Ch2
// of each into Dst (see MxrExtractTwo); returns the bytes placed, 0 at the end (a failed read
// throws).
std::size_t MxrReadTwoChannels(TStream& Src, const TMxrFormat& Fmt, std::size_t Frames, std::uint16_t Ch1,
                               std::uint16_t Ch2, std::uint8_t* Dst);
