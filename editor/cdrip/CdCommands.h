// The SCSI/MMC command bytes the ripper sends and the decoding of their answers: pure
// functions, no transport.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "CdTypes.h"

// Data direction of a request (the flag bits of the request block).
constexpr Byte kDirNone = 0x00;
constexpr Byte kDirIn = 0x08;
constexpr Byte kDirOut = 0x10;

struct TCdb {
  std::array<Byte, 16> B{};
  int Len = 0;
};

TCdb CdbInquiry();
TCdb CdbTestUnitReady();
TCdb CdbStartStop(bool Eject);
TCdb CdbMechanismStatus();
TCdb CdbPreventAllow(bool Prevent);
TCdb CdbModeSelect10(bool PageFormat, int DataLen);
TCdb CdbModeSelect6(bool PageFormat, int DataLen);
TCdb CdbModeSense10(Byte Page, Word Len);
TCdb CdbGetConfiguration();
TCdb CdbReadSubChannel(Byte Format, Byte Track, Word Len);
TCdb CdbReadToc();
TCdb CdbPlayAudio12(Integer StartLba, Integer Sectors);
TCdb CdbStopPlay();
TCdb CdbSetCdSpeed(Integer Speed);  // SpdMMC; 0xFFFF is the maximum
TCdb CdbSonySpeed();                // MODE SELECT(6) of the Sony speed page
std::array<Byte, 8> SonySpeedData(Integer Speed);
// The read command of a method; nothing for a method outside the ten.
std::optional<TCdb> CdbRead(TRdMethod Method, Byte Lun, Integer Lba, Integer Sectors);

// INQUIRY: the device type (byte 0 AND 0x1F); vendor, product and version for type 5 only.
struct TInquiryInfo {
  Byte DeviceType = 0;
  std::string Vendor, Product;
  Word Version = 0;
};
TInquiryInfo DecodeInquiry(const Byte* Answer);

// The capabilities page from a MODE SENSE(10) answer (page at byte 8).
TExtCDParams DecodeCapabilities(const Byte* Answer);

// The drive type and read method a version descriptor stands for.
void DriveTypeForVersion(Word Version, TDrvType& Type, TRdMethod& Method);
// The drive type a vendor forces when its drive is taken despite lacking CD-DA commands.
std::optional<TDrvType> DriveTypeForVendor(const std::string& Vendor);
// Sets the DrvTbl fields a drive type implies (memory only).
void ApplyTypeDefaults(TDrvTbl& Tbl);

// The table of contents: fills Tracks (count entries, the last one the lead-out, unfilled)
// and returns the list lines of the first count - 1, with the audio tracks' whole seconds.
struct TTocResult {
  Integer Count = 0;
  std::vector<String> Lines;
  Integer TotalSecs = 0;
};
TTocResult DecodeToc(const Byte* Toc, std::vector<TTrackEntry>& Tracks);
String TotalTimeText(Integer TotalSecs);

// Byte order and channel fixes over whole 4-byte frames.
void FixAudioOrder(Byte* Data, std::size_t Bytes, bool BigEndian, bool SwapLR);
