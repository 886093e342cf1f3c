// The local machine's keys the System Info dialog reads, synthesised from this system:
//   "\Software\Microsoft\Windows\CurrentVersion"     present, no values (no older family)
//   "\Software\Microsoft\Windows NT\CurrentVersion"  ProductName = PRETTY_NAME of os-release,
//       CurrentVersion = the kernel's "major.minor", CurrentBuildNumber = the rest of its
//       release, DigitalProductId = empty binary (marks the family the dialog shows)
//   "\Hardware\Description\System\CentralProcessor\0"  from /proc/cpuinfo: VendorIdentifier,
//       ProcessorNameString, Identifier ("<machine> Family f Model m Stepping s")
#pragma once
#include <string>

// Registers the three providers; each program's main calls it once.
void RegisterLocalMachineKeys();

// The same, reading other files instead of /etc/os-release and /proc/cpuinfo (tests).
void RegisterLocalMachineKeysFrom(const std::string& osReleasePath, const std::string& cpuinfoPath);
