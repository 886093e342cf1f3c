// The DirectSound library binding and device list as the main window uses them at start-up
// and shut-down. Least bodies until the DirectSound layer is built: no library, no devices.
#include "U_Main.h"

bool LoadDirectSound() { return false; }
bool UnloadDirectSound() { return true; }
void InitDSLists() {}
void FreeDSObjList() {}
void EnumDSDevices() {}
int DSDeviceListCount() { return 0; }
