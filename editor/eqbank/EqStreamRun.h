// The equalizer runs on the worker's two memory streams: frames are read and written in
// place in the streams' memory, the output stream grows by exactly what the run writes,
// and both positions end after the last frame processed, as with frame-by-frame reads
// and writes.
#pragma once
#include "EqRun.h"
#include "Streams.h"

bool EQ15RunStreams(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                    TEq15State& state = EQ15FilterState());
bool EQ7RunStreams(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                   TEq7State& state = EQ7FilterState());
bool EQ3RunStreams(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                   TEq3State& state = EQ3FilterState());
