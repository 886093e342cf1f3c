// Detection, type defaults, the capabilities page and the registry schema of the drive table.
#include "CdDriveTable.h"

#include <type_traits>
#include <vector>

#include "Registry.h"
#include "SysUtils.h"

// The root of the drive table under HKEY_CURRENT_USER; it holds the ActCD value and one subkey per
// drive.
const char* const kCdRomDataKey = "\\Software\\Veltrix\\Kelvaro2\\1.0.7\\CDRomData";

// Index 2 gives the root followed by "\CDRom2".
String CdRomSubKey(Integer Index) { return String(kCdRomDataKey) + "\\CDRom" + IntToStr(Index); }

// Numbers are stored as decimal text, flags as booleans and drive-table enums as integers; the
// names must match ReadDriveEntry. Identity strings are written only when WithIdentity is set.
void WriteDriveEntry(TRegistry& R, const TCDRomParams& P, bool WithIdentity) {
  if (WithIdentity) {
    R.WriteString("IDStr", P.CDRomIDStr);
    R.WriteString("IDExtStr", P.CDRomIDExtStr);
  }
  const auto s = [&](const char* Name, Int64 V) { R.WriteString(Name, IntToStr(V)); };
  s("OfStrt", P.OffsStrt);
  s("OfEnd", P.OffsEnd);
  s("Speed", P.Spd);
  s("SUT", P.SpinUpTime);
  R.WriteBool("Jttr", P.JitCor);
  R.WriteBool("SC", P.SwapLRChan);
  s("OS", P.OvrlpSect);
  s("RS", P.ReadSect);
  s("CS", P.CompSect);
  R.WriteBool("MRE", P.MultiRdEn);
  s("MRC", P.MultiRdCnt);
  R.WriteBool("MRF", P.MultiRdFirst);
  s("AID", P.AdptID);
  s("TID", P.TrgtID);
  s("LID", P.LunID);
  s("Try", P.ASPIRetries);
  s("TO", P.ASPITO);
  R.WriteInteger("DT", static_cast<Integer>(P.DrvTbl.DrvType));
  R.WriteInteger("RM", static_cast<Integer>(P.DrvTbl.RdMethod));
  R.WriteInteger("SS", static_cast<Integer>(P.DrvTbl.SetSpd));
  R.WriteInteger("End", static_cast<Integer>(P.DrvTbl.Endian));
  R.WriteInteger("EM", static_cast<Integer>(P.DrvTbl.EnblMode));
  s("Dens", P.DrvTbl.Density);
  R.WriteBool("ATAPI", P.DrvTbl.ATAPI);
  R.WriteBool("Post", P.ASPIPost);
}

void ReadDriveEntry(TRegistry& R, TCDRomParams& P) {
  // A value missing, of another kind or not a decimal number counts as absent: the field keeps
  // the value it holds (a new drive's), and the next store of the entry writes a good one.
  const auto s = [&](const char* Name, auto& Field) {
    using T = std::remove_reference_t<decltype(Field)>;
    // Reads the field's decimal text, with the current value as the default, and casts the result
    // to the field's own type.
    Field = static_cast<T>(RegReadIntTextDef(R, Name, static_cast<Integer>(Field)));
  };
  const auto b = [&](const char* Name, bool& Field) { Field = RegReadBoolDef(R, Name, Field); };
  const auto i = [&](const char* Name, Integer Default) {
    Integer v = Default;
    return RegTryReadInteger(R, Name, v) ? v : Default;
  };
  P.CDRomIDStr = RegReadStringDef(R, "IDStr", P.CDRomIDStr);
  P.CDRomIDExtStr = RegReadStringDef(R, "IDExtStr", P.CDRomIDExtStr);
  s("OfStrt", P.OffsStrt);
  s("OfEnd", P.OffsEnd);
  s("Speed", P.Spd);
  s("SUT", P.SpinUpTime);
  b("Jttr", P.JitCor);
  b("SC", P.SwapLRChan);
  s("OS", P.OvrlpSect);
  s("RS", P.ReadSect);
  s("CS", P.CompSect);
  b("MRE", P.MultiRdEn);
  s("MRC", P.MultiRdCnt);
  b("MRF", P.MultiRdFirst);
  s("AID", P.AdptID);
  s("TID", P.TrgtID);
  s("LID", P.LunID);
  s("Try", P.ASPIRetries);
  s("TO", P.ASPITO);
  // -1 stands for absent; an index outside an enum's range also leaves the current value.
  const Integer dt = i("DT", -1), rm = i("RM", -1), ss = i("SS", -1);
  if (dt >= 0 && dt < kListedDrvTypes) P.DrvTbl.DrvType = static_cast<TDrvType>(dt);
  if (rm >= 0 && rm < kRdMethods) P.DrvTbl.RdMethod = static_cast<TRdMethod>(rm);
  if (ss >= 0 && ss < kSetSpds) P.DrvTbl.SetSpd = static_cast<TSetSpd>(ss);
  // Any nonzero End means Little and zero means Big; EM is stored the same way, with nonzero
  // meaning EnStd.
  const Integer endian = i("End", P.DrvTbl.Endian == TEndian::Little ? 1 : 0);
  P.DrvTbl.Endian = endian != 0 ? TEndian::Little : TEndian::Big;
  const Integer enable = i("EM", P.DrvTbl.EnblMode == TEnblMode::EnStd ? 1 : 0);
  P.DrvTbl.EnblMode = enable != 0 ? TEnblMode::EnStd : TEnblMode::EnNone;
  s("Dens", P.DrvTbl.Density);
  b("ATAPI", P.DrvTbl.ATAPI);
  b("Post", P.ASPIPost);
}

String TCdDriveTable::DriveLine(Integer Index) const {
  // Index is not checked here, so callers must pass one inside the table.
  const TCDRomParams& p = U.CDRomTbl[static_cast<std::size_t>(Index)];
  return p.CDRomIDStr + " " + p.CDRomIDExtStr;
}

bool TCdDriveTable::DetectDrives() {
  const DWORD info = D.Transport().SupportInfo();
  // Any bit in 0xFE00 counts as failure; the low byte gives the adapter count.
  if ((info & 0xFE00) != 0) {
    D.Messages().Error("Extrnfnc GetASPI32SupportInfo Error");
    return false;
  }
  const int adapters = static_cast<int>(info & 0xFF);
  U.CDRomTbl.assign(1, TCDRomParams{});  // the placeholder: a new drive's values at address 0
  bool found = false;
  bool scanned = true;
  for (int a = 0; a < adapters && scanned; ++a) {
    for (int t = 0; t < 8 && scanned; ++t) {
      // Every adapter is probed at 8 targets by 8 LUNs each.
      for (int l = 0; l < 8; ++l) {
        String vendor, product;
        Word version = 0;
        const Byte ab = static_cast<Byte>(a), tb = static_cast<Byte>(t), lb = static_cast<Byte>(l);
        if (D.InquiryDevice(ab, tb, lb, vendor, product, version) != 5) continue;
        std::vector<Byte> page(256, 0);
        if (D.ModeSense10(0x2A, page.data(), 256, ab, tb, lb) != 1) continue;
        // This bit is the page's CD-DA command flag, the same one DecodeCapabilities stores in
        // CD_DA_Cmd.
        if ((page[13] & 1) != 0) {
          AddDrive(vendor, product, lb, tb, ab, version);
          found = true;
          continue;
        }
        if (!D.Messages().AskWarning("Detected drive:  " + vendor + " " + product + "\n\r" +
                                     "does not appear to be CD-DAE capable !!" + "\n\r" + "\n\r" +
                                     "Override and force CD-DAE compatability ????")) {
          return found;  // the whole detection ends here, nothing written
        }
        AddDrive(vendor, product, lb, tb, ab, version);
        // The vendor type replaces the one AddDrive took from the version, and only for drives
        // taken by override.
        if (auto type = DriveTypeForVendor(vendor)) U.CDRomTbl.back().DrvTbl.DrvType = *type;
        found = true;
      }
    }
  }
  // Every entry, including the lone placeholder when nothing was found, gets its type defaults and
  // a page read that sets its speed to the maximum.
  for (Integer i = 0; i < static_cast<Integer>(U.CDRomTbl.size()); ++i) {
    ApplyDriveTypeDefaults(i);
    ReadCapabilitiesPage(i, true);
  }
  // The table is written even when no drive was found; a write failure returns false.
  if (!WriteTable()) return false;
  return found;
}

bool TCdDriveTable::WriteTable() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // The root key is created first; then subkeys CDRom0 and up are written in order, and the first
  // failure stops the loop with the earlier ones already stored.
  if (!reg.OpenKey(kCdRomDataKey, true)) {
    D.Messages().Error("Reg Write Fail");
    return false;
  }
  reg.CloseKey();
  for (Integer i = 0; i < static_cast<Integer>(U.CDRomTbl.size()); ++i) {
    if (!reg.OpenKey(CdRomSubKey(i), true)) {
      D.Messages().Error("Reg Write Fail 2");
      return false;
    }
    WriteDriveEntry(reg, U.CDRomTbl[static_cast<std::size_t>(i)], true);
    reg.CloseKey();
  }
  return true;
}

void TCdDriveTable::AddDrive(const String& Vendor, const String& Product, Byte Lun, Byte Trgt, Byte Adpt,
                             Word Version) {
  TDrvType type;
  TRdMethod method;
  DriveTypeForVersion(Version, type, method);
  // The first drive found takes over the placeholder entry when its CDRomIDStr is "UNKNOWN".
  const bool placeholder = U.CDRomTbl.size() == 1 && U.CDRomTbl[0].CDRomIDStr == "UNKNOWN";
  if (!placeholder) U.CDRomTbl.emplace_back();
  TCDRomParams& p = U.CDRomTbl.back();
  p.CDRomIDStr = Vendor;
  p.CDRomIDExtStr = Product;
  p.AdptID = Adpt;
  p.TrgtID = Trgt;
  p.LunID = Lun;
  p.DrvTbl.DrvType = type;
  p.DrvTbl.RdMethod = method;
  // SpdMMC is only a starting value; ApplyDriveTypeDefaults may replace it later in detection.
  p.DrvTbl.SetSpd = TSetSpd::SpdMMC;
  if (OnDriveLine) OnDriveLine(DriveLine(static_cast<Integer>(U.CDRomTbl.size()) - 1));
  U.TocBuff.fill(0);
}

void TCdDriveTable::ApplyDriveTypeDefaults(Integer Index) {
  if (Index < 0 || Index >= static_cast<Integer>(U.CDRomTbl.size())) return;
  ApplyTypeDefaults(U.CDRomTbl[static_cast<std::size_t>(Index)].DrvTbl);
}

Integer TCdDriveTable::ReadCapabilitiesPage(Integer Index, bool SetSpeed) {
  // Returns 4 for an index outside the table or a failed read, and 1 on success.
  if (Index < 0 || Index >= static_cast<Integer>(U.CDRomTbl.size())) return 4;
  TCDRomParams& p = U.CDRomTbl[static_cast<std::size_t>(Index)];
  std::vector<Byte> page(255, 0);
  if (D.ModeSense10(0x2A, page.data(), 255, p.AdptID, p.TrgtID, p.LunID) != 1) {
    D.Messages().Error("page 0x2A read error");
    return 4;
  }
  p.ExtCDParams = DecodeCapabilities(page.data());
  // Detection sets the speed to the drive's maximum; a load passes false and keeps the stored
  // speed.
  if (SetSpeed) p.Spd = p.ExtCDParams.MaxRDSpd;
  const TRdMethod m = p.DrvTbl.RdMethod;
  // The ATAPI flag is checked again only for MMC2..MMC4, and only interface 2 sets it.
  if (m == TRdMethod::MMC2 || m == TRdMethod::MMC3 || m == TRdMethod::MMC4)
    p.DrvTbl.ATAPI = D.GetPhysicalInterface(p.AdptID, p.TrgtID, p.LunID) == 2;
  return 1;
}

Integer TCdDriveTable::LoadDriveTable() {
  // The active drive and play state are reset before either path runs.
  U.ActiveCD = 0;
  U.CDPlayActive = false;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  std::vector<String> keys;
  if (reg.OpenKey(kCdRomDataKey, false)) {
    reg.GetKeyNames(keys);
    // With no subkeys the key is closed, and the code below runs detection.
    if (keys.empty()) reg.CloseKey();  // a table without drives (only "ActCD", say) counts as none
  }
  if (keys.empty()) {
    if (!DetectDrives()) {
      D.Messages().Error(
          "No CDRom drives or none supporting CD-Digital Audio Extraction were found !!!\n\r\n\rRipping NOT "
          "supported !!");
      return 0;
    }
  } else {
    D.Transport().SupportInfo();
    U.ActiveCD = RegReadIntTextDef(reg, "ActCD", 0);  // not a number: as when missing
    reg.CloseKey();
    // Subkeys are read as CDRom0 to CDRom(n-1), so only the number of names returned matters, not
    // the names themselves.
    U.CDRomTbl.assign(keys.size(), TCDRomParams{});
    for (Integer i = 0; i < static_cast<Integer>(keys.size()); ++i) {
      if (!reg.OpenKey(CdRomSubKey(i), false)) {
        D.Messages().Error("Reg Read Fail");
        // On a missing subkey the table is cut to the entries already read, and the load reports
        // failure.
        U.CDRomTbl.resize(static_cast<std::size_t>(i));
        return 0;
      }
      ReadDriveEntry(reg, U.CDRomTbl[static_cast<std::size_t>(i)]);
      reg.CloseKey();
      if (OnDriveLine) OnDriveLine(DriveLine(i));
    }
  }
  // A stored or chosen index outside the table falls back to the first drive.
  if (U.ActiveCD < 0 || U.ActiveCD >= static_cast<Integer>(U.CDRomTbl.size())) U.ActiveCD = 0;
  // Refreshes only the active drive's capabilities and keeps its stored speed; the result is not
  // checked.
  ReadCapabilitiesPage(U.ActiveCD, false);
  U.TrayOpen = false;
  // 3 means the table is ready; 0 is the failure return above.
  return 3;
}

void TCdDriveTable::SaveActiveCD() {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey(kCdRomDataKey, true)) return;
  // Stored as decimal text, which LoadDriveTable reads back with RegReadIntTextDef.
  reg.WriteString("ActCD", IntToStr(U.ActiveCD));
}

bool TCdDriveTable::SaveEntry(Integer Index) {
  if (Index < 0 || Index >= static_cast<Integer>(U.CDRomTbl.size())) return false;
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  // The subkey is not created here, so only entries already stored can be saved; identity strings
  // are left as stored.
  if (!reg.OpenKey(CdRomSubKey(Index), false)) return false;
  WriteDriveEntry(reg, U.CDRomTbl[static_cast<std::size_t>(Index)], false);
  return true;
}
