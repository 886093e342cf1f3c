// A chorus or flange run whose channels run apart, each on a ring of its own: a channel
// feeds only itself, so with feedback too no channel waits for another. The read positions
// depend on the frame counters alone and are computed ahead; each channel's frames then run
// in order on a thread of their own while the calling thread writes the finished steps.
#pragma once
#include <vector>

#include "ChorusSteps.h"

// Whether L allows it: output frames that hold the input's samples and nothing else.
bool ChorusCanRunApart(const TEffectLayout& L);

// ChorusRunSteps for such a layout over the steps ending at Ends: Threads 1 runs them on the
// calling thread. Bytes, counts, state and steps, whole or stopped, are ChorusRun's.
bool ChorusRunApart(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                    const std::uint8_t* In, std::uint8_t* Out, const std::vector<Int64>& Ends,
                    TEffectClips& Clips, int Threads, const TEffectStep& Step);
