// The wave-format records as the audio backends take them (shared with DirectSound).
#pragma once

#include "AudioDevice.h"
#include "MMSystem.h"

// The backend format of a WAVEFORMATEX (or the WAVEFORMATEXTENSIBLE it starts): PCM, or
// EXTENSIBLE with the PCM sub-format; 8/16/24/32-bit containers; a consistent block align;
// a rate and channels above 0. MMSYSERR_INVALPARAM for a null record, WAVERR_BADFORMAT for
// anything no conversion serves.
MMRESULT KvStreamFormatOf(const WAVEFORMATEX* Format, kvaudio::StreamFormat& Out);

// The MMRESULT of a backend result.
MMRESULT KvMMResultOf(kvaudio::AudioResult Result);

// A plain PCM record of the given channels, sample width and rate.
inline WAVEFORMATEX KvPcmWaveFormat(WORD Channels, WORD Bits, DWORD Rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = Channels;
  f.nSamplesPerSec = Rate;
  f.wBitsPerSample = Bits;
  f.nBlockAlign = static_cast<WORD>(Channels * Bits / 8);
  f.nAvgBytesPerSec = Rate * f.nBlockAlign;
  return f;
}
