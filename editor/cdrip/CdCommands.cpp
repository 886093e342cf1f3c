// Command bytes and answer decoding (most significant byte first throughout).
#include "CdCommands.h"

#include <cmath>
#include <cstdint>

#include "SysUtils.h"
#include "FalseWarnings.h"

namespace {

// Appends the bytes in order and counts them in Len, with no check against the 16-byte array; the
// builders in this file pass at most 12.
TCdb CcMake(std::initializer_list<Byte> Bytes) {
  TCdb c;
  for (Byte b : Bytes) c.B[static_cast<std::size_t>(c.Len++)] = b;
  return c;
}

// Writes Value most significant byte first and drops higher bits: Value 0x1234 with Bytes 2 at At
// 7 gives B[7]=0x12 and B[8]=0x34.
void CcPut(TCdb& C, int At, UInt64 Value, int Bytes) {
  for (int i = Bytes - 1; i >= 0; --i, Value >>= 8)
    C.B[static_cast<std::size_t>(At + i)] = static_cast<Byte>(Value);
}

// Reads Bytes big-endian bytes: {0x01, 0x2C} gives 300.
UInt64 CcGet(const Byte* P, int Bytes) {
  UInt64 v = 0;
  for (int i = 0; i < Bytes; ++i) v = (v << 8) | P[i];
  return v;
}

// Text of a fixed INQUIRY field up to its first zero byte.
std::string CcField(const Byte* P, int Len) {
  std::string s;
  // Stops at Len characters or at the first zero byte, whichever comes first.
  for (int i = 0; i < Len && P[i] != 0; ++i) s += static_cast<char>(P[i]);
  return s;
}

KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
String CcTwo(Integer V) { return V < 10 && V >= 0 ? "0" + IntToStr(V) : IntToStr(V); }
KV_FALSE_WARNINGS_END

}  // namespace

TCdb CdbInquiry() { return CcMake({0x12, 0, 0, 0, 0x64, 0}); }
TCdb CdbTestUnitReady() { return CcMake({0, 0, 0, 0, 0, 0}); }
TCdb CdbStartStop(bool Eject) { return CcMake({0x1B, 0, 0, 0, static_cast<Byte>(Eject ? 2 : 3), 0}); }
TCdb CdbMechanismStatus() { return CcMake({0xBD, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}); }
TCdb CdbPreventAllow(bool Prevent) { return CcMake({0x1E, 0, 0, 0, static_cast<Byte>(Prevent ? 1 : 0), 0}); }

// Only the low byte of DataLen is stored, at byte 8; ModeSelect passes at most 24 here.
TCdb CdbModeSelect10(bool PageFormat, int DataLen) {
  TCdb c = CcMake({0x55, static_cast<Byte>(PageFormat ? 0x10 : 0), 0, 0, 0, 0, 0, 0, 0, 0});
  c.B[8] = static_cast<Byte>(DataLen);
  return c;
}

TCdb CdbModeSelect6(bool PageFormat, int DataLen) {
  return CcMake({0x15, static_cast<Byte>(PageFormat ? 0x10 : 0), 0, 0, static_cast<Byte>(DataLen), 0});
}

// Only the low six bits of Page are used; Len goes big-endian into bytes 7 and 8.
TCdb CdbModeSense10(Byte Page, Word Len) {
  TCdb c = CcMake({0x5A, 0, static_cast<Byte>(Page & 0x3F), 0, 0, 0, 0, 0, 0, 0});
  CcPut(c, 7, Len, 2);
  return c;
}

TCdb CdbGetConfiguration() { return CcMake({0x46, 2, 0, 1, 0, 0, 0, 0, 0xFF, 0}); }

// Format 1 also sets 0x40 in byte 2; the track number goes in byte 6 and the length in bytes 7 and
// 8.
TCdb CdbReadSubChannel(Byte Format, Byte Track, Word Len) {
  TCdb c = CcMake({0x42, 0, static_cast<Byte>(Format == 1 ? 0x40 : 0), Format, 0, 0, Track, 0, 0, 0});
  CcPut(c, 7, Len, 2);
  return c;
}

TCdb CdbReadToc() { return CcMake({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}); }

// The start address goes in bytes 2..5 and the count in bytes 6..9, both big-endian; negative
// values wrap through Cardinal.
TCdb CdbPlayAudio12(Integer StartLba, Integer Sectors) {
  TCdb c = CcMake({0xA5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  CcPut(c, 2, static_cast<Cardinal>(StartLba), 4);
  CcPut(c, 6, static_cast<Cardinal>(Sectors), 4);
  return c;
}

TCdb CdbStopPlay() { return CcMake({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }

TCdb CdbSetCdSpeed(Integer Speed) {
  TCdb c = CcMake({0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Speed is a multiple of 176400 bytes per second turned into kB/s: Speed 8 gives 8*176400/1000 =
  // 1411. 0xFFFF passes through unchanged.
  const UInt64 kbs = Speed == 0xFFFF ? 0xFFFF : static_cast<UInt64>(Speed) * 176400 / 1000;
  CcPut(c, 2, kbs, 2);
  // The same value goes into both two-byte fields, bytes 2..3 and 4..5.
  CcPut(c, 4, kbs, 2);
  return c;
}

TCdb CdbSonySpeed() { return CcMake({0x15, 0x10, 0, 0, 8, 0}); }

std::array<Byte, 8> SonySpeedData(Integer Speed) {
  // Any speed above 4 counts as 8, then it is halved: 1 gives 0, 2 and 3 give 1, 4 gives 2, and 6
  // gives 4.
  const Integer code = (Speed > 4 ? 8 : Speed) / 2;
  return {0, 0, 0, 0, 0x31, 0x02, static_cast<Byte>(code), 0};
}

std::optional<TCdb> CdbRead(TRdMethod Method, Byte Lun, Integer Lba, Integer Sectors) {
  // Lun*32 puts the LUN in the top three bits of byte 1 (Lun 1 gives 0x20); only the
  // vendor-specific forms use it.
  const Byte l = static_cast<Byte>(Lun * 32);
  TCdb c;
  int countAt = 0, countBytes = 2;
  switch (Method) {
    case TRdMethod::C1:
      c = CcMake({0xD4, l, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      countAt = 8;
      break;
    case TRdMethod::C2:
      c = CcMake({0xD5, l, 0, 0, 0, 0, 0, 0, 0, 0});
      countAt = 7;
      break;
    case TRdMethod::C3:
      c = CcMake({0xA8, l, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      countAt = 8;
      break;
    case TRdMethod::MMC:
    case TRdMethod::MMC2:
    case TRdMethod::MMC3:
    case TRdMethod::MMC4:
      // Every MMC level shares one form, with a three-byte count at bytes 6..8; the other forms
      // use a two-byte count.
      c = CcMake({0xBE, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0});
      countAt = 6;
      countBytes = 3;
      break;
    case TRdMethod::Read10:
      c = CcMake({0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      countAt = 7;
      break;
    case TRdMethod::rmNEC:
      c = CcMake({0xD4, l, 0, 0, 0, 0, 0, 0, 0, 0});
      countAt = 7;
      break;
    case TRdMethod::rmSONY:
      c = CcMake({0xD8, l, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      countAt = 8;
      break;
    default:
      return std::nullopt;
  }
  // Each form takes its start address big-endian at bytes 2..5; only the position and width of the
  // count differ.
  CcPut(c, 2, static_cast<Cardinal>(Lba), 4);
  CcPut(c, countAt, static_cast<Cardinal>(Sectors), countBytes);
  return c;
}

TInquiryInfo DecodeInquiry(const Byte* A) {
  TInquiryInfo r;
  r.DeviceType = A[0] & 0x1F;
  // Other device types come back with empty strings and version 0.
  if (r.DeviceType != 5) return r;
  // Every space is dropped from the vendor, inner ones too, so "HP      " becomes "HP".
  for (char ch : CcField(A + 8, 8))
    if (ch != ' ') r.Vendor += ch;
  r.Product = CcField(A + 16, 16);
  // Only leading spaces are stripped from the product; trailing ones stay, and an all-space field
  // becomes empty.
  r.Product.erase(0, r.Product.find_first_not_of(' ') == std::string::npos
                         ? r.Product.size()
                         : r.Product.find_first_not_of(' '));
  // The version number is taken big-endian from answer bytes 58 and 59.
  r.Version = static_cast<Word>(CcGet(A + 58, 2));
  return r;
}

TExtCDParams DecodeCapabilities(const Byte* A) {
  const Byte* p = A + 8;
  // bit(n, b) is bit b of page byte n, where the page starts 8 bytes into the answer, past the
  // mode header.
  const auto bit = [&](int n, int b) { return ((p[n] >> b) & 1) != 0; };
  TExtCDParams e;
  e.CDR_Rd = bit(2, 0), e.CDRW_Rd = bit(2, 1), e.CDR_RW_M2 = bit(2, 2), e.DVD_ROM_Rd = bit(2, 3);
  e.DVD_R_Rd = bit(2, 4), e.DVD_RAM_Rd = bit(2, 5);
  e.CDR_W = bit(3, 0), e.CDRW_W = bit(3, 1), e.Tst_W = bit(3, 2), e.DVD_R_W = bit(3, 4),
  e.DVD_RAM_W = bit(3, 5);
  e.Audio_Play = bit(4, 0), e.Composite = bit(4, 1), e.DigPort1 = bit(4, 2), e.DigPort2 = bit(4, 3);
  e.M2F1 = bit(4, 4), e.M2F2 = bit(4, 5), e.MultSess = bit(4, 6), e.BufUnd = bit(4, 7);
  e.CD_DA_Cmd = bit(5, 0), e.CD_DA_Stream = bit(5, 1), e.R_W = bit(5, 2), e.R_W_Crct = bit(5, 3);
  e.C2 = bit(5, 4), e.ISRC = bit(5, 5), e.UPC = bit(5, 6), e.Bar_Rd = bit(5, 7);
  e.Lock = bit(6, 0), e.Lock_Stat = bit(6, 1), e.Prevent = bit(6, 2), e.Eject = bit(6, 3);
  // The loading mechanism is the top three bits of page byte 6.
  e.LoadMech = static_cast<Byte>(p[6] >> 5);
  e.SepVol = bit(7, 0), e.SepChnMute = bit(7, 1), e.ChngrDskPresent = bit(7, 2), e.SW_SlotSel = bit(7, 3);
  e.SideChg = bit(7, 4), e.R_W_LeadIn = bit(7, 5);
  // Turns kB/s into a whole speed factor by truncation: 7056 gives 40, but 1411 gives 7, not 8.
  e.MaxRDSpd = static_cast<Integer>(CcGet(p + 8, 2) * 1000 / 176400);
  e.NumVolLvl = static_cast<Word>(CcGet(p + 10, 2));
  e.BuffSz = static_cast<Word>(CcGet(p + 12, 2));
  e.CurrRdSpd = static_cast<Integer>(CcGet(p + 14, 2) * 1000 / 176400);
  return e;
}

// The two lists are checked in order. A match gives DETECTED_MMC with MMC2 or MMC3, 0x3A0 gives
// MMC4, and any other version falls back to GENERIC_MMC with MMC.
void DriveTypeForVersion(Word Version, TDrvType& Type, TRdMethod& Method) {
  static const Word kMmc2[] = {0x240, 0x255, 0x25B, 0x25C, 0x260, 0x267,
                               0x269, 0x275, 0x276, 0x277, 0x320, 0x322};
  static const Word kMmc3[] = {0x2A0, 0x2B5, 0x2B6, 0x2B8, 0x300, 0x301};
  Type = TDrvType::DETECTED_MMC;
  for (Word v : kMmc2)
    if (v == Version) return void(Method = TRdMethod::MMC2);
  for (Word v : kMmc3)
    if (v == Version) return void(Method = TRdMethod::MMC3);
  if (Version == 0x3A0) return void(Method = TRdMethod::MMC4);
  Type = TDrvType::GENERIC_MMC;
  Method = TRdMethod::MMC;
}

std::optional<TDrvType> DriveTypeForVendor(const std::string& Vendor) {
  static const std::pair<const char*, TDrvType> kVendors[] = {
      {"DEC", TDrvType::DEC},         {"IBM", TDrvType::IBM},
      {"TOSHIBA", TDrvType::TOSHIBA}, {"GRUNDIG", TDrvType::GRUNDIGCDR100IPW},
      {"HP", TDrvType::HP},           {"IMS", TDrvType::IMS},
      {"KODAK", TDrvType::KODAK},     {"MITSUMI", TDrvType::MITSUMICDR},
      {"PHILIPS", TDrvType::PHILIPS}, {"PLASMON", TDrvType::PLASMON},
      {"RICOH", TDrvType::RICOH},     {"NEC", TDrvType::NEC},
      {"NRC", TDrvType::NRC},         {"PLEXTOR", TDrvType::PLEXTOR},
      {"SONY", TDrvType::SONY},       {"YAMAHA", TDrvType::YAMAHA}};
  // Needs an exact match on the upper-cased vendor: "Sony" gives SONY, but "SONYX" gives nothing.
  const String up = UpperCase(Vendor);
  for (const auto& [name, type] : kVendors)
    if (up == name) return type;
  return std::nullopt;
}

// Each case sets only the fields it names and leaves the rest as they were; DETECTED_MMC and
// unlisted types change nothing.
void ApplyTypeDefaults(TDrvTbl& T) {
  const auto philipsLike = [&] {
    T.RdMethod = TRdMethod::Read10, T.SetSpd = TSetSpd::SpdPHILIPS, T.Endian = TEndian::Big;
    T.EnblMode = TEnblMode::EnStd;
  };
  const auto decLike = [&] {
    T.RdMethod = TRdMethod::Read10, T.SetSpd = TSetSpd::SpdNone, T.EnblMode = TEnblMode::EnStd,
    T.Density = 130;
  };
  switch (T.DrvType) {
    case TDrvType::GENERIC_MMC:
      T.RdMethod = TRdMethod::MMC, T.SetSpd = TSetSpd::SpdMMC, T.ATAPI = true;
      break;
    case TDrvType::DEC:
    case TDrvType::IBM:
    case TDrvType::TOSHIBA:
      decLike();
      break;
    case TDrvType::GRUNDIGCDR100IPW:
    case TDrvType::HP:
    case TDrvType::IMS:
    case TDrvType::KODAK:
    case TDrvType::MITSUMICDR:
    case TDrvType::PHILIPS:
    case TDrvType::PLASMON:
    case TDrvType::RICOH:
      philipsLike();
      break;
    case TDrvType::NEC:
      T.RdMethod = TRdMethod::rmNEC, T.SetSpd = TSetSpd::SpdNEC;
      break;
    case TDrvType::NRC:
      T.SetSpd = TSetSpd::SpdNone;
      break;
    case TDrvType::PLEXTOR:
    case TDrvType::SONY:
      T.RdMethod = TRdMethod::rmSONY, T.SetSpd = TSetSpd::SpdSONY;
      break;
    case TDrvType::TOSHIBANEW:
      // The same as decLike, except that the speed method is SpdTOSHIBA.
      T.RdMethod = TRdMethod::Read10, T.SetSpd = TSetSpd::SpdTOSHIBA, T.EnblMode = TEnblMode::EnStd,
      T.Density = 130;
      break;
    case TDrvType::YAMAHA:
      T.SetSpd = TSetSpd::SpdYAMAHA, T.EnblMode = TEnblMode::EnStd;
      break;
    default:
      break;
  }
}

TTocResult DecodeToc(const Byte* Toc, std::vector<TTrackEntry>& Tracks) {
  TTocResult r;
  // The length field counts the bytes after itself: 26 gives (26-2)/8 = 3 descriptors, two tracks
  // plus the lead-out.
  const Integer len = static_cast<Integer>(CcGet(Toc, 2));
  // A drive answering more than the buffer holds gives only the descriptors that fit.
  r.Count = std::clamp<Integer>((len - 2) / 8, 0, (kTocBytes - 4) / 8);
  Tracks.assign(static_cast<std::size_t>(r.Count), TTrackEntry{});
  // Descriptor i starts at byte 4+8i, with its address in its bytes 4..7.
  const auto lba = [&](Integer i) { return static_cast<Integer>(CcGet(Toc + 4 + 8 * i + 4, 4)); };
  // The last descriptor, the lead-out, only supplies the end of the one before it, so it gets no
  // line.
  for (Integer i = 0; i + 1 < r.Count; ++i) {
    TTrackEntry& t = Tracks[static_cast<std::size_t>(i)];
    // TrkNum counts from 0; the list text shows i+1.
    t.TrkNum = static_cast<Byte>(i);
    t.StrtSctr = lba(i);
    // 32-bit wrap as the drive's unsigned address gives it, never a signed overflow.
    t.EndSctr = static_cast<Integer>(static_cast<std::uint32_t>(lba(i + 1)) - 1u);
    // A clear value-4 bit in the descriptor's byte 1 marks an audio track.
    t.IsAudio = (Toc[4 + 8 * i + 1] & 4) == 0;
    // At 75 sectors per second, a start of 0 and a next start of 22500 give EndSctr 22499 and
    // 299.986 seconds, so s is 299 and c is 98, which shows as "04:59.98".
    t.Duration = (static_cast<double>(t.EndSctr) - t.StrtSctr) / 75;
    const long double d = t.Duration;
    Int64 s = static_cast<Int64>(std::trunc(d));
    // Only whole seconds are added, so each track's fraction is lost from the total.
    if (t.IsAudio)  // a 32-bit total, wrapping on absurd addresses rather than overflowing
      r.TotalSecs = static_cast<Integer>(static_cast<std::uint32_t>(r.TotalSecs) + static_cast<std::uint32_t>(s));
    const Int64 c = static_cast<Int64>(std::trunc((d - std::trunc(d)) * 100.0L));
    t.Hr = static_cast<SmallInt>(s / 3600);
    s -= t.Hr * 3600LL;
    t.Min = static_cast<SmallInt>(s / 60);
    t.Sec = static_cast<SmallInt>(s % 60);
    t.Selected = false;
    // Hours appear only when above zero; otherwise three spaces keep the columns aligned.
    r.Lines.push_back("TRACK" + CcTwo(i + 1) + "     " + (t.Hr > 0 ? CcTwo(t.Hr) + ":" : String("   ")) +
                      CcTwo(t.Min) + ":" + CcTwo(t.Sec) + "." + CcTwo(static_cast<Integer>(c)).substr(0, 2) +
                      (t.IsAudio ? "     Audio" : "     Data"));
  }
  return r;
}

// Seconds are not padded: 125 gives "2:5".
String TotalTimeText(Integer TotalSecs) { return IntToStr(TotalSecs / 60) + ":" + IntToStr(TotalSecs % 60); }

void FixAudioOrder(Byte* D, std::size_t Bytes, bool BigEndian, bool SwapLR) {
  // First swaps the two bytes of each 16-bit sample, then swaps the two halves of each 4-byte
  // frame; any trailing partial frame is left as it is.
  if (BigEndian)
    for (std::size_t i = 0; i + 1 < Bytes; i += 2) std::swap(D[i], D[i + 1]);
  if (SwapLR)
    for (std::size_t i = 0; i + 3 < Bytes; i += 4) {
      std::swap(D[i], D[i + 2]);
      std::swap(D[i + 1], D[i + 3]);
    }
}
