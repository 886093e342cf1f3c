// What wave output and input share: the callback target and the table of open devices.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "MMSystem.h"
#include "WinApi.h"

namespace kvwinmm {

// Where a device reports: a window (posted messages), an event, or nowhere.
struct CallbackTarget {
  DWORD Kind = CALLBACK_NULL;
  DWORD_PTR Target = 0;

  // MMSYSERR_INVALFLAG for a kind this platform does not serve, MMSYSERR_INVALPARAM for a
  // window that does not exist.
  MMRESULT Check() const {
    switch (Kind) {
      case CALLBACK_NULL:
        return MMSYSERR_NOERROR;
      case CALLBACK_WINDOW:
        return IsWindowHandle(reinterpret_cast<HWND>(Target)) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
      case CALLBACK_EVENT:
        return Target ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
      default:
        return MMSYSERR_INVALFLAG;
    }
  }
  void Notify(UINT Msg, void* Device, LPARAM Param) const {
    if (Kind == CALLBACK_WINDOW)
      PostMessage(reinterpret_cast<HWND>(Target), Msg, reinterpret_cast<WPARAM>(Device), Param);
    else if (Kind == CALLBACK_EVENT)
      SetEvent(reinterpret_cast<HANDLE>(Target));
  }
};

// Open devices by handle. Handles are never reused within a process.
template <class Device>
class DeviceTable {
 public:
  explicit DeviceTable(std::uintptr_t first) : FNext(first) {}
  void* Add(std::shared_ptr<Device> d) {
    std::lock_guard<std::mutex> guard(FLock);
    void* h = reinterpret_cast<void*>(FNext);
    FNext += 0x10;
    FDevices.emplace(h, std::move(d));
    return h;
  }
  std::shared_ptr<Device> Find(void* h) {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FDevices.find(h);
    return it == FDevices.end() ? nullptr : it->second;
  }
  // True for the one caller that took it out.
  bool Remove(void* h) {
    std::shared_ptr<Device> doomed;
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FDevices.find(h);
    if (it == FDevices.end()) return false;
    doomed = std::move(it->second);
    FDevices.erase(it);
    return true;
  }

 private:
  std::mutex FLock;
  std::map<void*, std::shared_ptr<Device>> FDevices;
  std::uintptr_t FNext;
};

// Fills an MMTIME from a frame count: bytes, samples or milliseconds as asked; any other
// type is answered in bytes (and the type says so).
inline MMRESULT FillPosition(LPMMTIME Time, UINT TimeSize, std::uint64_t Frames, int BlockAlign, int Rate) {
  if (!Time || TimeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  switch (Time->wType) {
    case TIME_SAMPLES:
      Time->u.sample = static_cast<DWORD>(Frames);
      break;
    case TIME_MS:
      Time->u.ms = static_cast<DWORD>(Frames * 1000u / static_cast<std::uint64_t>(Rate));
      break;
    default:
      Time->wType = TIME_BYTES;
      Time->u.cb = static_cast<DWORD>(Frames * static_cast<std::uint64_t>(BlockAlign));
      break;
  }
  return MMSYSERR_NOERROR;
}

// Checks shared by every header call.
inline MMRESULT CheckHeader(LPWAVEHDR Hdr, UINT HdrSize) {
  if (!Hdr || HdrSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!Hdr->lpData && Hdr->dwBufferLength > 0) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

}  // namespace kvwinmm
