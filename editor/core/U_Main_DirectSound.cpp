// The DirectSound library binding and device list as the main window uses them at start-up
// and shut-down: LoadDirectSound, UnloadDirectSound (U_DirectSound2), InitDSLists,
// FreeDSObjList and EnumDSDevices (U_DS_Infce2) are the layer's own routines.
#include "U_DS_Infce2.h"
#include "U_Main.h"

int DSDeviceListCount() { return DSDeviceCount; }
