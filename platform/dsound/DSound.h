// DirectSound 8 on the audio backends: the device object, primary and secondary buffers and
// position notifications, as C++ classes with the interface methods the units call.
//
// A mixer feeds every playing secondary buffer to one backend output stream per device object
// (opened at the first Play, in the primary buffer's format; the backend converts what the
// device cannot take). It runs on the backend's clock: play cursors move as the device plays,
// and a notification event is set when a play cursor crosses its offset (the offset is reached
// when the cursor moves from before it to it or beyond); DSBPN_OFFSETSTOP events are set when
// the buffer stops (Stop, or the end of a non-looping buffer). Objects are reference counted
// (Release frees at zero); releasing the device stops its buffers.
//
// The units load the entry points through LoadLibrary("DSound.dll") / GetProcAddress after a
// program's main has called RegisterDirectSoundModule().
#pragma once

#include <cstdint>

#include "MMSystem.h"
#include "WinGuid.h"
#include "WinTypes.h"

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DS_NO_VIRTUALIZATION = 0x0878000A;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88780082u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x887800A0u);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// Cooperative levels
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

// Buffer capabilities
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD DSBCAPS_CTRLFX = 0x00000200;
constexpr DWORD DSBCAPS_STICKYFOCUS = 0x00004000;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
constexpr DWORD DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;
constexpr DWORD DSBCAPS_LOCDEFER = 0x00040000;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBNOTIFICATIONS_MAX = 100000;

// The buffer description. dwSize may be this record's size or the 32-bit system's (36), or
// that of the older form without guid3DAlgorithm; the fields are read by name.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
};
using LPCDSBUFFERDESC = const DSBUFFERDESC*;
constexpr DWORD DSBUFFERDESC_SIZE_32BIT = 36;
constexpr DWORD DSBUFFERDESC1_SIZE_32BIT = 20;
constexpr DWORD DSBUFFERDESC1_SIZE = 24;  // dwSize..lpwfxFormat here

struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;  // a byte offset in the buffer, or DSBPN_OFFSETSTOP
  HANDLE hEventNotify;
};
using LPCDSBPOSITIONNOTIFY = const DSBPOSITIONNOTIFY*;

// {279AFA83-4981-11CE-A521-0020AF0BE560}
inline constexpr IID IID_IDirectSound = {
    0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// {C50A7E93-F395-4834-9EF6-7FA99DE50966}
inline constexpr IID IID_IDirectSound8 = {
    0xC50A7E93, 0xF395, 0x4834, {0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66}};
// {279AFA85-4981-11CE-A521-0020AF0BE560}
inline constexpr IID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// {6825A449-7524-4D82-920F-50E36AB3AB1E}
inline constexpr IID IID_IDirectSoundBuffer8 = {
    0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};
// {B0210783-89CD-11D0-AF08-00A0C925CD16}
inline constexpr IID IID_IDirectSoundNotify = {
    0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
// {31EFAC30-515C-11D0-A9AA-00AA0061BE93}
inline constexpr IID IID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {DEF00000-9C6D-47ED-AAF1-4DDA8F2B5C03}
inline constexpr GUID DSDEVID_DefaultPlayback = {
    0xDEF00000, 0x9C6D, 0x47ED, {0xAA, 0xF1, 0x4D, 0xDA, 0x8F, 0x2B, 0x5C, 0x03}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID Iid, void** Object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IDirectSoundBuffer : public IUnknown {
 public:
  // Play and write cursors in bytes (the write cursor is where data not yet mixed begins).
  virtual HRESULT GetCurrentPosition(DWORD* PlayCursor, DWORD* WriteCursor) = 0;
  // Copies the format (18 + cbSize bytes, at most Size); with Format null, tells the size.
  virtual HRESULT GetFormat(LPWAVEFORMATEX Format, DWORD Size, DWORD* Written) = 0;
  virtual HRESULT GetStatus(DWORD* Status) = 0;
  // Two regions when the locked span wraps at the end of the buffer.
  virtual HRESULT Lock(DWORD Offset, DWORD Bytes, void** Audio1, DWORD* Bytes1, void** Audio2, DWORD* Bytes2,
                       DWORD Flags) = 0;
  virtual HRESULT Play(DWORD Reserved, DWORD Priority, DWORD Flags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD NewPosition) = 0;
  virtual HRESULT SetFormat(LPCWAVEFORMATEX Format) = 0;  // primary buffer only
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(void* Audio1, DWORD Bytes1, void* Audio2, DWORD Bytes2) = 0;
  virtual HRESULT Restore() = 0;  // buffers are never lost here
};

class IDirectSoundBuffer8 : public IDirectSoundBuffer {};

class IDirectSoundNotify : public IUnknown {
 public:
  // The buffer must be stopped. Offsets below the buffer's size or DSBPN_OFFSETSTOP.
  virtual HRESULT SetNotificationPositions(DWORD Count, LPCDSBPOSITIONNOTIFY Positions) = 0;
};

class IKsPropertySet : public IUnknown {};

class IDirectSound8 : public IUnknown {
 public:
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC Desc, IDirectSoundBuffer** Buffer, IUnknown* Outer) = 0;
  virtual HRESULT SetCooperativeLevel(HWND Wnd, DWORD Level) = 0;
};

using LPDIRECTSOUND8 = IDirectSound8*;
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;
using LPDIRECTSOUNDBUFFER8 = IDirectSoundBuffer8*;
using LPDIRECTSOUNDNOTIFY = IDirectSoundNotify*;

using LPDSENUMCALLBACKA = BOOL (*)(LPGUID Guid, LPCSTR Description, LPCSTR Module, LPVOID Context);

// Entry 0 is the default device ("Primary Sound Driver", no GUID); then each output device of
// the backend with a GUID of its own. Nothing when there is no device.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA Callback, LPVOID Context);
// Device null (or DSDEVID_DefaultPlayback) is the default; DSERR_NODRIVER when there is none
// or the GUID names no device.
HRESULT DirectSoundCreate8(LPCGUID Device, LPDIRECTSOUND8* DS8, IUnknown* Outer);

using TDirectSoundEnumerateA = HRESULT (*)(LPDSENUMCALLBACKA, LPVOID);
using TDirectSoundCreate8 = HRESULT (*)(LPCGUID, LPDIRECTSOUND8*, IUnknown*);

// Puts "DSound.dll" with both entry points into the built-in module table (platform_win).
void RegisterDirectSoundModule();

// For the test driver: how many notification events the mixers have set that no waiting thread
// has taken yet. After an advance of the manual clock, a pump that goes on while this is above 0
// (or a synchronized call is pending) does not miss the refill a notification thread is about
// to ask for. An event nobody waits on stays counted, so bound the wait.
int DirectSoundNotificationsInFlight();
