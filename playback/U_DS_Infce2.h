// The DirectSound object layer: the device list, the result check, the device and buffer
// objects and the notification thread that hands each reached play position to the
// user-interface thread. Used by the main window, the effect and equalizer dialogs and the
// mixer, always on the user-interface thread (TNotifyThread excepted).
#pragma once
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "Lists.h"
#include "Thread.h"
#include "U_DirectSound2.h"

struct TDevice {
  String DevName;
  TGUID DevGuid{};  // all zero for the default device (entry 0)
};

extern std::vector<TDevice> DSDevices;
extern Integer DSDeviceCount;
extern TList* DSObjList;  // every live TDirectSound; frees none of them

struct TNotifyPositions {
  Integer Count = 0;
  DSBPOSITIONNOTIFY* Notifies = nullptr;  // Count pairs of offset and event
  HANDLE* Events = nullptr;               // Count + 1 events, the stop event last
};

// Index: the notification position reached, counted from 0.
using TPositionEvent = std::function<void(TObject* Sender, Integer Index)>;

KV_DECLARE_EXCEPTION(EDirectSoundError, Exception);

enum TOperation { opInsert, opRemove };

void InitDSLists();
void FreeDSObjList();
void EnumDSDevices();
BOOL DSEnumCallback(LPGUID Guid, LPCSTR Description, LPCSTR Module, LPVOID Context);
// 0 passes; any other result shows one error box and the caller goes on.
void CheckDSResult(HRESULT Result);
// The text of a result (the second line of CheckDSResult's box).
String DSResultText(HRESULT Result);

class TDirectSoundBuffer;

class TDirectSound : public TObject {
 public:
  // CustCreate: Idx 0 is the default device, any other the device of entry Idx of DSDevices.
  // Without the bound creation entry point the object has no device interface.
  TDirectSound(Integer Idx, Integer PrimaryBufferFlags);
  ~TDirectSound() override;
  TDirectSound(const TDirectSound&) = delete;
  TDirectSound& operator=(const TDirectSound&) = delete;

  void SetCooperativeLevel(HWND Wndw, Integer Level);
  // 0 on success; a failing result is shown ("SetFormat(PriBuff) failed") and returned.
  Integer SetPrimaryBufferFormat(Integer IsEXT, const WAVEFORMATEX& WavFmtEx,
                                 const WAVEFORMATEXTENSIBLE& WaveFormatExtens);
  // The same for the callers' own packed copy of the EXTENSIBLE record.
  template <class TExt>
  Integer SetPrimaryBufferFormat(Integer IsEXT, const WAVEFORMATEX& WavFmtEx, const TExt& WaveFormatExtens) {
    static_assert(sizeof(TExt) == sizeof(WAVEFORMATEXTENSIBLE));
    WAVEFORMATEXTENSIBLE copy;
    std::memcpy(&copy, &WaveFormatExtens, sizeof copy);
    return SetPrimaryBufferFormat(IsEXT, WavFmtEx, copy);
  }
  void Notification(TObject* Obj, TOperation Operation);

  IDirectSound8* DSInterface() const { return FDSInterface8; }
  Integer BufferCount() const { return FDSBuffers ? FDSBuffers->Count() : 0; }

 private:
  TList* FDSBuffers = nullptr;
  IDirectSound8* FDSInterface8 = nullptr;
  TDirectSoundBuffer* FDSPrimaryBuffer = nullptr;
  // Aligned, so the platform may read the packed records' fields in place.
  alignas(8) WAVEFORMATEX FWavFmtEx{};
  alignas(8) WAVEFORMATEXTENSIBLE FWaveFormatExtens{};
};

class TNotifyThread;

class TDirectSoundBuffer : public TObject {
 public:
  // CustCreate: the platform buffer through the owner's device, registered with the owner.
  TDirectSoundBuffer(TDirectSound* Owner, TDSBufferDesc_DX8& Description);
  ~TDirectSoundBuffer() override;
  TDirectSoundBuffer(const TDirectSoundBuffer&) = delete;
  TDirectSoundBuffer& operator=(const TDirectSoundBuffer&) = delete;

  IDirectSoundBuffer* DSBInterface() const { return FDSBInterface; }
  Cardinal PlayPosition();
  void SetPlayPosition(Cardinal Value);
  TPositionEvent OnPosition;

  void Lock(Integer WriteCursor, Integer WriteBytes, void*& Audio1Ptr, Cardinal& AudioBytes1,
            void*& Audio2Ptr, Cardinal& AudioBytes2, Integer Flags);
  void Unlock(void* Audio1Ptr, Integer AudioBytes1, void* Audio2Ptr, Integer AudioBytes2);
  // At most 63 positions, in ascending order (the stop position last). Throws
  // EDirectSoundError for more; the previous notification thread is gone either way.
  void SetNotificationPositions(Integer PositionCount, const Integer* Positions);
  void Play(Integer Flags);
  void Stop();

 private:
  friend class TDirectSound;
  void QueryInterfaces();
  void ReleaseInterfaces();
  void DoPositionEvent(TObject* Sender, Integer Index);

  TDirectSound* FDSBOwner = nullptr;
  IDirectSoundBuffer* FDSBInterface = nullptr;
  IDirectSoundBuffer8* FDSBBuffer = nullptr;
  IDirectSoundNotify* FDSBNotify = nullptr;
  IKsPropertySet* FKsPropertySet = nullptr;
  TNotifyThread* FDSBThread = nullptr;
};

class TNotifyThread : public TThread {
 public:
  // Starts at once. Throws EDirectSoundError for more than 63 positions or when an event
  // cannot be made; the partly built thread, never started, goes without a wait.
  TNotifyThread(TObject* AOwner, TPositionEvent Event, IDirectSoundNotify* DSNotify, Integer PositionCount,
                const Integer* Positions);
  // Ends the thread: while it waits on the user-interface thread it serves only synchronized
  // calls, so a delivery under way finishes and nothing else runs meanwhile.
  ~TNotifyThread() override;

  Integer PositionCount() const { return PositionNotifies.Count; }

 protected:
  void Execute() override;

 private:
  void CallOwnerEvent();
  void FreeEvents();

  TPositionEvent OwnerEvent;
  TObject* Owner = nullptr;
  Integer ReachedPosition = -1;
  IDirectSoundNotify* DSN = nullptr;
  HANDLE StopEvent = nullptr;
  TNotifyPositions PositionNotifies;
  std::atomic<bool> FStopping{false};  // the terminate flag of this thread
};
