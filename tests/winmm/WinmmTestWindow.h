// A window for the wave tests: records every message posted to it.
#pragma once

#include <vector>

#include "AudioDevice.h"
#include "MMSystem.h"
#include "WinApi.h"

struct WinmmMsg {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

class WinmmTestWindow {
 public:
  WinmmTestWindow() {
    FHandle = AllocateHandle([this](TMessage& m) { Got.push_back(WinmmMsg{m.Msg, m.WParam, m.LParam}); });
  }
  ~WinmmTestWindow() { ReleaseHandle(FHandle); }
  HWND Handle() const { return FHandle; }
  DWORD_PTR Callback() const { return reinterpret_cast<DWORD_PTR>(FHandle); }

  // The messages of one kind dispatched so far, as header addresses.
  std::vector<WAVEHDR*> Headers(UINT msg) const {
    std::vector<WAVEHDR*> out;
    for (const WinmmMsg& m : Got)
      if (m.Msg == msg) out.push_back(reinterpret_cast<WAVEHDR*>(m.LParam));
    return out;
  }
  int Count(UINT msg) const {
    int n = 0;
    for (const WinmmMsg& m : Got) n += m.Msg == msg;
    return n;
  }
  std::vector<WinmmMsg> Got;

 private:
  HWND FHandle;
};

// Advances the manual clock and dispatches what it posted.
inline void WinmmAdvance(int ms) {
  AudioAdvanceManualClock(ms);
  DispatchPosted();
}
