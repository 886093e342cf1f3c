// The number texts of the System Info dialog, widget-free: the drive size and free-space
// lines and the memory lines' byte counts.
#pragma once
#include "SysTypes.h"

// "    Disk Size = " + the size: below 1,000 bytes as "<n> Bytes", else in KBytes,
// MBytes or GBytes (decimal units) as a single-precision quotient with 3 significant
// digits and 3 decimals ("    Disk Size = 80.000 GBytes").
String SysInfoDiskSizeText(UInt64 Bytes);
// The same for the free space: "    Free Space = " with " bytes", " KBytes", " MBytes",
// but "    Free Size = " with " GBytes".
String SysInfoFreeSpaceText(UInt64 Bytes);
// A memory figure with thousands separators and no decimals ("%.0n"), then " bytes".
String SysInfoMemBytesText(UInt64 Bytes);
