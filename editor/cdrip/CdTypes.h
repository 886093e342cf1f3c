// The ripper's records: drive parameters and their enumerations, the capabilities page, the
// track table and the rip state. Plain data, shared by the dialog, its worker and the engine.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SysTypes.h"

enum class TEndian : Byte { Big = 0, Little = 1 };
enum class TEnblMode : Byte { EnNone = 0, EnStd = 1 };
enum class TRdMethod : Byte { C1, C2, C3, MMC, MMC2, MMC3, MMC4, Read10, rmNEC, rmSONY };
enum class TSetSpd : Byte { SpdNone, SpdMMC, SpdNEC, SpdPHILIPS, SpdSONY, SpdTOSHIBA, SpdYAMAHA };
enum class TDrvType : Byte {
  DETECTED_MMC,
  GENERIC_MMC,
  DEC,
  GRUNDIGCDR100IPW,
  HP,
  IBM,
  IMS,
  IMSCDD5,
  KODAK,
  MITSUMICDR,
  NEC,
  NRC,
  PHILIPS,
  PLASMON,
  PLEXTOR,
  RICOH,
  SONY,
  TOSHIBA,
  TOSHIBANEW,
  YAMAHA,
  USER_DEF,
  UNKNOWN
};
constexpr int kListedDrvTypes = 21;  // UNKNOWN is never listed
constexpr int kRdMethods = 10;
constexpr int kSetSpds = 7;

struct TDrvTbl {
  TDrvType DrvType = TDrvType::GENERIC_MMC;
  TRdMethod RdMethod = TRdMethod::MMC;
  TSetSpd SetSpd = TSetSpd::SpdMMC;
  TEndian Endian = TEndian::Little;
  TEnblMode EnblMode = TEnblMode::EnNone;
  Integer Density = 0;
  bool ATAPI = true;
};

// Page 0x2A as decoded (page byte n is byte 8 + n of the MODE SENSE(10) answer).
struct TExtCDParams {
  bool CDR_Rd = false, CDRW_Rd = false, CDR_RW_M2 = false, DVD_ROM_Rd = false, DVD_R_Rd = false,
       DVD_RAM_Rd = false;
  bool CDR_W = false, CDRW_W = false, Tst_W = false, DVD_R_W = false, DVD_RAM_W = false;
  bool Audio_Play = false, Composite = false, DigPort1 = false, DigPort2 = false, M2F1 = false, M2F2 = false,
       MultSess = false, BufUnd = false;
  bool CD_DA_Cmd = false, CD_DA_Stream = false, R_W = false, R_W_Crct = false, C2 = false, ISRC = false,
       UPC = false, Bar_Rd = false;
  bool Lock = false, Lock_Stat = false, Prevent = false, Eject = false;
  Byte LoadMech = 0;
  bool SepVol = false, SepChnMute = false, ChngrDskPresent = false, SW_SlotSel = false, SideChg = false,
       R_W_LeadIn = false;
  Integer MaxRDSpd = 0;
  Word NumVolLvl = 0;
  Word BuffSz = 0;
  Integer CurrRdSpd = 0;
};

// One drive; the initialisers are a newly detected drive's values.
struct TCDRomParams {
  std::string CDRomIDStr = "UNKNOWN";
  std::string CDRomIDExtStr = "  ";
  Integer OffsStrt = 0;
  Integer OffsEnd = 0;
  Integer Spd = 32;
  Integer SpinUpTime = 0;
  bool JitCor = true;
  bool SwapLRChan = false;
  Integer OvrlpSect = 7;
  Integer ReadSect = 26;
  Integer CompSect = 1;
  bool MultiRdEn = false;
  Integer MultiRdCnt = 0;
  bool MultiRdFirst = false;
  Byte AdptID = 0;
  Byte TrgtID = 0;
  Byte LunID = 0;
  Integer ASPIRetries = 0;
  Integer ASPITO = 3000;
  TDrvTbl DrvTbl;
  bool ASPIPost = false;
  TExtCDParams ExtCDParams;
};

struct TTrackEntry {
  Byte TrkNum = 0;
  Integer StrtSctr = 0;
  Integer EndSctr = 0;  // inclusive
  bool IsAudio = false;
  double Duration = 0;  // seconds
  SmallInt Hr = 0, Min = 0, Sec = 0;
  bool Selected = false;
};

using TByteBuff = std::vector<Byte>;

constexpr Integer kCdSector = 2352;
constexpr int kTocBytes = 804;

// The rip state: unit variables shared by the dialog and the worker, one rip at a time.
struct TRipState {
  TByteBuff RdBuff1, RdBuff2, CmpBuff, WrtBuff;
  Integer RipStart = 0, RipEnd = 0, CurLBA = 0, SctrsLeft = 0;
  Int64 BytesLeft = 0;
  Integer BlockBytes = 0;
  Integer BitErrCnt = 0;
  bool FirstBlock = true;
  bool RipBusy = false;
  Integer RipPercent = 0;
};

// Everything the ripper's units keep between calls.
struct TCdUnitState {
  std::vector<TCDRomParams> CDRomTbl;
  Integer ActiveCD = 0;
  Byte LastTargStat = 0;
  Byte LastSenseKey = 0;
  std::vector<TTrackEntry> TrackTbl;
  std::array<Byte, kTocBytes> TocBuff{};
  bool CDPlayActive = false;
  bool TrayOpen = false;
  TRipState Rip;

  // The active drive; a table of no entries answers a placeholder so nothing reads past it.
  TCDRomParams& Active() {
    if (CDRomTbl.empty()) CDRomTbl.emplace_back();
    if (ActiveCD < 0 || ActiveCD >= static_cast<Integer>(CDRomTbl.size())) ActiveCD = 0;
    return CDRomTbl[static_cast<std::size_t>(ActiveCD)];
  }
};
