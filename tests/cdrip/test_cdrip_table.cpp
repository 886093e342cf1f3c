// The drive table: detection over the transport, the registry schema, loading.
#include <gtest/gtest.h>

#include "CdDriveTable.h"
#include "FakeCdTransport.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestEnv.h"

namespace {

using Bytes = std::vector<Byte>;

class DriveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own registry file, so entries one test writes never reach the next;
    // TearDown detaches it again.
    RegistrySetFileForTests(KvMakeTempSubdir("cdtable") + "/HKCU.reg");
    Tx.Unit = &Unit;
    Table.OnDriveLine = [&](const String& L) { Lines.push_back(L); };
    // Drives answer at the addresses in Drives: INQUIRY, page 0x2A (CD-DA bit from Cdda),
    // GET CONFIGURATION (ATAPI).
    Tx.Answer = [&](const Bytes& Cdb) -> Bytes {
      // The last entry whose address matches the transport's current address wins; with no match
      // the empty answer means nothing responds there.
      const Drive* d = nullptr;
      for (const auto& x : Drives)
        if (x.Adpt == Tx.Adpt && x.Trgt == Tx.Trgt && x.Lun == Tx.Lun) d = &x;
      if (!d) return Bytes{};
      // The answer is 256 zero bytes, so every field a command does not set reads as zero.
      Bytes a(256, 0);
      // INQUIRY puts the device type in byte 0, the vendor at 8, the product at 16 and the version
      // big-endian in 58..59, so 0x0260 gives 0x02 then 0x60.
      if (Cdb[0] == 0x12) {
        a[0] = d->Type;
        std::copy(d->Vendor.begin(), d->Vendor.end(), a.begin() + 8);
        std::copy(d->Product.begin(), d->Product.end(), a.begin() + 16);
        a[58] = static_cast<Byte>(d->Version >> 8), a[59] = static_cast<Byte>(d->Version);
      } else if (Cdb[0] == 0x5A) {
        // The page code goes at byte 8, the CD-DA bit at 13 and the speed big-endian at 16..17;
        // the test below expects 1764 to give speed 10 and 7056 to give 40.
        a[8] = 0x2A, a[13] = d->Cdda ? 1 : 0;
        a[16] = static_cast<Byte>(d->SpeedKbs >> 8), a[17] = static_cast<Byte>(d->SpeedKbs);
      } else if (Cdb[0] == 0x46) {
        // This is the only byte set for GET CONFIGURATION, and the detection test expects the
        // drive to come out as ATAPI from it.
        a[15] = 2;
      }
      return a;
    };
  }
  void TearDown() override { RegistrySetFileForTests(""); }
  // Each call opens the key afresh, so it sees exactly what the table wrote to the test file.
  static bool KeyExists(const String& Key) {
    TRegistry r;
    r.SetRootKey(HKEY_CURRENT_USER);
    return r.KeyExists(Key);
  }
  struct Drive {
    Byte Adpt, Trgt, Lun, Type;
    std::string Vendor, Product;
    Word Version;
    bool Cdda;
    Word SpeedKbs;
  };
  std::vector<Drive> Drives;
  std::vector<String> Lines;
  FakeCdTransport Tx;
  TCdUnitState Unit;
  RecordedCdMessages Msg;
  // Members are built in declaration order: CdDrive needs Tx, Unit and Msg already built, and
  // Table needs CdDrive, so these two must stay last.
  TCdDrive CdDrive{Tx, Unit, Msg};
  TCdDriveTable Table{CdDrive};
};

const char* const kNoDrive =
    "E:No CDRom drives or none supporting CD-Digital Audio Extraction were found !!!\n\r\n\rRipping NOT "
    "supported !!";

TEST_F(DriveTableTest, NoDriveWritesThePlaceholderAndLoadsItNextTime) {
  Tx.Adapters = 1;
  // Type 0 is never taken, so detection finds nothing and falls back to the placeholder.
  Drives = {{0, 3, 0, 0, "DISK", "X", 0, true, 0}};  // a disk is never taken
  // The first load detects and returns 0; the second, reading the stored placeholder, returns 3.
  EXPECT_EQ(Table.LoadDriveTable(), 0);
  // The placeholder's page is read like any entry's, from an address where nothing answers.
  EXPECT_EQ(Msg.Shown, (std::vector<String>{"E:page 0x2A read error", kNoDrive}));
  EXPECT_TRUE(KeyExists(CdRomSubKey(0)));
  EXPECT_FALSE(KeyExists(CdRomSubKey(1)));
  // Unit is reset so the second load starts from the registry alone.
  Unit = TCdUnitState{};
  EXPECT_EQ(Table.LoadDriveTable(), 3);
  ASSERT_EQ(Unit.CDRomTbl.size(), 1u);
  EXPECT_EQ(Unit.CDRomTbl[0].CDRomIDStr, "UNKNOWN");
  EXPECT_EQ(Lines.back(), "UNKNOWN   ");
}

TEST_F(DriveTableTest, DetectionFillsThePlaceholderThenAppends) {
  Tx.Adapters = 2;
  // The expected lines show the vendor's inner space dropped ("AB CD" to "ABCD") and the product's
  // leading spaces trimmed.
  Drives = {{0, 1, 0, 5, "AB CD", "  First", 0x0260, true, 1764},
            {1, 4, 2, 5, "SONY", "Second", 0x0100, false, 7056}};
  // The one queued answer meets the Q: override prompt for the second drive, whose CD-DA bit is
  // clear; yes keeps it in the table.
  Msg.Answers = {true};  // force the drive without CD-DA commands
  EXPECT_TRUE(Table.DetectDrives());
  ASSERT_EQ(Unit.CDRomTbl.size(), 2u);
  const TCDRomParams& a = Unit.CDRomTbl[0];
  const TCDRomParams& b = Unit.CDRomTbl[1];
  EXPECT_EQ(Lines, (std::vector<String>{"ABCD First", "SONY Second"}));
  EXPECT_EQ(a.DrvTbl.DrvType, TDrvType::DETECTED_MMC);
  EXPECT_EQ(a.DrvTbl.RdMethod, TRdMethod::MMC2);
  EXPECT_TRUE(a.DrvTbl.ATAPI);
  EXPECT_EQ(a.Spd, 10);  // each drive's own maximum speed
  EXPECT_EQ(b.Spd, 40);
  EXPECT_EQ(b.DrvTbl.DrvType, TDrvType::SONY);
  EXPECT_EQ(b.DrvTbl.RdMethod, TRdMethod::rmSONY);
  EXPECT_EQ((std::array<int, 3>{b.AdptID, b.TrgtID, b.LunID}), (std::array<int, 3>{1, 4, 2}));
  ASSERT_EQ(Msg.Shown.size(), 1u);
  EXPECT_EQ(
      Msg.Shown[0],
      "Q:Detected drive:  SONY Second\n\rdoes not appear to be CD-DAE capable !!\n\r\n\rOverride and force "
      "CD-DAE compatability ????");
  EXPECT_TRUE(KeyExists(CdRomSubKey(1)));
}

TEST_F(DriveTableTest, NoToTheOverrideEndsDetectionUnwritten) {
  Tx.Adapters = 1;
  Drives = {{0, 0, 0, 5, "X", "Y", 0, false, 0}, {0, 5, 0, 5, "Z", "W", 0, true, 0}};
  // Answering no makes DetectDrives return false and stores nothing, although the second drive
  // supports CD-DA.
  Msg.Answers = {false};
  EXPECT_FALSE(Table.DetectDrives());
  EXPECT_FALSE(KeyExists(kCdRomDataKey));
}

TEST_F(DriveTableTest, RegistryRoundTripAndActiveDriveInRange) {
  TCDRomParams p;
  p.CDRomIDStr = "VEND", p.CDRomIDExtStr = "Prod 1", p.OffsStrt = -3, p.OffsEnd = 2, p.Spd = 24;
  p.SpinUpTime = 1, p.JitCor = false, p.SwapLRChan = true, p.OvrlpSect = 5, p.ReadSect = 20, p.CompSect = 2;
  p.MultiRdEn = true, p.MultiRdCnt = 3, p.MultiRdFirst = true, p.AdptID = 1, p.TrgtID = 2, p.LunID = 3;
  p.ASPIRetries = 4, p.ASPITO = 500, p.ASPIPost = true;
  p.DrvTbl = {TDrvType::TOSHIBANEW,
              TRdMethod::Read10,
              TSetSpd::SpdTOSHIBA,
              TEndian::Big,
              TEnblMode::EnStd,
              130,
              false};
  {
    TRegistry r;
    r.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(CdRomSubKey(0), true));
    WriteDriveEntry(r, p, true);
    std::vector<String> names;
    r.GetValueNames(names);
    // WriteDriveEntry writes the values in exactly this order.
    EXPECT_EQ(names, (std::vector<String>{"IDStr", "IDExtStr", "OfStrt", "OfEnd", "Speed", "SUT", "Jttr",
                                          "SC",    "OS",       "RS",     "CS",    "MRE",   "MRC", "MRF",
                                          "AID",   "TID",      "LID",    "Try",   "TO",    "DT",  "RM",
                                          "SS",    "End",      "EM",     "Dens",  "ATAPI", "Post"}));
    EXPECT_EQ(r.ReadString("OfStrt"), "-3");
    // The drive type is stored as its ordinal.
    EXPECT_EQ(r.ReadInteger("DT"), 18);
    r.CloseKey();
    ASSERT_TRUE(r.OpenKey(kCdRomDataKey, false));
    // A stored active drive past the table's end is loaded as 0.
    r.WriteString("ActCD", "7");  // beyond the table
  }
  EXPECT_EQ(Table.LoadDriveTable(), 3);
  ASSERT_EQ(Unit.CDRomTbl.size(), 1u);
  const TCDRomParams& q = Unit.CDRomTbl[0];
  EXPECT_EQ(Unit.ActiveCD, 0);
  EXPECT_EQ(q.CDRomIDExtStr, "Prod 1");
  EXPECT_EQ(q.OffsStrt, -3);
  EXPECT_EQ(q.MultiRdCnt, 3);
  EXPECT_EQ(q.LunID, 3);
  EXPECT_EQ(q.ASPITO, 500);
  EXPECT_EQ(q.DrvTbl.DrvType, TDrvType::TOSHIBANEW);
  EXPECT_EQ(q.DrvTbl.Endian, TEndian::Big);
  EXPECT_EQ(q.DrvTbl.Density, 130);
  EXPECT_FALSE(q.DrvTbl.ATAPI);
  EXPECT_TRUE(q.ASPIPost);
  // Loading probes page 0x2A at the stored address, where no fake drive answers, so the only
  // message is the read error.
  EXPECT_EQ(Msg.Shown, std::vector<String>{"E:page 0x2A read error"});  // no drive answers at 1:2:3

  // Out-of-range ordinals keep the field; a value missing, of another kind or not a number
  // keeps it as well.
  {
    TRegistry r;
    r.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(r.OpenKey(CdRomSubKey(0), false));
    // Ordinals out of range leave the defaults of a fresh TCDRomParams in place.
    r.WriteInteger("DT", 21);
    r.WriteInteger("RM", 10);
    r.WriteInteger("SS", -1);
    TCDRomParams keep;
    ReadDriveEntry(r, keep);
    EXPECT_EQ(keep.DrvTbl.DrvType, TDrvType::GENERIC_MMC);
    EXPECT_EQ(keep.DrvTbl.RdMethod, TRdMethod::MMC);
    EXPECT_EQ(keep.DrvTbl.SetSpd, TSetSpd::SpdMMC);
    // RS as a non-number gives 26, Post as a string gives false, and IDStr as an integer gives
    // UNKNOWN; the deleted OfEnd keeps the preset 9, while OfStrt is still read as -3.
    r.WriteString("RS", "x");
    r.WriteString("Post", "1");
    r.WriteInteger("IDStr", 3);
    r.DeleteValue("OfEnd");
    TCDRomParams fresh;
    fresh.OffsEnd = 9;
    ReadDriveEntry(r, fresh);
    EXPECT_EQ(fresh.ReadSect, 26);
    EXPECT_FALSE(fresh.ASPIPost);
    EXPECT_EQ(fresh.CDRomIDStr, "UNKNOWN");
    EXPECT_EQ(fresh.OffsEnd, 9);
    EXPECT_EQ(fresh.OffsStrt, -3);
  }
}

}  // namespace
