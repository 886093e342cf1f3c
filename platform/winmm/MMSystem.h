// Wave output and input (waveOut*, waveIn*) on the audio backends of platform/audio, with the
// wave-format records laid out as the units write them.
//
// Completion: every buffer written (or added) comes back exactly once and in order: its
// WHDR_DONE flag is set, WHDR_INQUEUE cleared, and MM_WOM_DONE (MM_WIM_DATA) is posted to the
// callback window with the device handle in wParam and the WAVEHDR's address in lParam.
// Zero-length buffers and buffers returned by waveOutReset / waveInReset / waveInStop are
// returned the same way. An output buffer is done when its last frame has been played (device
// time); an input buffer when it is full. Positions count frames played (recorded) since open
// or reset; pause plays silence and holds the position.
// All calls are safe from any thread; a callback window receives its messages through the
// user-interface thread's DispatchPosted.
#pragma once

#include "WinGuid.h"
#include "WinTypes.h"

using MMRESULT = UINT;
struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;
using LPHWAVEOUT = HWAVEOUT*;
struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEIN = HWAVEIN*;

// Results
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

// Devices and open flags
constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD WAVE_FORMAT_QUERY = 0x1;
constexpr DWORD WAVE_ALLOWSYNC = 0x2;
constexpr DWORD WAVE_MAPPED = 0x4;
constexpr DWORD WAVE_FORMAT_DIRECT = 0x8;
constexpr DWORD CALLBACK_TYPEMASK = 0x70000;
constexpr DWORD CALLBACK_NULL = 0x00000;
constexpr DWORD CALLBACK_WINDOW = 0x10000;
constexpr DWORD CALLBACK_THREAD = 0x20000;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;
constexpr DWORD CALLBACK_EVENT = 0x50000;

// WAVEHDR flags
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

// MMTIME types
constexpr UINT TIME_MS = 0x01;
constexpr UINT TIME_SAMPLES = 0x02;
constexpr UINT TIME_BYTES = 0x04;
constexpr UINT TIME_SMPTE = 0x08;
constexpr UINT TIME_MIDI = 0x10;
constexpr UINT TIME_TICKS = 0x20;

// Format tags
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Speaker bits of dwChannelMask
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
constexpr DWORD SPEAKER_FRONT_CENTER = 0x4;
constexpr DWORD SPEAKER_LOW_FREQUENCY = 0x8;
constexpr DWORD SPEAKER_BACK_LEFT = 0x10;
constexpr DWORD SPEAKER_BACK_RIGHT = 0x20;
constexpr DWORD SPEAKER_FRONT_LEFT_OF_CENTER = 0x40;
constexpr DWORD SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80;
constexpr DWORD SPEAKER_BACK_CENTER = 0x100;
constexpr DWORD SPEAKER_SIDE_LEFT = 0x200;
constexpr DWORD SPEAKER_SIDE_RIGHT = 0x400;
constexpr DWORD SPEAKER_TOP_CENTER = 0x800;
constexpr DWORD SPEAKER_TOP_FRONT_LEFT = 0x1000;
constexpr DWORD SPEAKER_TOP_FRONT_CENTER = 0x2000;
constexpr DWORD SPEAKER_TOP_FRONT_RIGHT = 0x4000;
constexpr DWORD SPEAKER_TOP_BACK_LEFT = 0x8000;
constexpr DWORD SPEAKER_TOP_BACK_CENTER = 0x10000;
constexpr DWORD SPEAKER_TOP_BACK_RIGHT = 0x20000;

// {00000001-0000-0010-8000-00AA00389B71}
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Packed as on Windows (18 and 40 bytes), so records copied from file headers line up.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18 && sizeof(WAVEFORMATEXTENSIBLE) == 40);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

// The wave header: 32 bytes on a 32-bit system, 48 here (pointer-sized fields).
struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
using PWAVEHDR = WAVEHDR*;
using LPWAVEHDR = WAVEHDR*;

struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
    DWORD ticks;
    struct {
      BYTE hour, min, sec, frame, fps, dummy;
      BYTE pad[2];
    } smpte;
    struct {
      DWORD songptrpos;
    } midi;
  } u;
};
using LPMMTIME = MMTIME*;

constexpr int MAXPNAMELEN = 32;
constexpr DWORD WAVECAPS_LRVOLUME = 0x8;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x20;
struct WAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};

// ---- wave output ----
UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT_PTR DeviceID, WAVEOUTCAPSA* Caps, UINT CapsSize);
// DeviceID WAVE_MAPPER or 0 .. waveOutGetNumDevs()-1. Callback: CALLBACK_NULL, CALLBACK_WINDOW
// (an HWND) or CALLBACK_EVENT (an event HANDLE). WAVE_FORMAT_QUERY only checks.
MMRESULT waveOutOpen(LPHWAVEOUT WaveOut, UINT DeviceID, LPCWAVEFORMATEX Format, DWORD_PTR Callback,
                     DWORD_PTR Instance, DWORD Flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT WaveOut, LPWAVEHDR Hdr, UINT HdrSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT WaveOut, LPWAVEHDR Hdr, UINT HdrSize);
MMRESULT waveOutWrite(HWAVEOUT WaveOut, LPWAVEHDR Hdr, UINT HdrSize);
MMRESULT waveOutPause(HWAVEOUT WaveOut);
MMRESULT waveOutRestart(HWAVEOUT WaveOut);
MMRESULT waveOutReset(HWAVEOUT WaveOut);  // returns every queued buffer; position 0; not paused
MMRESULT waveOutGetPosition(HWAVEOUT WaveOut, LPMMTIME Time, UINT TimeSize);
MMRESULT waveOutClose(HWAVEOUT WaveOut);  // WAVERR_STILLPLAYING while buffers are queued
MMRESULT waveOutGetErrorText(MMRESULT Error, LPSTR Text, UINT TextSize);

// ---- wave input ----
UINT waveInGetNumDevs();
MMRESULT waveInGetDevCaps(UINT_PTR DeviceID, WAVEINCAPSA* Caps, UINT CapsSize);
MMRESULT waveInOpen(LPHWAVEIN WaveIn, UINT DeviceID, LPCWAVEFORMATEX Format, DWORD_PTR Callback,
                    DWORD_PTR Instance, DWORD Flags);
MMRESULT waveInPrepareHeader(HWAVEIN WaveIn, LPWAVEHDR Hdr, UINT HdrSize);
MMRESULT waveInUnprepareHeader(HWAVEIN WaveIn, LPWAVEHDR Hdr, UINT HdrSize);
MMRESULT waveInAddBuffer(HWAVEIN WaveIn, LPWAVEHDR Hdr, UINT HdrSize);
MMRESULT waveInStart(HWAVEIN WaveIn);
// Returns the buffer being filled when it holds data; the empty ones stay queued.
MMRESULT waveInStop(HWAVEIN WaveIn);
MMRESULT waveInReset(HWAVEIN WaveIn);  // returns every queued buffer; position 0
MMRESULT waveInGetPosition(HWAVEIN WaveIn, LPMMTIME Time, UINT TimeSize);
MMRESULT waveInClose(HWAVEIN WaveIn);  // WAVERR_STILLPLAYING while buffers are queued
MMRESULT waveInGetErrorText(MMRESULT Error, LPSTR Text, UINT TextSize);
