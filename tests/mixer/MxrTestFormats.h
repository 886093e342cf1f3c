// Mixer formats the mixer's tests and benchmarks build their streams in.
#pragma once
#include "MxrTypes.h"

// A 44-byte-header PCM file of 44.1 kHz stereo 16-bit frames.
inline TMxrFormat MxrStereo16() {
  TMxrFormat f;
  f.NumChn = 2;
  f.SampleRate = 44100;
  f.BlockAlign = 4;
  f.BitSample = 16;
  f.FormatTag = 1;
  f.RdType = S16;
  f.HdrSize = 44;
  return f;
}
