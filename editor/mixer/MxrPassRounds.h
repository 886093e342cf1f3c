// The passes on every core. A run goes in rounds of blocks of kMxrProgressFrames frames: a
// round takes its input block by block in the serial order (straight from a memory stream's
// memory, else read into scratch), works its blocks on all threads at once, then puts out
// each block in order after its progress call. So the bytes, the stream positions, the peak
// and the progress calls end as after the block-by-block run. A block whose input is not all
// there is left to that run (Serial), which meets the same failure on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "MxrPasses.h"

class TEqTaskPool;

enum class TMxrRounds { Done, Serial, WriteFailed };

// The bytes a round through scratch holds over all its streams (16 MiB). A test sets fewer, so
// that a small input crosses the same round boundaries as a long file; 0 restores the default.
void MxrSetRoundBytesForTests(std::size_t Bytes);

// Pass 1 from frame Done on; Done gets the frames finished.
TMxrRounds MxrSumRounds(TEqTaskPool& Pool, TStream& Out, const TMxrFormat& Fmt, std::uint32_t Frames,
                        std::uint32_t FirstInPos, const std::vector<TMxrPassLane>& Lanes, TStream& Inter,
                        std::int32_t& MaxVal, const TMxrProgress& Progress, std::uint32_t& Done);
// Pass 2 from frame Done on, with the balance factor.
TMxrRounds MxrBalanceRounds(TEqTaskPool& Pool, TStream& Inter, const TMxrFormat& Fmt, std::uint32_t Frames,
                            double Factor, TStream& Target, const TMxrProgress& Progress,
                            std::uint32_t& Done);

// Rewrites Len frames in place from S's position (frame Done of them on): Change(frames,
// count, index of the first) alters them.
using TMxrChange = std::function<void(std::uint8_t*, std::uint32_t, std::uint32_t)>;
TMxrRounds MxrRewriteRounds(TEqTaskPool& Pool, TStream& S, std::uint32_t Len, int Ba,
                            const TMxrChange& Change, std::uint32_t& Done);
