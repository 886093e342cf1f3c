// The two transports behind SendASPI32Command: the kernel's SG_IO and the virtual drive.
// Internal to platform_aspi.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Aspi.h"

namespace kvaspi {

// One exposed CD/DVD device: adapter (kernel host and channel), target and LUN.
struct DeviceAddress {
  int Adapter = 0;
  int Target = 0;
  int Lun = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual int AdapterCount() const = 0;
  // True when a CD/DVD device answers at this address.
  virtual bool HasDevice(int Adapter, int Target, int Lun) const = 0;
  // Runs one command on the transport thread: fills Status, TargStat, HaStat and SenseArea
  // (and the data). Cancel is set by an abort; a command that can wait must watch it.
  virtual void Execute(TExecSrb& Srb, const std::atomic<bool>& Cancel) = 0;
  // Asked to start and stop watching for media changes (only while windows listen).
  virtual void WatchMedia(bool On) { (void)On; }
  virtual bool SetFaults(int Target, const std::string& Faults) {
    (void)Target;
    (void)Faults;
    return false;
  }
};

std::unique_ptr<Transport> MakeSgTransport(const std::string& SysfsRoot, const std::string& DevRoot);
// Folder of WAV tracks or raw image; Paths separated by ':' give one drive each (targets 0..).
std::unique_ptr<Transport> MakeVirtualTransport(const std::string& Paths, const std::string& Faults);

// Fills a check-condition answer: status SS_ERR, target status 2, sense key/ASC/ASCQ.
void SetCheckCondition(TExecSrb& Srb, BYTE Key, BYTE Asc, BYTE Ascq);

// WM_DEVICECHANGE to every listening window: arrival of a volume (true) or removal.
void PostMediaChange(bool Arrived);
bool AnyDeviceChangeWindow();

}  // namespace kvaspi
