// The DirectSound object layer (see the header).
#include "U_DS_Infce2.h"

#include <new>

#include "SysUtils.h"

// DSEnumCallback appends entries here in enumeration order, and DSDeviceCount is kept equal to the
// vector's size by both the callback and InitDSLists.
std::vector<TDevice> DSDevices;
Integer DSDeviceCount = 0;
TList* DSObjList = nullptr;

namespace {

// Offsets as the callers pass them: -1 stands for the stop position.
constexpr Integer kDSMaxPositions = 63;

}  // namespace

// Empties the device list and replaces the object list with a new empty one. The old list is
// deleted but the objects it recorded are not freed. Call it before EnumDSDevices so that entries
// are counted from 0.
void InitDSLists() {
  DSDeviceCount = 0;
  DSDevices.clear();
  delete DSObjList;
  DSObjList = new TList;
}

// After this, new TDirectSound objects are no longer recorded, and their destructors skip the
// removal.
void FreeDSObjList() {
  delete DSObjList;
  DSObjList = nullptr;
}

// The enumeration calls this once per device. It grows the list by one and fills the new last
// entry, storing a null Guid as GUID_NULL. Returning TRUE keeps the enumeration going through
// every device.
BOOL DSEnumCallback(LPGUID Guid, LPCSTR Description, LPCSTR, LPVOID) {
  DSDevices.resize(static_cast<std::size_t>(DSDeviceCount) + 1);
  TDevice& dev = DSDevices[static_cast<std::size_t>(DSDeviceCount)];
  // The platform hands UTF-8 already; the 8-bit code page conversion has nothing to do here.
  dev.DevName = Description ? String(Description) : String();
  dev.DevGuid = Guid ? *Guid : GUID_NULL;
  ++DSDeviceCount;
  return TRUE;
}

void EnumDSDevices() {
  // Without the library there is nothing to enumerate (its load message was shown already).
  if (!pDirectSoundEnumerateA) return;
  // A failing enumeration only shows the error box. Any entries added before the failure stay in
  // the list.
  CheckDSResult(pDirectSoundEnumerateA(&DSEnumCallback, nullptr));
}

String DSResultText(HRESULT Result) {
  switch (static_cast<DWORD>(Result)) {
    case 0x80004001u:
      return "The function called is not supported at this time";
    case 0x80004005u:
      return "An undetermined error occured inside the DSound subsystem";
    case 0x80040110u:
      return "This object does not support aggregation";
    case 0x8007000Eu:
      return "The DSound subsystem couldn't allocate sufficient memory to complete the caller's request.";
    case 0x80070057u:
      return "An invalid parameter was passed to the returning function.";
    case 0x8878000Au:
      return "The call failed because resources (such as a priority level) were already being used by "
             "another "
             "caller.";
    case 0x8878001Eu:
      return "The control (vol,pan,etc.) requested by the caller is not available.";
    case 0x88780032u:
      return "This call is not valid for the current state of this object";
    case 0x88780046u:
      return "The caller does not have the priority level required for the function to succeed.";
    case 0x88780064u:
      return "The specified WAVE format is not supported";
    case 0x88780078u:
      return "No sound driver is available for use";
    case 0x88780082u:
      return "This object is already initialized";
    case 0x88780096u:
      return "The buffer memory has been lost, and must be Restored.";
    case 0x887800A0u:
      return "Another app has a higher priority level, preventing this call from succeeding.";
    case 0x887800AAu:
      return "The Initialize() member on the Direct Sound Object has not been called or called successfully "
             "before "
             "calls to other members.";
    default:
      return "Unrecognized error value.";
  }
}

// Only DS_OK passes silently. Every other value, including a nonzero success code, shows the
// hexadecimal value with DSResultText's line, and the function then returns normally.
void CheckDSResult(HRESULT Result) {
  if (Result == DS_OK) return;
  DSErrorBox(Format("DirectSound call failed: %x", static_cast<Cardinal>(Result)) + "\r" +
             DSResultText(Result));
}

// ---- TDirectSound ----

TDirectSound::TDirectSound(Integer Idx, Integer) {
  // Without the entry point FDSInterface8 stays null, and every method that needs the device
  // returns early.
  if (pDirectSoundCreate8) {
    LPCGUID device = nullptr;
    // An index the list does not hold opens the default device rather than reading past
    // the list.
    if (Idx > 0 && Idx < DSDeviceCount) device = &DSDevices[static_cast<std::size_t>(Idx)].DevGuid;
    CheckDSResult(pDirectSoundCreate8(device, &FDSInterface8, nullptr));
  }
  FDSBuffers = new TList;
  // The object is recorded only while InitDSLists' list exists.
  if (DSObjList) DSObjList->Add(this);
}

TDirectSound::~TDirectSound() {
  // Each buffer removes itself from the list as it goes.
  while (FDSBuffers->Count() > 0) delete static_cast<TDirectSoundBuffer*>(FDSBuffers->Last());
  // The loop above has already deleted the primary buffer, because it registers in FDSBuffers like
  // any other buffer. Only the pointer remains to clear.
  FDSPrimaryBuffer = nullptr;
  delete FDSBuffers;
  FDSBuffers = nullptr;
  // The device interface is released only after every buffer has released the interfaces it
  // created through it.
  if (FDSInterface8) {
    FDSInterface8->Release();
    FDSInterface8 = nullptr;
  }
  if (DSObjList) DSObjList->Remove(this);
}

void TDirectSound::SetCooperativeLevel(HWND Wndw, Integer Level) {
  if (!FDSInterface8) return;
  CheckDSResult(FDSInterface8->SetCooperativeLevel(Wndw, static_cast<DWORD>(Level)));
}

Integer TDirectSound::SetPrimaryBufferFormat(Integer IsEXT, const WAVEFORMATEX& WavFmtEx,
                                             const WAVEFORMATEXTENSIBLE& WaveFormatExtens) {
  // Both records are stored even without a device. A return of 0 therefore does not prove the
  // format was set, because 0 also covers a missing device or a missing primary buffer.
  FWavFmtEx = WavFmtEx;
  FWaveFormatExtens = WaveFormatExtens;
  if (!FDSInterface8) return 0;
  // A second call replaces the primary buffer object rather than leaking the first.
  delete FDSPrimaryBuffer;
  TDSBufferDesc_DX8 desc{};
  desc.dwSize = DSBUFFERDESC_SIZE_32BIT;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  FDSPrimaryBuffer = new TDirectSoundBuffer(this, desc);
  if (!FDSPrimaryBuffer->DSBInterface()) return 0;
  // A nonzero IsEXT hands the platform the header at the start of the EXTENSIBLE record, so the
  // extensible fields that follow it are read with it.
  const WAVEFORMATEX* fmt = IsEXT != 0 ? &FWaveFormatExtens.Format : &FWavFmtEx;
  const HRESULT hr = FDSPrimaryBuffer->DSBInterface()->SetFormat(fmt);
  // On failure the new primary buffer is kept, and only the format stays unset.
  if (hr != DS_OK) {
    DSErrorBox("SetFormat(PriBuff) failed");
    return hr;
  }
  return 0;
}

// Each buffer's constructor and destructor call this. An insert ignores duplicates, and every
// other operation removes the object. Removing the primary buffer clears FDSPrimaryBuffer so that
// SetPrimaryBufferFormat does not delete it a second time.
void TDirectSound::Notification(TObject* Obj, TOperation Operation) {
  if (!FDSBuffers) return;
  if (Operation == opInsert) {
    if (FDSBuffers->IndexOf(Obj) < 0) FDSBuffers->Add(Obj);
  } else {
    FDSBuffers->Remove(Obj);
    if (Obj == FDSPrimaryBuffer) FDSPrimaryBuffer = nullptr;
  }
}

// ---- TDirectSoundBuffer ----

TDirectSoundBuffer::TDirectSoundBuffer(TDirectSound* Owner, TDSBufferDesc_DX8& Description)
    : FDSBOwner(Owner) {
  // Without the owner's device the buffer has no interfaces. It is still registered, so the owner
  // frees it.
  if (Owner && Owner->DSInterface()) {
    CheckDSResult(Owner->DSInterface()->CreateSoundBuffer(&Description, &FDSBInterface, nullptr));
    // The query results are not checked. A failed query leaves its pointer null, and users test
    // for null (SetNotificationPositions throws).
    QueryInterfaces();
  }
  if (Owner) Owner->Notification(this, opInsert);
}

TDirectSoundBuffer::~TDirectSoundBuffer() {
  // The notification thread goes first. Its destructor waits for the thread to end, so no position
  // event arrives after the interfaces are released.
  delete FDSBThread;
  FDSBThread = nullptr;
  ReleaseInterfaces();
  if (FDSBOwner) FDSBOwner->Notification(this, opRemove);
}

void TDirectSoundBuffer::QueryInterfaces() {
  if (!FDSBInterface) return;
  FDSBInterface->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&FDSBBuffer));
  FDSBInterface->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&FDSBNotify));
  FDSBInterface->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&FKsPropertySet));
}

// The interfaces queried from FDSBInterface are released before FDSBInterface itself.
void TDirectSoundBuffer::ReleaseInterfaces() {
  if (FDSBNotify) FDSBNotify->Release();
  FDSBNotify = nullptr;
  if (FKsPropertySet) FKsPropertySet->Release();
  FKsPropertySet = nullptr;
  if (FDSBBuffer) FDSBBuffer->Release();
  FDSBBuffer = nullptr;
  if (FDSBInterface) FDSBInterface->Release();
  FDSBInterface = nullptr;
}

void TDirectSoundBuffer::Lock(Integer WriteCursor, Integer WriteBytes, void*& Audio1Ptr,
                              Cardinal& AudioBytes1, void*& Audio2Ptr, Cardinal& AudioBytes2, Integer Flags) {
  // The outputs are cleared first, so a buffer without an interface hands back null regions and
  // zero sizes.
  Audio1Ptr = Audio2Ptr = nullptr;
  AudioBytes1 = AudioBytes2 = 0;
  if (!FDSBInterface) return;
  DWORD n1 = 0, n2 = 0;
  CheckDSResult(FDSBInterface->Lock(static_cast<DWORD>(WriteCursor), static_cast<DWORD>(WriteBytes),
                                    &Audio1Ptr, &n1, &Audio2Ptr, &n2, static_cast<DWORD>(Flags)));
  AudioBytes1 = n1;
  AudioBytes2 = n2;
}

void TDirectSoundBuffer::Unlock(void* Audio1Ptr, Integer AudioBytes1, void* Audio2Ptr, Integer AudioBytes2) {
  if (!FDSBInterface) return;
  CheckDSResult(FDSBInterface->Unlock(Audio1Ptr, static_cast<DWORD>(AudioBytes1), Audio2Ptr,
                                      static_cast<DWORD>(AudioBytes2)));
}

void TDirectSoundBuffer::Play(Integer Flags) {
  if (!FDSBInterface) return;
  CheckDSResult(FDSBInterface->Play(0, 0, static_cast<DWORD>(Flags)));
}

void TDirectSoundBuffer::Stop() {
  if (!FDSBInterface) return;
  CheckDSResult(FDSBInterface->Stop());
}

// Only the play cursor is returned; the write cursor is discarded.
Cardinal TDirectSoundBuffer::PlayPosition() {
  DWORD play = 0, write = 0;
  if (!FDSBInterface) return 0;
  CheckDSResult(FDSBInterface->GetCurrentPosition(&play, &write));
  return play;
}

void TDirectSoundBuffer::SetPlayPosition(Cardinal Value) {
  if (!FDSBInterface) return;
  CheckDSResult(FDSBInterface->SetCurrentPosition(Value));
}

// The old thread ends before the new one is built. If the constructor throws, FDSBThread stays
// null and nothing is delivered until a later call succeeds. The lambda goes through
// DoPositionEvent, so OnPosition is read at each delivery and may be replaced at any time.
void TDirectSoundBuffer::SetNotificationPositions(Integer PositionCount, const Integer* Positions) {
  if (!FDSBNotify) throw EDirectSoundError("DirectSoundNotify interface is nil");
  delete FDSBThread;
  FDSBThread = nullptr;
  FDSBThread = new TNotifyThread(
      this, [this](TObject* Sender, Integer Index) { DoPositionEvent(Sender, Index); }, FDSBNotify,
      PositionCount, Positions);
}

void TDirectSoundBuffer::DoPositionEvent(TObject* Sender, Integer Index) {
  if (OnPosition) OnPosition(Sender, Index);
}

// ---- TNotifyThread ----

TNotifyThread::TNotifyThread(TObject* AOwner, TPositionEvent Event, IDirectSoundNotify* DSNotify,
                             Integer PositionCount, const Integer* Positions)
    : TThread(true) {
  // The test is equivalent to PositionCount above 63.
  if (PositionCount + 1 > kDSMaxPositions + 1)
    throw EDirectSoundError("Notification positions exceed maximum of " + IntToStr(kDSMaxPositions + 1));
  // A negative count becomes zero, so the thread waits on the stop event alone.
  if (PositionCount < 0) PositionCount = 0;
  // This is a manual-reset event: once the destructor sets it, it stays signalled and every later
  // wait returns at once.
  StopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!StopEvent) throw EDirectSoundError("Error creating event");
  Owner = AOwner;
  OwnerEvent = std::move(Event);
  DSN = DSNotify;
  const std::size_t n = static_cast<std::size_t>(PositionCount);
  PositionNotifies.Notifies = new DSBPOSITIONNOTIFY[n > 0 ? n : 1]();
  PositionNotifies.Events = new HANDLE[n + 1]();
  for (std::size_t i = 0; i < n; ++i) {
    // These are auto-reset events, so each platform signal wakes one wait and clears itself.
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!ev) {
      FreeEvents();
      throw EDirectSoundError("Error creating event");
    }
    PositionNotifies.Notifies[i].dwOffset = static_cast<DWORD>(Positions[i]);
    PositionNotifies.Notifies[i].hEventNotify = ev;
    PositionNotifies.Events[i] = ev;
    // Count tracks only the events created so far, so FreeEvents after a failure closes exactly
    // those.
    PositionNotifies.Count = static_cast<Integer>(i + 1);
  }
  // The stop event is placed last, and Execute treats the last index as a wake-up rather than a
  // position.
  PositionNotifies.Events[n] = StopEvent;
  if (DSN) CheckDSResult(DSN->SetNotificationPositions(static_cast<DWORD>(n), PositionNotifies.Notifies));
  // The thread was built suspended and starts only once the events and positions are all in place.
  Resume();
}

void TNotifyThread::FreeEvents() {
  for (Integer i = 0; i < PositionNotifies.Count; ++i) CloseHandle(PositionNotifies.Notifies[i].hEventNotify);
  PositionNotifies.Count = 0;
  delete[] PositionNotifies.Notifies;
  PositionNotifies.Notifies = nullptr;
  delete[] PositionNotifies.Events;
  PositionNotifies.Events = nullptr;
  if (StopEvent) CloseHandle(StopEvent);
  StopEvent = nullptr;
}

// With 5 positions, count is 6. Results 0 to 4 are delivered as positions, while 5, the stop
// event, only loops back to test the flags the destructor set.
void TNotifyThread::Execute() {
  const DWORD count = static_cast<DWORD>(PositionNotifies.Count) + 1;
  while (!Terminated() && !FStopping.load()) {
    const DWORD r = WaitForMultipleObjects(count, PositionNotifies.Events, FALSE, INFINITE);
    if (r == WAIT_FAILED) break;
    const DWORD idx = r - WAIT_OBJECT_0;
    if (idx < count - 1 && !FStopping.load()) {
      ReachedPosition = static_cast<Integer>(idx);
      // Synchronize blocks this thread until the user-interface thread has run CallOwnerEvent, so
      // ReachedPosition cannot change during a delivery.
      Synchronize(&TNotifyThread::CallOwnerEvent);
    }
  }
}

void TNotifyThread::CallOwnerEvent() {
  if (OwnerEvent) OwnerEvent(Owner, ReachedPosition);
}

TNotifyThread::~TNotifyThread() {
  // The thread's own stop flag: the class library's terminate flag, set before the new thread
  // got to run, would make it skip Execute without ever reporting its end.
  FStopping = true;
  if (StopEvent) SetEvent(StopEvent);
  // Only synchronized calls are served meanwhile: a delivery the thread is blocked in runs to
  // its end, and no other message can re-enter the caller halfway through its teardown.
  for (;;) {
    DWORD code = 0;
    if (!GetExitCodeThread(Handle(), &code)) {
      // A destructor cannot raise: wait the thread's own way, which serves the same calls.
      WaitFor();
      break;
    }
    if (code != STILL_ACTIVE) break;
    // The loop serves pending synchronized calls and polls the handle every 2 ms, so a thread
    // blocked in Synchronize can finish and exit.
    ServeSynchronized();
    WaitForSingleObject(Handle(), 2);
  }
  // The events are closed only after the thread has ended, so it never waits on a closed handle.
  FreeEvents();
}
