// The command bytes as the drives receive them, and the decoding of their answers.
#include <gtest/gtest.h>

#include "CdCommands.h"
#include "CdDrive.h"
#include "FakeCdTransport.h"

namespace {

using Bytes = std::vector<Byte>;

// Takes only the first Len bytes of the fixed array, so each case compares the command at its own
// length.
Bytes Of(const TCdb& C) { return Bytes(C.B.begin(), C.B.begin() + C.Len); }

TEST(CdCommands, FixedCommands) {
  struct Case {
    const char* Name;
    TCdb Cdb;
    Bytes Want;
  };
  const std::vector<Case> cases = {
      {"INQUIRY", CdbInquiry(), {0x12, 0, 0, 0, 0x64, 0}},
      {"TEST UNIT READY", CdbTestUnitReady(), {0, 0, 0, 0, 0, 0}},
      {"eject", CdbStartStop(true), {0x1B, 0, 0, 0, 2, 0}},
      {"load", CdbStartStop(false), {0x1B, 0, 0, 0, 3, 0}},
      {"MECHANISM STATUS", CdbMechanismStatus(), {0xBD, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"prevent", CdbPreventAllow(true), {0x1E, 0, 0, 0, 1, 0}},
      {"allow", CdbPreventAllow(false), {0x1E, 0, 0, 0, 0, 0}},
      {"MODE SELECT(10)", CdbModeSelect10(true, 20), {0x55, 0x10, 0, 0, 0, 0, 0, 0, 20, 0}},
      {"MODE SELECT(6)", CdbModeSelect6(false, 12), {0x15, 0, 0, 0, 12, 0}},
      {"MODE SENSE(10)", CdbModeSense10(0xEA, 0x1FF), {0x5A, 0, 0x2A, 0, 0, 0, 0, 1, 0xFF, 0}},
      {"GET CONFIGURATION", CdbGetConfiguration(), {0x46, 2, 0, 1, 0, 0, 0, 0, 0xFF, 0}},
      {"READ SUB-CHANNEL 1", CdbReadSubChannel(1, 0, 48), {0x42, 0, 0x40, 1, 0, 0, 0, 0, 48, 0}},
      {"READ SUB-CHANNEL 2", CdbReadSubChannel(2, 3, 300), {0x42, 0, 0, 2, 0, 0, 3, 1, 44, 0}},
      {"READ TOC", CdbReadToc(), {0x43, 0, 0, 0, 0, 0, 0, 3, 0x24, 0}},
      {"PLAY AUDIO(12)",
       CdbPlayAudio12(0x010203, 0x0A0B0C),
       {0xA5, 0, 0, 1, 2, 3, 0, 0x0A, 0x0B, 0x0C, 0, 0}},
      {"STOP PLAY/SCAN", CdbStopPlay(), {0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"SET CD SPEED 2", CdbSetCdSpeed(2), {0xBB, 0, 0x01, 0x60, 0x01, 0x60, 0, 0, 0, 0, 0, 0}},
      {"SET CD SPEED max", CdbSetCdSpeed(0xFFFF), {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
      {"Sony speed", CdbSonySpeed(), {0x15, 0x10, 0, 0, 8, 0}},
  };
  // Worked values: SET CD SPEED 2 sends 0x0160 (352) twice, 0xFFFF sends all ones; READ
  // SUB-CHANNEL with 300 splits it into 1, 44; MODE SENSE(10) keeps only the low six bits of 0xEA,
  // giving 0x2A.
  for (const auto& c : cases) EXPECT_EQ(Of(c.Cdb), c.Want) << c.Name;
  // Sony speed codes go into byte 6 of the 8-byte data: 2 and 3 share code 1, and 5 and anything
  // higher all give 4.
  const std::pair<Integer, Byte> sony[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 4}, {0xFFFF, 4}};
  for (const auto& [speed, code] : sony)
    EXPECT_EQ(SonySpeedData(speed), (std::array<Byte, 8>{0, 0, 0, 0, 0x31, 2, code, 0})) << speed;
}

TEST(CdCommands, ReadCommandOfEachMethod) {
  // LUN 1 shifted into the top three bits; the vendor methods carry it in byte 1, while MMC puts 4
  // there and READ(10) puts 0.
  const Byte l = 0x20;  // LUN 1 in bits 5 to 7
  const std::vector<std::pair<TRdMethod, Bytes>> cases = {
      {TRdMethod::C1, {0xD4, l, 1, 2, 3, 4, 0, 0, 0x0A, 0x0B, 0, 0}},
      {TRdMethod::C2, {0xD5, l, 1, 2, 3, 4, 0, 0x0A, 0x0B, 0}},
      {TRdMethod::C3, {0xA8, l, 1, 2, 3, 4, 0, 0, 0x0A, 0x0B, 0, 0}},
      {TRdMethod::MMC, {0xBE, 4, 1, 2, 3, 4, 0, 0x0A, 0x0B, 0x10, 0, 0}},
      {TRdMethod::MMC4, {0xBE, 4, 1, 2, 3, 4, 0, 0x0A, 0x0B, 0x10, 0, 0}},
      {TRdMethod::Read10, {0x28, 0, 1, 2, 3, 4, 0, 0x0A, 0x0B, 0}},
      {TRdMethod::rmNEC, {0xD4, l, 1, 2, 3, 4, 0, 0x0A, 0x0B, 0}},
      {TRdMethod::rmSONY, {0xD8, l, 1, 2, 3, 4, 0, 0, 0x0A, 0x0B, 0, 0}},
  };
  // The address 0x01020304 always lands in bytes 2 to 5; the length 0x0A0B sits at bytes 8 and 9
  // in the 12-byte forms and at 7 and 8 in the 10-byte ones.
  for (const auto& [m, want] : cases) EXPECT_EQ(Of(*CdbRead(m, 1, 0x01020304, 0x0A0B)), want) << int(m);
  // A method value outside the listed ones builds no command.
  EXPECT_FALSE(CdbRead(static_cast<TRdMethod>(10), 0, 0, 1));
}

TEST(CdCommands, AudioOrderFixes) {
  Bytes f = {0xB0, 0xB1, 0xB2, 0xB3};
  // With both flags each 4-byte frame is reversed; with only the second, its two 2-byte halves
  // trade places.
  FixAudioOrder(f.data(), 4, true, true);
  EXPECT_EQ(f, (Bytes{0xB3, 0xB2, 0xB1, 0xB0}));
  f = {1, 2, 3, 4};
  FixAudioOrder(f.data(), 4, false, true);
  EXPECT_EQ(f, (Bytes{3, 4, 1, 2}));
}

// Builds a READ TOC answer: data length 2 + 8n big-endian in bytes 0 and 1, first track 1, last n
// - 1, then n descriptors with the lead-out last. Byte 1 is 0x10, plus 4 for a track marked false
// (data). For one track, n = 2 and the length is 18.
Bytes TocOf(const std::vector<std::pair<Integer, bool>>& Tracks, Integer LeadOut) {
  Bytes t(kTocBytes, 0);
  const int n = static_cast<int>(Tracks.size()) + 1;
  t[0] = 0, t[1] = static_cast<Byte>(2 + 8 * n), t[2] = 1, t[3] = static_cast<Byte>(n - 1);
  for (int i = 0; i < n; ++i) {
    const Integer lba = i + 1 < n ? Tracks[static_cast<std::size_t>(i)].first : LeadOut;
    Byte* d = &t[static_cast<std::size_t>(4 + 8 * i)];
    d[1] = static_cast<Byte>(0x10 | (i + 1 < n && !Tracks[static_cast<std::size_t>(i)].second ? 4 : 0));
    d[4] = Byte(lba >> 24), d[5] = Byte(lba >> 16), d[6] = Byte(lba >> 8), d[7] = Byte(lba);
  }
  return t;
}

TEST(CdCommands, TocLinesAndTotal) {
  std::vector<TTrackEntry> tracks;
  // 3 min 25.40 s: EndSctr - StrtSctr = 15,405 sectors.
  TTocResult r = DecodeToc(TocOf({{0, true}}, 15406).data(), tracks);
  ASSERT_EQ(r.Count, 2);
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_EQ(r.Lines[0], "TRACK01        03:25.40     Audio");
  EXPECT_EQ(tracks[0].EndSctr, 15405);
  EXPECT_EQ(TotalTimeText(r.TotalSecs), "3:25");

  // Audio tracks 1 to 3 and a data track: the total counts the audio only; over an hour
  // shows the hours.
  r = DecodeToc(TocOf({{0, true}, {4500, true}, {9000, true}, {20000, false}}, 20000 + 75 * 3700).data(),
                tracks);
  ASSERT_EQ(r.Lines.size(), 4u);
  // 277,500 - 1 sectors = 3,699 s and 74 sectors, so the hundredths round down to .98.
  EXPECT_EQ(r.Lines[3], "TRACK04     01:01:39.98     Data");
  // Audio tracks: 4,499 / 75 = 59, again 59, and 10,999 / 75 = 146, all cut to whole seconds; 264
  // s shows as 4:24.
  EXPECT_EQ(r.TotalSecs, 59 + 59 + 146);
  EXPECT_EQ(TotalTimeText(r.TotalSecs), "4:24");

  // A length the buffer cannot hold gives only what fits; a length below 2 gives nothing.
  Bytes big = TocOf({{0, true}}, 100);
  big[0] = 0xFF;
  // 0xFF12 claims far more than kTocBytes; the decoder stops at what fits.
  EXPECT_EQ(DecodeToc(big.data(), tracks).Count, 100);
  // A data length of 1 is below the 2-byte minimum, so nothing is decoded.
  big[0] = 0, big[1] = 1;
  EXPECT_EQ(DecodeToc(big.data(), tracks).Count, 0);
}

TEST(CdCommands, InquiryAndCapabilities) {
  Bytes inq(101, 0);
  inq[0] = 0x05;
  const char* vendor = "AB CD   ";
  const char* product = "  DRIVE 52X     ";
  std::copy(vendor, vendor + 8, inq.begin() + 8);
  std::copy(product, product + 16, inq.begin() + 16);
  inq[58] = 0x02, inq[59] = 0x60;
  TInquiryInfo i = DecodeInquiry(inq.data());
  // Vendor spaces are all dropped, inner ones too; the product loses only its leading ones.
  EXPECT_EQ(i.Vendor, "ABCD");
  EXPECT_EQ(i.Product, "DRIVE 52X     ");
  EXPECT_EQ(i.Version, 0x0260);
  // Peripheral type 5 is a CD/DVD unit; with type 0 the vendor stays empty.
  inq[0] = 0x00;
  EXPECT_EQ(DecodeInquiry(inq.data()).Vendor, "");

  Bytes page(256, 0);
  page[8 + 2] = 0x01, page[8 + 5] = 0x11, page[8 + 6] = 0x48, page[8 + 7] = 0x20;
  // Byte 6 0x48 gives Eject and, from its top three bits, LoadMech 2.
  page[8 + 8] = 0x1B, page[8 + 9] = 0x90;    // 7,056 kB/s: 40x
  // Speeds are rounded down, so 705 kB/s comes out as 3, not 4.
  page[8 + 14] = 0x02, page[8 + 15] = 0xC1;  // 705 kB/s: 3x
  // Bytes 12 and 13 read 0x0800, the 2,048 checked below.
  page[8 + 12] = 0x08;
  const TExtCDParams e = DecodeCapabilities(page.data());
  EXPECT_TRUE(e.CDR_Rd && e.CD_DA_Cmd && e.C2 && e.Eject && e.R_W_LeadIn);
  EXPECT_FALSE(e.CDRW_Rd || e.CD_DA_Stream || e.Lock);
  EXPECT_EQ(e.LoadMech, 2);
  EXPECT_EQ(e.MaxRDSpd, 40);
  EXPECT_EQ(e.CurrRdSpd, 3);
  EXPECT_EQ(e.BuffSz, 2048);
}

TEST(CdCommands, TypeDefaults) {
  TDrvType t;
  TRdMethod m;
  // Version 0x0260 gives DETECTED_MMC and MMC2, 0x03A0 gives MMC4, and 0x0123 falls back to
  // GENERIC_MMC.
  DriveTypeForVersion(0x0260, t, m);
  EXPECT_EQ(t, TDrvType::DETECTED_MMC);
  EXPECT_EQ(m, TRdMethod::MMC2);
  DriveTypeForVersion(0x03A0, t, m);
  EXPECT_EQ(m, TRdMethod::MMC4);
  DriveTypeForVersion(0x0123, t, m);
  EXPECT_EQ(t, TDrvType::GENERIC_MMC);
  TDrvTbl tbl;
  tbl.DrvType = TDrvType::SONY;
  tbl.RdMethod = TRdMethod::C1;
  // The Sony defaults replace the C1 method set just before.
  ApplyTypeDefaults(tbl);
  EXPECT_EQ(tbl.RdMethod, TRdMethod::rmSONY);
  EXPECT_EQ(tbl.SetSpd, TSetSpd::SpdSONY);
  tbl.DrvType = TDrvType::KODAK;
  ApplyTypeDefaults(tbl);
  EXPECT_EQ(tbl.Endian, TEndian::Big);
  EXPECT_EQ(tbl.SetSpd, TSetSpd::SpdPHILIPS);
  // The lookup ignores case; an unknown vendor gives an empty result.
  EXPECT_EQ(DriveTypeForVendor("plextor"), TDrvType::PLEXTOR);
  EXPECT_FALSE(DriveTypeForVendor("OTHER"));
}

class CdDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake copies its target status and sense key into Unit on every command; one table row
    // makes index 0 valid.
    Tx.Unit = &Unit;
    Unit.CDRomTbl.resize(1);
  }
  FakeCdTransport Tx;
  TCdUnitState Unit;
  RecordedCdMessages Msg;
  // Declared after Tx, Unit and Msg, so it is built from members that already exist.
  TCdDrive Drive{Tx, Unit, Msg};
};

TEST_F(CdDriveTest, TestUnitReadyByStatus) {
  struct Case {
    Byte Status, Targ, Key;
    bool Ready;
    const char* Shown;
  };
  // Only status 4 with target status 2 shows a message, one per sense key 2, 3 or 4; key 6 and a
  // zero target status stay silent.
  const std::vector<Case> cases = {
      {1, 0, 0, true, nullptr},
      {2, 0, 0, false, nullptr},  // a time-out is not ready
      {0x82, 0, 0, false, nullptr},
      {4, 2, 2, false, "E:Drive NOT Ready or Disc NOT Inserted !!"},
      {4, 2, 3, false, "E:BAD or UNREADABLE Disc !!"},
      {4, 2, 4, false, "E:Drive Hardware Error !!"},
      {4, 2, 6, false, nullptr},
      {4, 0, 2, false, nullptr},
  };
  for (const auto& c : cases) {
    Msg.Shown.clear();
    Tx.NextStatus = c.Status, Tx.TargStat = c.Targ, Tx.SenseKey = c.Key;
    EXPECT_EQ(Drive.TestUnitReady(), c.Ready) << int(c.Status) << "/" << int(c.Key);
    EXPECT_EQ(Msg.Shown, c.Shown ? std::vector<String>{c.Shown} : std::vector<String>{});
  }
}

TEST_F(CdDriveTest, SpeedAndReadModeByDriveKind) {
  TDrvTbl& t = Unit.CDRomTbl[0].DrvTbl;
  t.SetSpd = TSetSpd::SpdSONY;
  Drive.SetCDSpeed(2);
  ASSERT_EQ(Tx.Log.size(), 1u);
  EXPECT_EQ(Tx.Log[0].Cdb, (Bytes{0x15, 0x10, 0, 0, 8, 0}));
  t.SetSpd = TSetSpd::SpdNEC;
  Drive.SetCDSpeed(2);
  EXPECT_EQ(Tx.Log.size(), 1u);  // nothing for other methods

  // A Philips page only for a rip block length; ATAPI drives take MODE SELECT(10).
  t.SetSpd = TSetSpd::SpdPHILIPS, t.EnblMode = TEnblMode::EnStd, t.Density = 0x182, t.ATAPI = true;
  // The ATAPI path sends MODE SELECT(10) with the PF bit and a 24-byte list for the rip density,
  // 16 bytes without it.
  Drive.SetRipDensity(true);
  EXPECT_EQ(Tx.Log.back().Cdb, (Bytes{0x55, 0x10, 0, 0, 0, 0, 0, 0, 24, 0}));
  EXPECT_EQ(Tx.Log.back().Len, 24u);
  Drive.SetRipDensity(false);
  EXPECT_EQ(Tx.Log.back().Cdb, (Bytes{0x55, 0, 0, 0, 0, 0, 0, 0, 16, 0}));
  t.ATAPI = false, t.SetSpd = TSetSpd::SpdTOSHIBA;
  Drive.SetRipDensity(false);
  // Without ATAPI the same page goes by MODE SELECT(6) with 12 bytes.
  EXPECT_EQ(Tx.Log.back().Cdb, (Bytes{0x15, 0, 0, 0, 12, 0}));
  t.EnblMode = TEnblMode::EnNone;
  const std::size_t n = Tx.Log.size();
  Drive.SetRipDensity(true);
  // EnNone sends no command at all.
  EXPECT_EQ(Tx.Log.size(), n);
}

TEST_F(CdDriveTest, ReadSectorsFixesOrder) {
  Tx.Disc = {0xB0, 0xB1, 0xB2, 0xB3};
  Tx.Disc.resize(kCdSector);
  Unit.CDRomTbl[0].DrvTbl.Endian = TEndian::Big;
  Unit.CDRomTbl[0].SwapLRChan = true;
  Bytes buf(kCdSector);
  // Big-endian plus channel swap reverses each frame, as FixAudioOrder with both flags does.
  ASSERT_TRUE(Drive.ReadSectors(buf.data(), 0, 1));
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), (Bytes{0xB3, 0xB2, 0xB1, 0xB0}));
  Tx.ReadFails = {true};
  EXPECT_FALSE(Drive.ReadSectors(buf.data(), 0, 1));
}

}  // namespace
