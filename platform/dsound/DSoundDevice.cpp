// The device object, device enumeration and creation, and the built-in module.
#include <cstring>
#include <string>

#include "DSoundImpl.h"
#include "WaveFormat.h"
#include "WinApi.h"

namespace kvds {

namespace {

// A device's GUID: stable for its place in the list and its name.
GUID DeviceGuid(int index, const std::string& name) {
  std::uint32_t h = 2166136261u;
  // The 32-bit FNV-1a hash of the name goes in Data1 and the list index in Data2, so the same name
  // at another place in the list gets another GUID.
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  GUID g{};
  g.Data1 = h;
  g.Data2 = static_cast<std::uint16_t>(index);
  g.Data3 = 0x4B56;
  const std::uint8_t tail[8] = {0x80, 0x00, 0x4E, 0x55, 0x4C, 0x4C, 0x44, 0x53};
  std::memcpy(g.Data4, tail, sizeof tail);
  return g;
}

// Four record sizes are accepted: this build's full and short forms and the two 32-bit sizes.
bool ValidDescSize(DWORD size) {
  return size == sizeof(DSBUFFERDESC) || size == DSBUFFERDESC_SIZE_32BIT || size == DSBUFFERDESC1_SIZE ||
         size == DSBUFFERDESC1_SIZE_32BIT;
}

class SoundDevice : public IDirectSound8 {
 public:
  // The count starts at 1, which is the creator's reference.
  explicit SoundDevice(std::shared_ptr<Mixer> mixer) : FMixer(std::move(mixer)) {}

  HRESULT QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    if (!IsEqualGUID(Iid, IID_IUnknown) && !IsEqualGUID(Iid, IID_IDirectSound) &&
        !IsEqualGUID(Iid, IID_IDirectSound8))
      return E_NOINTERFACE;
    *Object = static_cast<IDirectSound8*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++FRefs; }
  ULONG Release() override {
    const ULONG left = --FRefs;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetCooperativeLevel(HWND Wnd, DWORD Level) override {
    (void)Wnd;
    if (Level < DSSCL_NORMAL || Level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    // Wnd is ignored. Only whether some level was set matters, and CreateSoundBuffer checks that.
    FLevel = Level;
    return DS_OK;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC Desc, IDirectSoundBuffer** Buffer, IUnknown* Outer) override {
    if (Outer) return DSERR_NOAGGREGATION;
    if (!Desc || !Buffer || !ValidDescSize(Desc->dwSize)) return DSERR_INVALIDPARAM;
    *Buffer = nullptr;
    if (FLevel == 0) return DSERR_PRIOLEVELNEEDED;  // SetCooperativeLevel comes first
    if (Desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      // A primary buffer must have no size, no format and no notifications; it takes the mixer's
      // current primary format.
      if (Desc->dwBufferBytes != 0 || Desc->lpwfxFormat || (Desc->dwFlags & DSBCAPS_CTRLPOSITIONNOTIFY))
        return DSERR_INVALIDPARAM;
      *Buffer = new SoundBuffer(FMixer, Desc->dwFlags, FMixer->PrimaryFormat(), nullptr, 0);
      return DS_OK;
    }
    kvaudio::StreamFormat format;
    // Format errors are mapped: MMSYSERR_INVALPARAM becomes DSERR_INVALIDPARAM, any other failure
    // becomes DSERR_BADFORMAT.
    const MMRESULT r = KvStreamFormatOf(Desc->lpwfxFormat, format);
    if (r == MMSYSERR_INVALPARAM) return DSERR_INVALIDPARAM;
    if (r != MMSYSERR_NOERROR) return DSERR_BADFORMAT;
    // A secondary buffer must hold at least one whole block as well as lie within the DSBSIZE
    // range.
    if (Desc->dwBufferBytes < DSBSIZE_MIN || Desc->dwBufferBytes > DSBSIZE_MAX ||
        Desc->dwBufferBytes < static_cast<DWORD>(format.BlockAlign()))
      return DSERR_INVALIDPARAM;
    *Buffer = new SoundBuffer(FMixer, Desc->dwFlags, format, Desc->lpwfxFormat, Desc->dwBufferBytes);
    return DS_OK;
  }

 private:
  // Shutdown detaches the playing buffers and closes the stream. Buffers still hold the mixer, so
  // their later Play calls fail with DSERR_INVALIDCALL.
  ~SoundDevice() override { FMixer->Shutdown(); }

  std::shared_ptr<Mixer> FMixer;
  std::atomic<ULONG> FRefs{1};
  std::atomic<DWORD> FLevel{0};
};

}  // namespace

}  // namespace kvds

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA Callback, LPVOID Context) {
  if (!Callback) return DSERR_INVALIDPARAM;
  const std::vector<kvaudio::DeviceInfo> list = kvaudio::CurrentAudioDevice()->OutputDevices();
  if (list.empty()) return DS_OK;
  // The default entry comes first. A false return from the callback ends enumeration at any point.
  if (!Callback(nullptr, "Primary Sound Driver", "", Context)) return DS_OK;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The GUID is computed the same way DirectSoundCreate8 uses to match a requested device.
    GUID g = kvds::DeviceGuid(static_cast<int>(i), list[i].name);
    if (!Callback(&g, list[i].name.c_str(), "", Context)) break;
  }
  return DS_OK;
}

HRESULT DirectSoundCreate8(LPCGUID Device, LPDIRECTSOUND8* DS8, IUnknown* Outer) {
  if (!DS8) return DSERR_INVALIDPARAM;
  *DS8 = nullptr;
  if (Outer) return DSERR_NOAGGREGATION;
  std::shared_ptr<kvaudio::AudioDevice> backend = kvaudio::CurrentAudioDevice();
  const std::vector<kvaudio::DeviceInfo> list = backend->OutputDevices();
  if (list.empty()) return DSERR_NODRIVER;
  int index = -1;
  // A null GUID, GUID_NULL and DSDEVID_DefaultPlayback all pick the first backend device.
  if (!Device || IsEqualGUID(*Device, GUID_NULL) || IsEqualGUID(*Device, DSDEVID_DefaultPlayback)) {
    index = 0;
  } else {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (IsEqualGUID(*Device, kvds::DeviceGuid(static_cast<int>(i), list[i].name)))
        index = static_cast<int>(i);
  }
  if (index < 0) return DSERR_NODRIVER;
  *DS8 = new kvds::SoundDevice(std::make_shared<kvds::Mixer>(backend, index));
  return DS_OK;
}

void RegisterDirectSoundModule() {
  RegisterBuiltinModule("DSound.dll",
                        {{"DirectSoundEnumerateA", reinterpret_cast<void*>(&DirectSoundEnumerateA)},
                         {"DirectSoundCreate8", reinterpret_cast<void*>(&DirectSoundCreate8)}});
}
