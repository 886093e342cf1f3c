// Fixtures of the restoration GUI tests: 16-bit WAV specs with a sine, silence, bursts and
// noise, and the main window with a selection set as the edit view's gestures would set it.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "MainFormFixture.h"
#include "WaveLE.h"

namespace restoretest {

// Frames of Chans 16-bit channels; Fill(frame, chan) gives each sample.
template <class F>
kvtest::WavSpec Pcm16(int Chans, int Frames, F Fill, std::uint32_t Rate = 44100) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(static_cast<std::uint16_t>(Chans), 16, Rate);
  s.data.resize(static_cast<std::size_t>(Frames) * 2 * Chans);
  for (int i = 0; i < Frames; ++i)
    for (int c = 0; c < Chans; ++c)
      wave::StoreLE16(&s.data[(static_cast<std::size_t>(i) * Chans + c) * 2],
                      static_cast<std::uint16_t>(Fill(i, c)));
  return s;
}

inline int Sine(int i, double Amp, double Cycles, int Period) {
  return static_cast<int>(std::lround(Amp * std::sin(2 * M_PI * Cycles * i / Period)));
}

// Selects Frames frames from 1-based frame First, as a drag in the edit view leaves it.
inline void Select(TMainForm* F, std::uint32_t First, std::uint32_t Frames) {
  F->gfCursorPos = First;
  F->gfFrom = F->gfOrigHdr.HdrSize + (First - 1) * F->gfOrigHdr.BlockAlign;
  F->gfSelectedLength = Frames;
  F->gfSmplSelected = Frames > 0;
  F->gfTo = F->gfFrom + Frames * F->gfOrigHdr.BlockAlign - 1;
}

inline std::int16_t StreamSample(TMainForm* F, std::uint32_t Frame0, int Chan) {
  const auto* p = static_cast<const std::uint8_t*>(F->gWrkStream->Memory());
  return static_cast<std::int16_t>(
      wave::LoadLE16(p + F->gfOrigHdr.HdrSize + Frame0 * F->gfOrigHdr.BlockAlign + 2 * Chan));
}

}  // namespace restoretest
