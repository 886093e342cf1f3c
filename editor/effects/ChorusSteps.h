// A whole chorus or flange run in the worker's progress steps, spread over the cores with the
// bytes, clip counts and state of the run on one core. Without feedback, stretches of frames
// run apart, each reading its delayed frames from the input and writing its own frames, no
// thread waiting for another's stretch; with feedback each channel runs
// on a thread of its own (ChorusApart.h), or, where the output frames hold more than the
// channels, the frames run in order on the calling thread, the read positions computed
// ahead on the other threads. A kernel without state (set volume) runs its stretches apart
// the same way.
#pragma once
#include <cstdint>
#include <functional>

#include "DelayKernels.h"

// Called on the calling thread after each step with the frames done: the step's frames are
// in Out and its clips counted. False stops the run there.
using TEffectStep = std::function<bool(Int64 Done)>;

// Runs Frames frames from In to Out in the steps that end at the progress points
// (EffectNextProgress with FromZero) and at the last frame. Threads 1 runs them one after
// the other on the calling thread; a stop leaves S, the counts and Out up to the stop as that
// run leaves them at the same step (without feedback, frames past the stop may be written
// too). True when every frame was run.
bool ChorusRunSteps(TChorusState& S, const TChorusParams& Pm, Cardinal SampleRate, const TEffectLayout& L,
                    const std::uint8_t* In, std::uint8_t* Out, Int64 Frames, TEffectClips& Clips,
                    bool FromZero, int Threads, const TEffectStep& Step);

// A kernel that carries nothing from frame to frame: Run(In, Out, Frames, Clips).
using TEffectSpan = std::function<void(const std::uint8_t*, std::uint8_t*, Int64, TEffectClips&)>;
// Run over the same steps as ChorusRunSteps, stretches of steps on every core, the counts
// and Step taken in order on the calling thread: the bytes, counts and steps of the run on
// one core. A stop leaves the counts as that run leaves them; frames past the stop may be
// written too.
bool EffectRunStepsApart(const TEffectLayout& L, const std::uint8_t* In, std::uint8_t* Out, Int64 Frames,
                         TEffectClips& Clips, bool FromZero, int Threads, const TEffectSpan& Run,
                         const TEffectStep& Step);
