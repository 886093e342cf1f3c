// Binding of "DSound.dll".
#include "U_DirectSound2.h"

HMODULE hDSoundLib = nullptr;
TDirectSoundEnumerateA pDirectSoundEnumerateA = nullptr;
TDirectSoundCreate8 pDirectSoundCreate8 = nullptr;

// The library is loaded once; later calls reuse the handle already held.
bool LoadDSoundDll() {
  if (!hDSoundLib) hDSoundLib = LoadLibrary("DSound.dll");
  return hDSoundLib != nullptr;
}

bool GetDSEnumProc() {
  pDirectSoundEnumerateA =
      reinterpret_cast<TDirectSoundEnumerateA>(GetProcAddress(hDSoundLib, "DirectSoundEnumerateA"));
  return pDirectSoundEnumerateA != nullptr;
}

bool GetDSCreate8Proc() {
  pDirectSoundCreate8 =
      reinterpret_cast<TDirectSoundCreate8>(GetProcAddress(hDSoundLib, "DirectSoundCreate8"));
  return pDirectSoundCreate8 != nullptr;
}

// The steps run in order and stop at the first failure, so a missing enumeration entry point
// leaves pDirectSoundCreate8 untouched.
bool LoadDirectSound() {
  if (!LoadDSoundDll()) {
    DSErrorBox("Direct Sound Load Error !\r\nPlease Switch to Wave Audio");
    return false;
  }
  if (!GetDSEnumProc()) {
    DSErrorBox("Direct Sound Function 1 Error !\r\nPlease Switch to Wave Audio");
    return false;
  }
  if (!GetDSCreate8Proc()) {
    DSErrorBox("Direct Sound Function 2 Error !\r\nPlease Switch to Wave Audio");
    return false;
  }
  return true;
}

bool UnloadDirectSound() {
  // The pointers are cleared before the library is freed, so nothing can reach the unloaded module
  // through them.
  pDirectSoundEnumerateA = nullptr;
  pDirectSoundCreate8 = nullptr;
  if (hDSoundLib) {
    FreeLibrary(hDSoundLib);
    hDSoundLib = nullptr;
  }
  return true;
}
