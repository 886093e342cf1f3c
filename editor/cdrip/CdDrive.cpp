// The drive commands: what each sends and what it takes from the answer.
#include "CdDrive.h"

#include <cstring>
#include <vector>

#include "SysUtils.h"

namespace {

class TPlatformCdClock : public TCdClock {
 public:
  DWORD Ticks() override { return GetTickCount(); }
  void Sleep(DWORD Ms) override { ::Sleep(Ms); }
};

}  // namespace

// One clock, created on first use, serves every caller.
TCdClock& PlatformCdClock() {
  static TPlatformCdClock clock;
  return clock;
}

Byte TCdDrive::Send(Byte Dir, const TCdb& Cdb, Byte* Buf, DWORD Len) {
  // The address is read from U.Active() on every call, so changing the active drive redirects
  // every later command.
  const TCDRomParams& d = U.Active();
  return Tx.ExecuteSrb(Dir, Cdb.B.data(), Cdb.Len, Buf, Len, d.AdptID, d.TrgtID, d.LunID);
}

Byte TCdDrive::InquiryDevice(Byte Adpt, Byte Trgt, Byte Lun, String& Vendor, String& Product, Word& Version) {
  std::vector<Byte> buf(101, 0);
  const TCdb c = CdbInquiry();
  // A failed request returns 0, which no caller takes for a CD drive (type 5).
  if (Tx.ExecuteSrb(kDirIn, c.B.data(), c.Len, buf.data(), 101, Adpt, Trgt, Lun) != 1) return 0;
  const TInquiryInfo i = DecodeInquiry(buf.data());
  // The output strings and version are written only for type 5; otherwise they keep what the
  // caller passed in.
  if (i.DeviceType == 5) {
    Vendor = i.Vendor;
    Product = i.Product;
    Version = i.Version;
  }
  return i.DeviceType;
}

bool TCdDrive::TestUnitReady() {
  const Byte status = Send(kDirNone, CdbTestUnitReady(), nullptr, 0);
  if (status == 1) return true;
  // Only a completed command means ready; a time-out or a refused request is not.
  if (status == 4 && U.LastTargStat == 2) {
    switch (U.LastSenseKey) {
      case 2:
        Msg.Error("Drive NOT Ready or Disc NOT Inserted !!");
        break;
      case 3:
        Msg.Error("BAD or UNREADABLE Disc !!");
        break;
      case 4:
        Msg.Error("Drive Hardware Error !!");
        break;
      default:
        break;
    }
  }
  return false;
}

bool TCdDrive::LoadEjectTray(bool Eject) { return Send(kDirOut, CdbStartStop(Eject), nullptr, 0) == 1; }

bool TCdDrive::ReadMechanismStatus(bool& DoorOpen, bool& ChangerReady) {
  std::vector<Byte> buf(256, 0);
  if (Send(kDirIn, CdbMechanismStatus(), buf.data(), 256) != 1) return false;
  // The door is open when bit 0x10 of byte 1 is set; the changer is ready when bits 0x60 of byte 0
  // are clear.
  DoorOpen = (buf[1] & 0x10) != 0;
  ChangerReady = (buf[0] & 0x60) == 0;
  return true;
}

Byte TCdDrive::PreventRemoval(bool Prevent) {
  // The callback runs before the command and gets the opposite flag, so preventing removal
  // disables the buttons.
  if (OnRemovalButtons) OnRemovalButtons(!Prevent);
  return Send(kDirOut, CdbPreventAllow(Prevent), nullptr, 0);
}

Byte TCdDrive::ModeSelect(int ParamLen, Byte* Buf, bool PageFormat, int BufSize) {
  const bool atapi = U.Active().DrvTbl.ATAPI;
  const int hdr = atapi ? 8 : 4;
  // Moves the caller's parameters up by the header length, 8 for ATAPI and 4 otherwise; Buf must
  // hold BufSize bytes. Only BufSize minus hdr bytes move, so ParamLen plus hdr must fit in
  // BufSize.
  std::memmove(Buf + hdr, Buf, static_cast<std::size_t>(BufSize - hdr));
  std::memset(Buf, 0, static_cast<std::size_t>(hdr));
  Buf[hdr - 1] = 8;  // block descriptor length
  // A non-ATAPI drive with ParamLen 8 gets 12 bytes through the six-byte form.
  const int len = ParamLen + hdr;
  return Send(kDirOut, atapi ? CdbModeSelect10(PageFormat, len) : CdbModeSelect6(PageFormat, len), Buf,
              static_cast<DWORD>(len));
}

Byte TCdDrive::SetReadMode(Integer BlockLen, Byte Density) {
  Byte buf[24] = {};
  // Byte 0 and bytes 6..7 become the block descriptor once ModeSelect shifts them past the header;
  // BlockLen 2352 gives 0x09 and 0x30.
  buf[0] = Density;
  buf[6] = static_cast<Byte>(BlockLen >> 8);
  buf[7] = static_cast<Byte>(BlockLen);
  const TCDRomParams& d = U.Active();
  // The vendor speed pages go in only for raw reads (not 2048) at a set speed, appended after the
  // 8-byte descriptor.
  if (d.DrvTbl.SetSpd == TSetSpd::SpdTOSHIBA && BlockLen != 2048 && d.Spd > 0) {
    const Byte page[4] = {0x20, 0x01, static_cast<Byte>(d.Spd > 1 ? 1 : 0), 0x08};
    std::memcpy(buf + 8, page, 4);
    return ModeSelect(12, buf, true, 24);
  }
  if (d.DrvTbl.SetSpd == TSetSpd::SpdPHILIPS && BlockLen != 2048 && d.Spd > 0) {
    const Byte page[8] = {0x23, 0x06, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(buf + 8, page, 8);
    return ModeSelect(16, buf, true, 24);
  }
  // Sends only the descriptor; a 16-byte buffer leaves room for the 8-byte ATAPI header.
  return ModeSelect(8, buf, false, 16);
}

void TCdDrive::SetRipDensity(bool On) {
  const TDrvTbl& t = U.Active().DrvTbl;
  // Only EnStd drives switch: on means 2352-byte blocks at the table's density, off means 2048 at
  // density 0.
  if (t.EnblMode != TEnblMode::EnStd) return;
  if (On)
    SetReadMode(2352, static_cast<Byte>(t.Density & 0xFF));
  else
    SetReadMode(2048, 0);
}

Byte TCdDrive::ModeSense10(Byte Page, Byte* Buf, Word Len, Byte Adpt, Byte Trgt, Byte Lun) {
  std::memset(Buf, 0, Len);
  const TCdb c = CdbModeSense10(Page, Len);
  return Tx.ExecuteSrb(kDirIn, c.B.data(), c.Len, Buf, Len, Adpt, Trgt, Lun);
}

Integer TCdDrive::GetPhysicalInterface(Byte Adpt, Byte Trgt, Byte Lun) {
  Byte buf[255] = {};
  const TCdb c = CdbGetConfiguration();
  // Bytes 12..15 are returned big-endian, or -1 on failure; ReadCapabilitiesPage treats 2 as
  // ATAPI.
  if (Tx.ExecuteSrb(kDirIn, c.B.data(), c.Len, buf, 255, Adpt, Trgt, Lun) != 1) return -1;
  return static_cast<Integer>((Cardinal{buf[12]} << 24) | (Cardinal{buf[13]} << 16) |
                              (Cardinal{buf[14]} << 8) | buf[15]);
}

Byte TCdDrive::ReadSubChannel(Byte Format, Byte* Buf, Byte Track, Word Len) {
  return Send(kDirIn, CdbReadSubChannel(Format, Track, Len), Buf, Len);
}

bool TCdDrive::IsAudioPlaying() {
  Byte buf[48] = {};
  // The status is ignored, but the zeroed buffer makes a failed read count as not playing.
  ReadSubChannel(1, buf, 0, 48);
  return buf[1] == 0x11;
}

bool TCdDrive::ReadSectors(Byte* Buf, Integer Lba, Integer Sectors) {
  const TCDRomParams& d = U.Active();
  const std::optional<TCdb> c = CdbRead(d.DrvTbl.RdMethod, d.LunID, Lba, Sectors);
  // Returns false for a method with no read form or for a count of 0 or less, before anything is
  // sent.
  if (!c || Sectors <= 0) return false;
  Buf[0] = 0;
  const DWORD len = static_cast<DWORD>(Sectors) * kCdSector;
  if (Send(kDirIn, *c, Buf, len) != 1) return false;
  // The byte order and channel fixes are applied only after a successful read, over all
  // Sectors*kCdSector bytes.
  FixAudioOrder(Buf, len, d.DrvTbl.Endian == TEndian::Big, d.SwapLRChan);
  return true;
}

void TCdDrive::SetCDSpeed(Integer Speed) {
  // Drive types with any other speed method get no command at all.
  switch (U.Active().DrvTbl.SetSpd) {
    case TSetSpd::SpdMMC:
      Send(kDirOut, CdbSetCdSpeed(Speed), nullptr, 0);
      break;
    case TSetSpd::SpdSONY: {
      std::array<Byte, 8> data = SonySpeedData(Speed);
      Send(kDirOut, CdbSonySpeed(), data.data(), 8);
      break;
    }
    default:
      break;
  }
}

Byte TCdDrive::ReadToc() {
  // Zeroing first means a failed read leaves a TOC that decodes to no tracks.
  U.TocBuff.fill(0);
  return Send(kDirIn, CdbReadToc(), U.TocBuff.data(), kTocBytes);
}

Byte TCdDrive::PlayAudio(Integer StartLba, Integer Sectors) {
  return Send(kDirOut, CdbPlayAudio12(StartLba, Sectors), nullptr, 0);
}

Byte TCdDrive::StopPlay() { return Send(kDirOut, CdbStopPlay(), nullptr, 0); }
