// Binding of the DirectSound library at run time: "DSound.dll" and its two entry points,
// looked up through the kernel's module loading (a built-in module registered by the program's
// main). Nothing here may be called from a worker thread.
#pragma once
#include "DSound.h"
#include "DSWaveFormats.h"
#include "SysTypes.h"
#include "WinKernel.h"

// The DirectX 8 form of the buffer description; the platform reads the same record.
using TDSBufferDesc_DX8 = DSBUFFERDESC;

extern HMODULE hDSoundLib;
extern TDirectSoundEnumerateA pDirectSoundEnumerateA;
extern TDirectSoundCreate8 pDirectSoundCreate8;

// Loads the library and both entry points; the first failure shows its message (error box,
// OK) and gives false. Callers may ignore the result: an unbound entry point is never called.
bool LoadDirectSound();
// Clears both entry points and releases the library when it is held. Always true.
bool UnloadDirectSound();
bool LoadDSoundDll();
bool GetDSEnumProc();
bool GetDSCreate8Proc();

// The layer's error box (type error, OK). The editor shows it through its dialogs
// (U_DS_Message.cpp); the layer's own thread tests, which run without widgets, record it.
void DSErrorBox(const String& Text);
