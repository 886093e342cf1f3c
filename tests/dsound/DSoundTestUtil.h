// Building DirectSound objects for the tests, as the units build them.
#pragma once

#include <gtest/gtest.h>

#include "AudioDevice.h"
#include "DSound.h"
#include "WinApi.h"

// Builds plain PCM when mask is 0 and WAVE_FORMAT_EXTENSIBLE otherwise, where cbSize 22 covers the
// extensible fields after WAVEFORMATEX; for example, 2 channels of 16 bits at 44100 Hz give a
// block align of 4 and 176400 bytes per second.
inline WAVEFORMATEXTENSIBLE DsFormat(WORD channels, WORD bits, DWORD rate, DWORD mask = 0) {
  WAVEFORMATEXTENSIBLE x{};
  const bool ext = mask != 0;
  x.Format.wFormatTag = ext ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
  x.Format.nChannels = channels;
  x.Format.nSamplesPerSec = rate;
  x.Format.wBitsPerSample = bits;
  x.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  x.Format.nAvgBytesPerSec = rate * x.Format.nBlockAlign;
  x.Format.cbSize = ext ? 22 : 0;
  x.Samples.wValidBitsPerSample = bits;
  x.dwChannelMask = mask;
  x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return x;
}

// A device at priority level with its primary buffer in `primary`'s format.
inline IDirectSound8* DsDevice(const WAVEFORMATEXTENSIBLE& primary) {
  IDirectSound8* ds = nullptr;
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  // A failed create is recorded by EXPECT_EQ, and the caller gets null instead of a crash on the
  // next call.
  if (!ds) return nullptr;
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* p = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &p, nullptr), DS_OK);
  // The primary buffer is opened only to set its format and is released at once; the device
  // returned still carries the priority level.
  if (p) {
    EXPECT_EQ(p->SetFormat(&primary.Format), DS_OK);
    p->Release();
  }
  return ds;
}

// The editor's streaming buffer description (flags $181E0).
inline IDirectSoundBuffer8* DsStreamBuffer(IDirectSound8* ds, WAVEFORMATEXTENSIBLE& fmt, DWORD bytes) {
  // fmt is taken by non-const reference because the description keeps a pointer to its Format
  // during creation.
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY |
              DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
  d.dwBufferBytes = bytes;
  d.lpwfxFormat = &fmt.Format;
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  if (!b) return nullptr;
  IDirectSoundBuffer8* b8 = nullptr;
  // The base interface is released once the IDirectSoundBuffer8 is obtained, so the caller owns
  // exactly the one reference it must Release.
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)), S_OK);
  b->Release();
  return b8;
}

// Locks from offset 0 for the whole vector but copies only the first region's n1 bytes; a failed
// ASSERT returns from this helper only, not from the calling test.
inline void DsFill(IDirectSoundBuffer8* b, const std::vector<std::uint8_t>& bytes) {
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
  std::memcpy(p1, bytes.data(), n1);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
}

// Returns only the play cursor; the write cursor is read and discarded.
inline DWORD DsPlayCursor(IDirectSoundBuffer8* b) {
  DWORD play = 0, write = 0;
  EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  return play;
}
