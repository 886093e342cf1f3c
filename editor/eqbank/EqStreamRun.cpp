/*
 * Runs the three equalizer banks on memory streams. The output stream is grown, without
 * zero-filling, to the room a complete run needs from its position, and a TEqRunIo points the run
 * at both streams' memory. Afterwards the output is cut back to what was written, never below its
 * old size, and both positions are taken from the run's record.
 */
#include "EqStreamRun.h"

#include <algorithm>

namespace {

template <class State, class Run>
bool EqRunOnStreams(Run run, TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                    State& state) {
  const Int64 oldSize = out.Size();
  const Int64 start = out.Position();
  // Room for every frame the run may write, not zero-filled since the run writes it;
  // what it does not write is given back.
  const Int64 need = EqFrameGeometryValid(f) ? EqRunOutputBytes(f) : 0;
  if (start + need > oldSize) out.SetSizeUninitialized(start + need);
  TEqRunIo io;
  io.In = static_cast<const Byte*>(static_cast<const TMemoryStream&>(in).Memory());
  io.InSize = in.Size();
  io.InPos = in.Position();
  io.Out = static_cast<Byte*>(out.Memory());
  io.OutSize = out.Size();
  io.OutPos = start;
  io.OutKept = oldSize;
  bool result = false;
  try {
    result = run(f, io, hooks, state);
  } catch (...) {
    // An exception still gives back the unwritten room, but leaves both stream positions unmoved.
    if (out.Size() > oldSize) out.SetSize(std::max(oldSize, io.OutPos));
    throw;
  }
  // For example, with an old size of 100, a start of 40 and a need of 64, the stream grows to 104;
  // a run ending at OutPos 72 leaves it at 100.
  if (out.Size() > oldSize) out.SetSize(std::max(oldSize, io.OutPos));
  in.SetPosition(io.InPos);
  out.SetPosition(io.OutPos);
  return result;
}

}  // namespace

bool EQ15RunStreams(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                    TEq15State& state) {
  return EqRunOnStreams(EQ15Run, f, in, out, hooks, state);
}
bool EQ7RunStreams(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                   TEq7State& state) {
  return EqRunOnStreams(EQ7Run, f, in, out, hooks, state);
}
bool EQ3RunStreams(TEqRunFields& f, TMemoryStream& in, TMemoryStream& out, const TEqRunHooks& hooks,
                   TEq3State& state) {
  return EqRunOnStreams(EQ3Run, f, in, out, hooks, state);
}
