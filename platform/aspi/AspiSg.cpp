// The SG_IO transport: one adapter per kernel SCSI host and channel that holds a CD/DVD
// drive; target and LUN are the kernel's. Devices of any other type are never opened.
#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <scsi/sg.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "AspiTransport.h"

namespace kvaspi {
namespace {

namespace fs = std::filesystem;

// The kernel ends each SG_IO command after 10 s; this is the only way Execute finishes a command
// that does not complete.
constexpr unsigned kSgTimeoutMs = 10000;
constexpr unsigned char kDidTimeOut = 0x03;

struct SgDevice {
  DeviceAddress Addr;
  std::string Node;  // /dev/srN, else /dev/sgN
};

// Returns the lexicographically smallest entry name in Dir, or an empty string when Dir is missing
// or empty. A directory error goes to ec and ends the loop without an exception.
std::string SgFirstChild(const fs::path& Dir) {
  std::error_code ec;
  std::string best;
  for (const auto& e : fs::directory_iterator(Dir, ec)) {
    const std::string n = e.path().filename().string();
    if (best.empty() || n < best) best = n;
  }
  return best;
}

// LBA to the minute/second/frame address PLAY AUDIO MSF takes (150 frames of lead-in).
void SgLbaToMsf(std::uint32_t Lba, BYTE* Out) {
  // Example: LBA 4350 gives frame 4500, which is 1 minute, 0 seconds and 0 frames; LBA 0 gives
  // 0:2:0.
  const std::uint32_t f = Lba + 150;
  Out[0] = static_cast<BYTE>(f / (60 * 75));
  Out[1] = static_cast<BYTE>(f / 75 % 60);
  Out[2] = static_cast<BYTE>(f % 75);
}

class SgTransport : public Transport {
 public:
  SgTransport(const std::string& SysfsRoot, const std::string& DevRoot) {
    // Adapters and devices are fixed by this one scan, so a drive that appears later is seen only
    // after the transport is chosen again.
    Scan(fs::path(SysfsRoot) / "class" / "scsi_device", DevRoot);
  }
  // Stops the watcher thread before its members go.
  ~SgTransport() override { WatchMedia(false); }

  int AdapterCount() const override { return Adapters; }

  bool HasDevice(int Adapter, int Target, int Lun) const override {
    return Find(Adapter, Target, Lun) != nullptr;
  }

  void Execute(TExecSrb& Srb, const std::atomic<bool>& Cancel) override {
    (void)Cancel;  // a command at the kernel cannot be withdrawn; its own time-out ends it
    const SgDevice* d = Find(Srb.HaId, Srb.Target, Srb.Lun);
    if (!d) {
      Srb.Status = SS_NO_DEVICE;
      return;
    }
    // Each command opens and closes its node. Read-write is tried first, then read-only, and
    // O_NONBLOCK keeps the open from blocking.
    int fd = ::open(d->Node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = ::open(d->Node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      SetCheckCondition(Srb, 2, 0x04, 0x00);  // not ready: the node cannot be opened
      return;
    }
    int err = Issue(fd, Srb, Srb.CDBByte, Srb.CDBLen);
    // Only a PLAY AUDIO(12) refused with EPERM is retried, as a 10-byte MSF command built from the
    // same start LBA and length.
    if (err == EPERM && Srb.CDBByte[0] == 0xA5) {
      // PLAY AUDIO(12) needs raw-I/O rights; PLAY AUDIO MSF plays the same sectors.
      const std::uint32_t start = (std::uint32_t{Srb.CDBByte[2]} << 24) |
                                  (std::uint32_t{Srb.CDBByte[3]} << 16) |
                                  (std::uint32_t{Srb.CDBByte[4]} << 8) | Srb.CDBByte[5];
      const std::uint32_t count = (std::uint32_t{Srb.CDBByte[6]} << 24) |
                                  (std::uint32_t{Srb.CDBByte[7]} << 16) |
                                  (std::uint32_t{Srb.CDBByte[8]} << 8) | Srb.CDBByte[9];
      BYTE msf[10] = {0x47, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      SgLbaToMsf(start, msf + 3);
      // The end is the start plus the count, or the start plus 1 when the count is 0, so the end
      // always lies after the start.
      SgLbaToMsf(start + (count ? count : 1), msf + 6);
      err = Issue(fd, Srb, msf, 10);
    }
    // EPERM from the first issue or from the retry is answered as a command the drive lacks, and
    // any other ioctl error gets sense key 4. An err of 0 keeps the outcome that Issue wrote.
    if (err == EPERM) {
      SetCheckCondition(Srb, 5, 0x20, 0x00);  // refused by the kernel: as a drive lacking it
    } else if (err != 0) {
      SetCheckCondition(Srb, 4, 0x00, 0x00);
    }
    ::close(fd);
  }

  void WatchMedia(bool On) override {
    // The watcher starts only once, and only when a CD/DVD drive was found; the eventfd is its
    // stop signal.
    if (On && !Watcher.joinable() && !Devices.empty()) {
      StopFd = ::eventfd(0, EFD_CLOEXEC);
      if (StopFd >= 0) Watcher = std::thread([this] { RunWatch(); });
    } else if (!On && Watcher.joinable()) {
      const std::uint64_t one = 1;
      // The write wakes the poll in RunWatch. Its result is ignored, and join waits for the thread
      // either way.
      if (::write(StopFd, &one, sizeof one) < 0) {
      }
      Watcher.join();
      ::close(StopFd);
      StopFd = -1;
    }
  }

 private:
  // 0 when the command reached the drive (Srb holds the outcome), else an errno value.
  static int Issue(int Fd, TExecSrb& Srb, const BYTE* Cdb, int CdbLen) {
    sg_io_hdr_t io{};
    unsigned char sense[32] = {};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(CdbLen);
    io.cmdp = const_cast<unsigned char*>(Cdb);
    io.mx_sb_len = sizeof sense;
    io.sbp = sense;
    io.dxfer_len = Srb.BufLen;
    io.dxferp = Srb.BufPointer;
    // A transfer with no data has no direction. With data, it goes to the device when SRB_DIR_OUT
    // is set and from the device otherwise, so a buffer with neither flag is read.
    io.dxfer_direction = Srb.BufLen == 0                  ? SG_DXFER_NONE
                         : (Srb.Flags & SRB_DIR_OUT) != 0 ? SG_DXFER_TO_DEV
                                                          : SG_DXFER_FROM_DEV;
    io.timeout = kSgTimeoutMs;
    // When the ioctl fails, Status is left unchanged and errno is returned for Execute to map.
    if (::ioctl(Fd, SG_IO, &io) < 0) return errno;
    Srb.HaStat = io.host_status;
    Srb.TargStat = io.status;
    // The first SENSE_LEN (14) of the 32 sense bytes from the kernel go to the block.
    std::memcpy(Srb.SenseArea, sense, SENSE_LEN);
    // A host status of kDidTimeOut becomes SS_ABORTED. Any other nonzero status, including a
    // nonzero low nibble of the driver status, becomes SS_ERR, and sense bytes written by the
    // kernel set TargStat to check condition.
    if (io.host_status == kDidTimeOut) {
      Srb.Status = SS_ABORTED;
    } else if (io.status != 0 || io.host_status != 0 || (io.driver_status & 0x0F) != 0) {
      Srb.Status = SS_ERR;
      if (io.sb_len_wr > 0) Srb.TargStat = STATUS_CHKCOND;
    } else {
      Srb.Status = SS_COMP;
    }
    return 0;
  }

  void Scan(const fs::path& Dir, const std::string& DevRoot) {
    std::error_code ec;
    // Adapter numbers run densely from 0 in sorted (host, channel) order: drives at 2:0:0:0 and
    // 5:0:1:0 become adapter 0 target 0 and adapter 1 target 1.
    std::map<std::pair<int, int>, int> adapterOf;  // (host, channel) -> adapter
    std::vector<std::pair<std::array<int, 4>, std::string>> found;
    for (const auto& e : fs::directory_iterator(Dir, ec)) {
      std::array<int, 4> hctl{};
      // Entry names have the form host:channel:target:lun; entries without four numbers are
      // skipped.
      if (std::sscanf(e.path().filename().c_str(), "%d:%d:%d:%d", &hctl[0], &hctl[1], &hctl[2], &hctl[3]) !=
          4)
        continue;
      std::ifstream typeFile(e.path() / "device" / "type");
      int type = -1;
      // The type is read before any node is chosen, so a device of another type is never opened.
      if (!(typeFile >> type) || type != DTYPE_CDROM) continue;
      if (hctl[2] > 7 || hctl[3] > 7) continue;  // beyond what the ripper's scan addresses
      // The block node is preferred; without one the generic node is used, and a device with
      // neither is skipped.
      std::string node = SgFirstChild(e.path() / "device" / "block");
      if (node.empty()) node = SgFirstChild(e.path() / "device" / "scsi_generic");
      if (node.empty()) continue;
      found.push_back({hctl, DevRoot + "/" + node});
    }
    // Sorting by the four numbers makes the adapter numbering independent of directory order.
    std::sort(found.begin(), found.end());
    for (const auto& [hctl, node] : found) {
      auto key = std::make_pair(hctl[0], hctl[1]);
      auto it = adapterOf.find(key);
      if (it == adapterOf.end()) it = adapterOf.emplace(key, static_cast<int>(adapterOf.size())).first;
      Devices.push_back(SgDevice{DeviceAddress{it->second, hctl[2], hctl[3]}, node});
    }
    // The adapter count is the number of distinct (host, channel) pairs that hold a kept drive.
    Adapters = static_cast<int>(adapterOf.size());
  }

  // A miss returns nullptr, which Execute answers with SS_NO_DEVICE.
  const SgDevice* Find(int Adapter, int Target, int Lun) const {
    for (const auto& d : Devices)
      if (d.Addr.Adapter == Adapter && d.Addr.Target == Target && d.Addr.Lun == Lun) return &d;
    return nullptr;
  }

  // Runs on the watcher thread until the stop eventfd is readable or poll fails. A udev setup
  // failure makes it return at once.
  void RunWatch() {
    udev* u = udev_new();
    udev_monitor* mon = u ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
    if (mon) {
      udev_monitor_filter_add_match_subsystem_devtype(mon, "block", "disk");
      udev_monitor_enable_receiving(mon);
      pollfd fds[2] = {{udev_monitor_get_fd(mon), POLLIN, 0}, {StopFd, POLLIN, 0}};
      while (::poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
        if (!(fds[0].revents & POLLIN)) continue;
        udev_device* d = udev_monitor_receive_device(mon);
        if (!d) continue;
        const char* name = udev_device_get_sysname(d);
        const char* change = udev_device_get_property_value(d, "DISK_MEDIA_CHANGE");
        // Only sr devices with DISK_MEDIA_CHANGE equal to 1 count. ID_CDROM_MEDIA equal to 1 is
        // posted as an arrival, and anything else as a removal.
        if (name && std::strncmp(name, "sr", 2) == 0 && change && std::strcmp(change, "1") == 0) {
          const char* media = udev_device_get_property_value(d, "ID_CDROM_MEDIA");
          PostMediaChange(media && std::strcmp(media, "1") == 0);
        }
        udev_device_unref(d);
      }
      udev_monitor_unref(mon);
    }
    if (u) udev_unref(u);
  }

  std::vector<SgDevice> Devices;
  int Adapters = 0;
  std::thread Watcher;
  int StopFd = -1;
};

}  // namespace

std::unique_ptr<Transport> MakeSgTransport(const std::string& SysfsRoot, const std::string& DevRoot) {
  return std::make_unique<SgTransport>(SysfsRoot, DevRoot);
}

}  // namespace kvaspi
