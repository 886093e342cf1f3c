#include "StereoBank.h"

#include <algorithm>
#include <memory>

#include "EqFilterBank.h"
#include "EqRun.h"
#include "WaveLE.h"

TStereoFilterState& StereoFilterState() {
  static TStereoFilterState state{};
  return state;
}

namespace {

constexpr int kStBlockFrames = 16;
constexpr int kStBands = TStereoFilterState::kBands;

// The conversion's state as channel 1 of the 15-band bank's, and back.
void LoadBank(const TStereoFilterState& St, TEq15State& Eq) {
  Eq.EqInCarry[0][0] = St.InCarry[0];
  Eq.EqInCarry[0][1] = St.InCarry[1];
  for (int k = 0; k < kStBands; ++k)
    for (int i = 0; i < 2; ++i) {
      Eq.EqLPOut[0][k][i] = St.LPOut[k][i];
      Eq.EqLPIntCarry[0][k][i] = St.LPIntCarry[k][i];
      Eq.EqHPOut[0][k][i] = St.HPOut[k][i];
    }
}

void KeepBank(const TEq15State& Eq, TStereoFilterState& St) {
  St.InCarry[0] = Eq.EqInCarry[0][0];
  St.InCarry[1] = Eq.EqInCarry[0][1];
  for (int k = 0; k < kStBands; ++k)
    for (int i = 0; i < 2; ++i) {
      St.LPOut[k][i] = Eq.EqLPOut[0][k][i];
      St.LPIntCarry[k][i] = Eq.EqLPIntCarry[0][k][i];
      St.HPOut[k][i] = Eq.EqHPOut[0][k][i];
    }
}

// The last partial block: all 16 positions computed (zeros after the input) and their clips
// counted, on both channels, but only its real frames written; the carried input stays that of
// the last full block.
void PartialBlock(TStereoRunFields& f, TStereoRunIo& io, TEq15State& Eq, int Part, bool ClearStart,
                  const Single (&Gains)[kStBands]) {
  Integer* x = Eq.EqInSmpls[0];
  x[0] = Eq.EqInCarry[0][0];
  x[1] = Eq.EqInCarry[0][1];
  const Byte* in = io.In + io.InPos;
  for (int i = 0; i < kStBlockFrames; ++i)
    x[2 + i] = i < Part ? static_cast<SmallInt>(wave::LoadLE16(in + 2 * i)) : 0;
  io.InPos += Int64{Part} * 2;
  EqBankBlock<kStBands>(Eq, EqCoefs15[0], 0, Gains, f.thGain, ClearStart);
  Byte* out = io.Out + io.OutPos;
  for (int i = 0; i < kStBlockFrames; ++i) {
    Integer v = Eq.EqChOut[0][i];
    if (v > 32767 || v < -32768) {
      v = v > 32767 ? 32767 : -32768;
      ++f.Ch1ClipCount;
      ++f.Ch2ClipCount;
      f.Ch1Red = f.Ch2Red = true;
    }
    if (i < Part) {
      wave::StoreLE16(out + 4 * i, static_cast<std::uint32_t>(v));
      wave::StoreLE16(out + 4 * i + 2, static_cast<std::uint32_t>(v));
    }
  }
  io.OutPos += Int64{Part} * 4;
}

}  // namespace

bool StereolizeRun(TStereoRunFields& f, TStereoRunIo& io, const TStereoRunHooks& hooks,
                   TStereoFilterState& state) {
  f.Smp = 0;
  f.Ch1ClipCount = f.Ch2ClipCount = 0;
  f.Ch1Red = f.Ch2Red = false;
  if (f.thPartStereoFrames >= kStBlockFrames) {
    if (hooks.Status) hooks.Status(f);
    return false;
  }
  const Int64 frames = Int64{f.thFullStereoFrames} * kStBlockFrames + f.thPartStereoFrames;
  if (io.InPos < 0 || io.InSize - io.InPos < frames * 2) throw EReadError("Stream read error");
  if (io.OutPos < 0 || io.OutSize - io.OutPos < frames * 4) throw EWriteError("Stream write error");

  // The full blocks are the 15-band equalizer's run on one 16-bit channel at 44,100 Hz with unit
  // band gains and the attenuation as the channel gain, each output written to both channels of
  // the stereo frame. Its schedule is the conversion's: status at the start and every 1,000
  // blocks, Esc asked there, the filters going through the segments on every core.
  TEqRunFields e;
  e.thFirst = f.thFirst;
  e.thOutputTwo = true;
  e.thDoCh[0] = true;
  e.thBlockAlign = 2;
  e.thPlayBlockAlign = 4;
  e.thBits = 16;
  e.thFullEQFrames = static_cast<Integer>(f.thFullStereoFrames);
  Single gains[kStBands];
  for (Single& g : gains) g = 1.0f;
  std::copy(gains, gains + kStBands, e.thGains);
  e.thMainGain[0] = f.thGain;
  TEqRunHooks eh;
  eh.Threads = hooks.Threads;
  eh.Status = [&](const TEqRunStatus& s, const TEqRunFields& g) {
    f.Smp = s.Smp;
    // Both channels carry the same value: a clip counts on each.
    f.Ch1ClipCount = f.Ch2ClipCount = g.thClipCount[0];
    f.Ch1Red = f.Ch2Red = s.ChRed[0];
    if (hooks.Status) hooks.Status(f);
  };
  eh.EscPressed = hooks.EscPressed;
  // The frames after a stop keep what the stream held.
  TEqRunIo eio{io.In, io.InSize, io.InPos, io.Out, io.OutSize, io.OutPos, io.OutSize};
  auto eq = std::make_unique<TEq15State>();
  LoadBank(state, *eq);
  const bool whole = EQ15Run(e, eio, eh, *eq);
  io.InPos = eio.InPos;
  io.OutPos = eio.OutPos;
  f.Ch1ClipCount = f.Ch2ClipCount = e.thClipCount[0];
  f.Ch1Red = f.Ch2Red = e.thClipCount[0] > 0;
  if (whole && f.thPartStereoFrames > 0)
    PartialBlock(f, io, *eq, static_cast<int>(f.thPartStereoFrames), f.thFullStereoFrames == 0 && f.thFirst,
                 gains);
  KeepBank(*eq, state);
  return whole;
}
