// The virtual MMC drive: every command the ripper sends, served from a disc image, with
// faults on request (read jitter, failing sectors, byte order, swapped channels, a command
// that never completes). The tray and a play in progress are the drive's state; a play runs
// on the steady clock as a drive plays in real time.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "AspiTransport.h"
#include "AspiVirtualDisc.h"
#include "FalseWarnings.h"

namespace kvaspi {
namespace {

using Clock = std::chrono::steady_clock;

// Reads n bytes at p as one big-endian number; for example, 00 00 01 2C with n of 4 gives 300.
std::uint32_t VdBe(const BYTE* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}
// Writes the lowest byte last: v 0x02A0 with n of 2 gives 02 A0.
void VdPutBe(BYTE* p, std::uint32_t v, int n) {
  // GCC 12 at -O2 in a unity build loses the size of the vector behind p and reports a
  // write past its end.
  KV_FALSE_WARNINGS_BEGIN(STORE_SIZE)
  for (int i = n - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<BYTE>(v);
  KV_FALSE_WARNINGS_END
}

// The parsed fault set of one drive. The defaults mean no fault, and a HangOpcode of -1 matches no
// opcode, since an opcode byte is 0 to 255.
struct Faults {
  int JitterBytes = 0;
  std::map<std::uint32_t, int> Failing;  // sector -> failures left, -1 always
  bool BigEndian = false;
  bool Swap = false;
  int HangOpcode = -1;
};

// Parses into a fresh set and copies it to Out only when every item parses. Malformed text
// therefore leaves the previous faults in place, while valid text replaces them all. Empty items,
// as in "swap,,bigendian", are skipped.
bool VdParseFaults(const std::string& Text, Faults& Out) {
  Faults f;
  std::istringstream items(Text);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item.empty()) continue;
    unsigned long a = 0, b = 0;
    char tail = 0;
    if (item == "bigendian") {
      f.BigEndian = true;
    } else if (item == "swap") {
      f.Swap = true;
    } else if (std::sscanf(item.c_str(), "jitter=%lu%c", &a, &tail) == 1 && a % 4 == 0) {
      f.JitterBytes = static_cast<int>(a);
    } else if (std::sscanf(item.c_str(), "hang=%lx%c", &a, &tail) == 1 && a < 256) {
      f.HangOpcode = static_cast<int>(a);
    } else if (std::sscanf(item.c_str(), "fail=%lux%lu%c", &a, &b, &tail) == 2) {
      f.Failing[static_cast<std::uint32_t>(a)] = static_cast<int>(b);
    } else if (std::sscanf(item.c_str(), "fail=%lu%c", &a, &tail) == 2 && tail == '!') {
      f.Failing[static_cast<std::uint32_t>(a)] = -1;
    } else if (std::sscanf(item.c_str(), "fail=%lu%c", &a, &tail) == 1) {
      f.Failing[static_cast<std::uint32_t>(a)] = 1;
    } else {
      return false;
    }
  }
  Out = f;
  return true;
}

class VirtualDrive {
 public:
  // A disc that fails to load is reported and leaves the drive without a disc, so every command
  // that needs a disc answers with medium not present.
  VirtualDrive(const std::string& Path, int Target) : FTarget(Target) {
    std::string error;
    FHasDisc = FDisc.Load(Path, error);
    if (!FHasDisc) std::fprintf(stderr, "ASPI_VIRTUAL_DISC: %s\n", error.c_str());
  }

  // Takes FLock because faults may change between requests while the transport thread runs
  // Execute.
  bool SetFaults(const std::string& Text) {
    std::lock_guard<std::mutex> guard(FLock);
    return VdParseFaults(Text, FFaults);
  }

  void Execute(TExecSrb& S, const std::atomic<bool>& Cancel) {
    const BYTE op = S.CDBByte[0];
    std::unique_lock<std::mutex> guard(FLock);
    // A hung command releases the lock and polls Cancel every 2 ms, so only an abort or Shutdown
    // ends it. Status keeps the SS_PENDING written at queueing, and Run then marks it aborted.
    if (op == FFaults.HangOpcode) {
      guard.unlock();
      while (!Cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return;
    }
    // Each command starts as a success; the handlers below only overwrite this on error, or fill
    // the buffer.
    S.Status = SS_COMP;
    S.TargStat = 0;
    S.HaStat = 0;
    const bool ready = FHasDisc && !FTrayOpen;
    // These opcodes need a loaded disc with the tray closed; the others answer in any state.
    const bool needsDisc = op == 0x00 || op == 0x28 || op == 0x42 || op == 0x43 || op == 0x47 || op == 0xA5 ||
                           op == 0xA8 || op == 0xBE || op == 0xD4 || op == 0xD5 || op == 0xD8;
    if (needsDisc && !ready) return SetCheckCondition(S, 2, 0x3A, 0x00);  // medium not present
    switch (op) {
      case 0x00:
      case 0x15:
      case 0x55:
      case 0xBB:
        return;  // ready; mode pages and speed are accepted
      case 0x12:
        return Inquiry(S);
      case 0x1B:
        return StartStop(S);
      case 0x1E:
        // Bit 0 of byte 4 sets the prevent flag that StartStop checks before opening the tray.
        FPrevent = (S.CDBByte[4] & 1) != 0;
        return;
      case 0x5A:
        return ModeSense(S);
      case 0x46:
        return Answer(S, {0, 0, 0, 12, 0, 0, 0, 0, 0x00, 0x01, 0x0B, 0x08, 0, 0, 0, 2, 0, 0, 0, 0});
      case 0xBD: {
        std::vector<BYTE> a(8, 0);
        a[1] = FTrayOpen ? 0x10 : 0;
        return Answer(S, a);
      }
      case 0x42:
        return SubChannel(S);
      case 0x43:
        return Toc(S);
      case 0xA5:
        return Play(S, VdBe(S.CDBByte + 2, 4), VdBe(S.CDBByte + 6, 4));
      case 0x47: {
        // Turns three bytes (minute, second, frame) into a frame count: 0:2:0 gives (0*60+2)*75+0
        // = 150.
        const auto lba = [&](int i) {
          return (S.CDBByte[i] * 60u + S.CDBByte[i + 1]) * 75u + S.CDBByte[i + 2];
        };
        const std::uint32_t a = lba(3), b = lba(6);
        // The start must be at least 150 and the end must come after it: MSF 0:2:0 to 0:3:0 plays
        // 75 sectors from LBA 0.
        if (a < 150 || b <= a) return SetCheckCondition(S, 5, 0x24, 0);
        return Play(S, a - 150, b - a);
      }
      case 0x4E:
        // Moves the play's end to now, so SubChannel reports the play as finished from then on.
        FPlayEnd = Clock::now();
        return;
      case 0x28:
      case 0xA8:
      case 0xBE:
      case 0xD4:
      case 0xD5:
      case 0xD8:
        return Read(S);
      default:
        return SetCheckCondition(S, 5, 0x20, 0x00);  // invalid command operation code
    }
  }

 private:
  // Zeroes the whole buffer and copies at most BufLen bytes, so a short buffer gets a truncated
  // answer and a long one gets zero padding. Without a buffer nothing is written.
  void Answer(TExecSrb& S, const std::vector<BYTE>& A) {
    if (!S.BufPointer) return;
    std::memset(S.BufPointer, 0, S.BufLen);
    std::memcpy(S.BufPointer, A.data(), std::min<std::size_t>(A.size(), S.BufLen));
  }

  void Inquiry(TExecSrb& S) {
    std::vector<BYTE> a(96, 0);
    a[0] = DTYPE_CDROM;
    a[1] = 0x80;  // removable
    a[2] = 5;
    a[3] = 2;
    a[4] = 91;
    std::memcpy(&a[8], "VIRTUAL ", 8);
    char product[17];
    // %-6d pads the target on the right so that the product text fills exactly 16 bytes: target 2
    // gives "MMC DRIVE 2     ".
    std::snprintf(product, sizeof product, "MMC DRIVE %-6d", FTarget);
    std::memcpy(&a[16], product, 16);
    std::memcpy(&a[32], "1.0 ", 4);
    VdPutBe(&a[58], 0x02A0, 2);  // MMC-3
    Answer(S, a);
  }

  void StartStop(TExecSrb& S) {
    // The low two bits of byte 4 choose the action: 2 opens the tray (refused while removal is
    // prevented) and ends any play, 3 closes the tray, and 0 and 1 change nothing.
    const BYTE e = S.CDBByte[4] & 3;
    if (e == 2) {
      if (FPrevent) return SetCheckCondition(S, 5, 0x53, 0x02);  // removal prevented
      FPlayEnd = Clock::now();
      FTrayOpen = true;
      // Opening always posts a removal; closing posts an arrival only when a disc is loaded.
      PostMediaChange(false);
    } else if (e == 3) {
      FTrayOpen = false;
      if (FHasDisc) PostMediaChange(true);
    }
  }

  void ModeSense(TExecSrb& S) {
    // Only page 0x2A is served; any other page code gets a check condition.
    if ((S.CDBByte[2] & 0x3F) != 0x2A) return SetCheckCondition(S, 5, 0x24, 0x00);
    std::vector<BYTE> a(8 + 22, 0);
    // The length field counts the bytes after itself: 30 - 2 = 28.
    VdPutBe(&a[0], static_cast<std::uint32_t>(a.size() - 2), 2);
    BYTE* p = &a[8];
    p[0] = 0x2A;
    p[1] = 20;
    p[2] = 0x07;              // CD-R, CD-RW, method 2 read
    p[4] = 0x71;              // audio play, mode 2 form 1 and 2, multi-session
    p[5] = 0x03;              // CD-DA commands, stream accurate
    p[6] = 0x29;              // lock, eject, tray
    p[7] = 0x03;              // separate volume and mute
    VdPutBe(p + 8, 7056, 2);  // 40x
    VdPutBe(p + 10, 256, 2);
    VdPutBe(p + 12, 2048, 2);
    VdPutBe(p + 14, 7056, 2);
    Answer(S, a);
  }

  void SubChannel(TExecSrb& S) {
    std::vector<BYTE> a(16, 0);
    // A default time point means no play since the drive was created. That gives three states:
    // never played, playing while now is before FPlayEnd, and finished.
    const bool played = FPlayEnd != Clock::time_point{};
    a[1] = !played ? 0x15 : Clock::now() < FPlayEnd ? 0x11 : 0x13;
    a[3] = 12;
    a[4] = 1;
    Answer(S, a);
  }

  void Toc(TExecSrb& S) {
    const auto& t = FDisc.Tracks();
    // A 4-byte header comes first, then one 8-byte descriptor per track and one for the lead-out:
    // 10 tracks give 4 + 88 = 92 bytes.
    std::vector<BYTE> a(4 + 8 * (t.size() + 1), 0);
    VdPutBe(&a[0], static_cast<std::uint32_t>(a.size() - 2), 2);
    a[2] = 1;
    a[3] = static_cast<BYTE>(t.size());
    for (std::size_t i = 0; i <= t.size(); ++i) {
      BYTE* d = &a[4 + 8 * i];
      const bool lead = i == t.size();
      // The value 4 is set for a non-audio track. The lead-out descriptor, numbered 0xAA, carries
      // LeadOut() as its address.
      d[1] = static_cast<BYTE>(0x10 | (!lead && !t[i].Audio ? 4 : 0));
      d[2] = lead ? 0xAA : static_cast<BYTE>(i + 1);
      VdPutBe(d + 4, lead ? FDisc.LeadOut() : t[i].Start, 4);
    }
    Answer(S, a);
  }

  void Play(TExecSrb& S, std::uint32_t Start, std::uint32_t Count) {
    if (Start >= FDisc.LeadOut()) return SetCheckCondition(S, 5, 0x21, 0x00);
    // Play only checks the start and reads nothing. The end time assumes 75 sectors per second, so
    // 150 sectors end 2000 ms from now.
    FPlayEnd = Clock::now() + std::chrono::milliseconds(std::uint64_t{Count} * 1000 / 75);
  }

  void Read(TExecSrb& S) {
    const BYTE* c = S.CDBByte;
    const std::uint32_t lba = VdBe(c + 2, 4);
    std::uint32_t count;
    // Each read opcode keeps its transfer length at a different place and width; 0xD4 has two
    // layouts, told apart by CDBLen.
    switch (c[0]) {
      case 0xBE:
        count = VdBe(c + 6, 3);
        break;
      case 0xA8:
        count = VdBe(c + 6, 4);
        break;
      case 0xD8:
        count = VdBe(c + 8, 2);
        break;
      case 0xD4:
        count = S.CDBLen >= 12 ? VdBe(c + 8, 2) : VdBe(c + 7, 2);
        break;
      default:
        count = VdBe(c + 7, 2);
        break;  // 28, D5
    }
    // The buffer must hold every requested sector; for example, 2 sectors need 2 * kCdSectorBytes
    // bytes.
    if (std::uint64_t{count} * kCdSectorBytes > S.BufLen || lba >= FDisc.LeadOut())
      return SetCheckCondition(S, 5, 0x21, 0x00);
    // The first failing sector in the range fails the whole read. A count above 0 is spent, -1
    // never runs out, and 0 lets the sector read again.
    for (std::uint32_t s = lba; s < lba + count; ++s) {
      auto it = FFaults.Failing.find(s);
      if (it == FFaults.Failing.end() || it->second == 0) continue;
      if (it->second > 0) --it->second;
      return SetCheckCondition(S, 3, 0x11, 0x00);  // unrecovered read error
    }
    std::int64_t from = std::int64_t{lba} * kCdSectorBytes;
    // Jitter shifts the whole read by 4-byte steps drawn evenly from plus to minus JitterBytes:
    // jitter=8 gives -8, -4, 0, 4 or 8 bytes. Reads that start at a track start stay exact.
    if (FFaults.JitterBytes > 0 && !FDisc.IsTrackStart(lba)) {
      std::uniform_int_distribution<int> steps(-FFaults.JitterBytes / 4, FFaults.JitterBytes / 4);
      from += 4 * steps(FRandom);
    }
    const std::size_t n = std::size_t{count} * kCdSectorBytes;
    BYTE* p = S.BufPointer;
    FDisc.ReadBytes(from, p, n);
    // The order faults act on the data after reading: BigEndian swaps each byte pair, and Swap
    // exchanges the two 2-byte halves of each 4-byte group.
    if (FFaults.BigEndian)
      for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
    if (FFaults.Swap)
      for (std::size_t i = 0; i + 3 < n; i += 4) {
        std::swap(p[i], p[i + 2]);
        std::swap(p[i + 1], p[i + 3]);
      }
  }

  // Held across a whole command, except a hung one, so SetFaults never changes the faults while a
  // command uses them.
  std::mutex FLock;
  VirtualDisc FDisc;
  int FTarget;
  bool FHasDisc = false;
  bool FTrayOpen = false;
  bool FPrevent = false;
  Clock::time_point FPlayEnd{};
  Faults FFaults;
  // A fixed seed makes the jitter repeat across runs that send the same requests.
  std::mt19937 FRandom{20261214};
};

class VirtualTransport : public Transport {
 public:
  // Each non-empty path becomes a drive whose target is its position. The one fault text goes to
  // every drive, and text that fails to parse is reported and leaves that drive without faults.
  VirtualTransport(const std::string& Paths, const std::string& FaultText) {
    std::istringstream list(Paths);
    std::string path;
    while (std::getline(list, path, ':')) {
      if (path.empty()) continue;
      FDrives.push_back(std::make_unique<VirtualDrive>(path, static_cast<int>(FDrives.size())));
      if (!FaultText.empty() && !FDrives.back()->SetFaults(FaultText))
        std::fprintf(stderr, "ASPI_VIRTUAL_FAULTS: not understood: %s\n", FaultText.c_str());
    }
  }
  // All drives sit on adapter 0 at LUN 0.
  int AdapterCount() const override { return FDrives.empty() ? 0 : 1; }
  bool HasDevice(int Adapter, int Target, int Lun) const override {
    return Adapter == 0 && Lun == 0 && Target >= 0 && Target < static_cast<int>(FDrives.size());
  }
  void Execute(TExecSrb& Srb, const std::atomic<bool>& Cancel) override {
    // Target indexes an existing drive because SendASPI32Command queues a request only after
    // HasDevice accepts its address.
    FDrives[Srb.Target]->Execute(Srb, Cancel);
  }
  bool SetFaults(int Target, const std::string& Text) override {
    return Target >= 0 && Target < static_cast<int>(FDrives.size()) && FDrives[Target]->SetFaults(Text);
  }

 private:
  std::vector<std::unique_ptr<VirtualDrive>> FDrives;
};

}  // namespace

std::unique_ptr<Transport> MakeVirtualTransport(const std::string& Paths, const std::string& Faults) {
  return std::make_unique<VirtualTransport>(Paths, Faults);
}

}  // namespace kvaspi
