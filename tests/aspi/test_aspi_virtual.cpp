// The virtual MMC drive: its answers, the tray and media-change messages, its faults, and
// the abort of a request that never completes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AspiTestSupport.h"
#include "TestEnv.h"
#include "VirtualDiscFixture.h"
#include "WinShell.h"

namespace {

using kvtest::AspiExec;
using kvtest::kCdSectorBytes;
using Bytes = std::vector<BYTE>;

// Builds READ CD of Count sectors from Lba. Byte 1 asks for CD-DA sectors. The LBA fills bytes 2
// to 5 and the count fills bytes 6 to 8, both big-endian. Byte 9 set to 0x10 asks for user data
// only. For example, Lba 28 and Count 3 give 0,0,0,28 and 0,0,3.
Bytes ReadCd(std::uint32_t Lba, std::uint32_t Count) {
  return {0xBE,
          0x04,
          BYTE(Lba >> 24),
          BYTE(Lba >> 16),
          BYTE(Lba >> 8),
          BYTE(Lba),
          BYTE(Count >> 16),
          BYTE(Count >> 8),
          BYTE(Count),
          0x10,
          0,
          0};
}

class AspiVirtualTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  void SetUp() override {
    Dir = KvMakeTempSubdir("aspi_virtual");
    // Two tracks of 30 and 12 sectors, so track 2 starts at LBA 30 and the lead-out at 42, the
    // values the TOC check expects.
    Tracks = kvtest::WriteCdFolder(Dir + "/disc", {30, 12});
    kvtest::UseVirtualDisc(Dir + "/disc");
  }
  void TearDown() override { kvtest::UseVirtualDisc(""); }
  // Joins both tracks as the drive presents them and cuts Count bytes from byte From; callers must
  // stay inside the 42 sectors.
  Bytes Disc(std::size_t From, std::size_t Count) const {
    Bytes all = Tracks[0];
    all.insert(all.end(), Tracks[1].begin(), Tracks[1].end());
    return Bytes(all.begin() + static_cast<long>(From), all.begin() + static_cast<long>(From + Count));
  }
  std::string Dir;
  std::vector<std::vector<std::uint8_t>> Tracks;
};

TEST_F(AspiVirtualTest, AnswersTheRippersCommands) {
  // Reports one adapter, with the completion status above the low byte.
  EXPECT_EQ(GetASPI32SupportInfo(), 0x0101u);
  Bytes inq(101);
  ASSERT_EQ(AspiExec({0x12, 0, 0, 0, 0x64, 0}, SRB_DIR_IN, inq).Status, SS_COMP);
  EXPECT_EQ(inq[0], 5);
  EXPECT_EQ((inq[58] << 8) | inq[59], 0x02A0);

  Bytes toc(804);
  // READ TOC, format 0 from track 0, for up to 0x0324 = 804 bytes. The expected head is 2 length
  // bytes, the first and last track, then three 8-byte descriptors: track 1 at 0, track 2 at 30
  // and lead-out 0xAA at 42. That makes the length field 3*8+2 = 26.
  ASSERT_EQ(AspiExec({0x43, 0, 0, 0, 0, 0, 0, 3, 0x24, 0}, SRB_DIR_IN, toc).Status, SS_COMP);
  const Bytes tocHead = {0, 26, 1, 2, 0, 0x10, 1, 0,    0,    0, 0, 0, 0, 0x10,
                         2, 0,  0, 0, 0, 30,   0, 0x10, 0xAA, 0, 0, 0, 0, 42};
  EXPECT_EQ(Bytes(toc.begin(), toc.begin() + 28), tocHead);

  Bytes page(256);
  ASSERT_EQ(AspiExec({0x5A, 0, 0x2A, 0, 0, 0, 0, 1, 0, 0}, SRB_DIR_IN, page).Status, SS_COMP);
  EXPECT_EQ(page[8], 0x2A);
  EXPECT_EQ(page[13] & 1, 1);  // CD-DA commands
  Bytes conf(255);
  // GET CONFIGURATION with RT 2 from feature 1. Byte 15 is the low byte of the interface standard,
  // after the 8-byte header and the 4-byte feature header.
  ASSERT_EQ(AspiExec({0x46, 2, 0, 1, 0, 0, 0, 0, 0xFF, 0}, SRB_DIR_IN, conf).Status, SS_COMP);
  EXPECT_EQ(conf[15], 2);  // ATAPI

  struct ReadCase {
    const char* Name;
    Bytes Cdb;
  };
  // Three sectors from 28 take 28 and 29 from track 1 and 30 from track 2.
  const std::uint32_t lba = 28;  // across the track boundary
  // Every form puts the LBA in bytes 2 to 5. Opcode 0xD4 appears twice: as a 12-byte block with
  // the count in byte 9, and as a 10-byte block with it in byte 8. Both must return the same
  // sectors.
  const std::vector<ReadCase> reads = {
      {"MMC", ReadCd(lba, 3)},
      {"Read(10)", {0x28, 0, 0, 0, 0, 28, 0, 0, 3, 0}},
      {"C1", {0xD4, 0, 0, 0, 0, 28, 0, 0, 0, 3, 0, 0}},
      {"C2", {0xD5, 0, 0, 0, 0, 28, 0, 0, 3, 0}},
      {"C3", {0xA8, 0, 0, 0, 0, 28, 0, 0, 0, 3, 0, 0}},
      {"NEC", {0xD4, 0, 0, 0, 0, 28, 0, 0, 3, 0}},
      {"Sony", {0xD8, 0, 0, 0, 0, 28, 0, 0, 0, 3, 0, 0}},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.Name);
    Bytes data(3 * kCdSectorBytes);
    ASSERT_EQ(AspiExec(r.Cdb, SRB_DIR_IN, data).Status, SS_COMP);
    EXPECT_EQ(data, Disc(lba * kCdSectorBytes, 3 * kCdSectorBytes));
  }
  Bytes small(kCdSectorBytes);
  // Two sectors into a one-sector buffer end in sense key 5, illegal request.
  EXPECT_EQ(AspiExec(ReadCd(0, 2), SRB_DIR_IN, small).SenseKey, 5);  // more than the buffer holds
}

TEST_F(AspiVirtualTest, TrayPreventAndMediaChangeMessages) {
  std::vector<std::pair<WPARAM, DWORD>> got;
  // Records the event code and the device type of each device-change broadcast the window
  // receives.
  HWND wnd = AllocateHandle([&](TMessage& m) {
    if (m.Msg == WM_DEVICECHANGE)
      got.push_back({m.WParam, reinterpret_cast<const DEV_BROADCAST_HDR*>(m.LParam)->dbch_devicetype});
  });
  AspiAddDeviceChangeWindow(wnd);
  Bytes none, mech(256);
  // PREVENT with byte 4 = 1 locks the tray, so START STOP with LoEj (byte 4 = 2) is refused; after
  // ALLOW, the same eject succeeds.
  EXPECT_EQ(AspiExec({0x1E, 0, 0, 0, 1, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  EXPECT_EQ(AspiExec({0x1B, 0, 0, 0, 2, 0}, SRB_DIR_OUT, none).SenseKey, 5);  // removal prevented
  EXPECT_EQ(AspiExec({0x1E, 0, 0, 0, 0, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  EXPECT_EQ(AspiExec({0x1B, 0, 0, 0, 2, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  ASSERT_EQ(AspiExec({0xBD, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, SRB_DIR_IN, mech).Status, SS_COMP);
  EXPECT_EQ(mech[1] & 0x10, 0x10);
  // With the tray open, TEST UNIT READY reports not ready with ASC 0x3A, medium not present.
  const kvtest::AspiAnswer tur = AspiExec({0, 0, 0, 0, 0, 0}, 0, none);
  EXPECT_EQ(tur.Status, SS_ERR);
  EXPECT_EQ(tur.TargStat, STATUS_CHKCOND);
  EXPECT_EQ(tur.SenseKey, 2);
  EXPECT_EQ(tur.Asc, 0x3A);
  // Byte 4 = 3 sets LoEj and Start, which closes the tray, so the drive is ready again.
  EXPECT_EQ(AspiExec({0x1B, 0, 0, 0, 3, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  EXPECT_EQ(AspiExec({0, 0, 0, 0, 0, 0}, 0, none).Status, SS_COMP);
  // The messages are posted, so they reach the window only here, in order: removal on eject, then
  // arrival on load.
  DispatchPosted();
  const std::vector<std::pair<WPARAM, DWORD>> want = {{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME},
                                                      {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME}};
  EXPECT_EQ(got, want);
  AspiRemoveDeviceChangeWindow(wnd);
  ReleaseHandle(wnd);
}

TEST_F(AspiVirtualTest, PlayStatusFollowsTheClock) {
  Bytes none, sub(48);
  // READ SUB-CHANNEL of the current position, 48 bytes. Byte 1 is the audio status: 0x15 before
  // any play, 0x11 while playing and 0x13 after STOP PLAY (0x4E).
  const Bytes subCdb = {0x42, 0, 0x40, 1, 0, 0, 0, 0, 48, 0};
  ASSERT_EQ(AspiExec(subCdb, SRB_DIR_IN, sub).Status, SS_COMP);
  EXPECT_EQ(sub[1], 0x15);
  // PLAY AUDIO(12) from LBA 0 for 30 sectors. The MSF play below covers the same range, since
  // 00:02:00 is (2*75+0)-150 = LBA 0 and 00:02:30 is LBA 30.
  EXPECT_EQ(AspiExec({0xA5, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  AspiExec(subCdb, SRB_DIR_IN, sub);
  EXPECT_EQ(sub[1], 0x11);
  EXPECT_EQ(AspiExec({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  AspiExec(subCdb, SRB_DIR_IN, sub);
  EXPECT_EQ(sub[1], 0x13);
  // The MSF form plays the same way.
  EXPECT_EQ(AspiExec({0x47, 0, 0, 0, 2, 0, 0, 2, 30, 0}, SRB_DIR_OUT, none).Status, SS_COMP);
  AspiExec(subCdb, SRB_DIR_IN, sub);
  EXPECT_EQ(sub[1], 0x11);
}

TEST_F(AspiVirtualTest, FaultsOnRequest) {
  Bytes data(2 * kCdSectorBytes);
  // With fail=5x2, the two reads covering LBA 5 failed with sense 3, medium error, and the third
  // read passed. With fail=9!, each of three reads of LBA 9 failed.
  ASSERT_TRUE(AspiSetVirtualFaults(0, "fail=5x2,fail=9!"));
  EXPECT_EQ(AspiExec(ReadCd(4, 2), SRB_DIR_IN, data).SenseKey, 3);
  EXPECT_EQ(AspiExec(ReadCd(4, 2), SRB_DIR_IN, data).SenseKey, 3);
  EXPECT_EQ(AspiExec(ReadCd(4, 2), SRB_DIR_IN, data).Status, SS_COMP);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AspiExec(ReadCd(9, 1), SRB_DIR_IN, data).SenseKey, 3);

  // With both options set, the first four bytes of a sector come back in reverse order.
  ASSERT_TRUE(AspiSetVirtualFaults(0, "bigendian,swap"));
  ASSERT_EQ(AspiExec(ReadCd(2, 1), SRB_DIR_IN, data).Status, SS_COMP);
  const Bytes src = Disc(2 * kCdSectorBytes, 4);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{src[3], src[2], src[1], src[0]}));

  // A read at a track start matches exactly. A read at LBA 10 lands within 64 bytes either way of
  // its place, always at a multiple of 4 bytes, and off its place at least once in twenty reads.
  ASSERT_TRUE(AspiSetVirtualFaults(0, "jitter=64"));
  ASSERT_EQ(AspiExec(ReadCd(0, 1), SRB_DIR_IN, data).Status, SS_COMP);  // a track start is exact
  EXPECT_EQ(Bytes(data.begin(), data.begin() + kCdSectorBytes), Disc(0, kCdSectorBytes));
  bool moved = false;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(AspiExec(ReadCd(10, 1), SRB_DIR_IN, data).Status, SS_COMP);
    // wide begins 64 bytes before LBA 10, so an offset of 64 means no shift.
    const Bytes wide = Disc(10 * kCdSectorBytes - 64, kCdSectorBytes + 128);
    const auto at = std::search(wide.begin(), wide.end(), data.begin(), data.begin() + kCdSectorBytes);
    ASSERT_NE(at, wide.end());
    EXPECT_EQ((at - wide.begin()) % 4, 0);
    moved |= at - wide.begin() != 64;
  }
  EXPECT_TRUE(moved);
  // A jitter of 3, an unknown word and drive index 1 are all refused.
  EXPECT_FALSE(AspiSetVirtualFaults(0, "jitter=3"));
  EXPECT_FALSE(AspiSetVirtualFaults(0, "nonsense"));
  EXPECT_FALSE(AspiSetVirtualFaults(1, ""));
}

TEST_F(AspiVirtualTest, EjectedDriveHasNoDiscToRead) {
  Bytes none, data(kCdSectorBytes);
  // After the eject a read reports not ready, sense 2, and so does a drive pointed at a folder
  // that does not exist.
  AspiExec({0x1B, 0, 0, 0, 2, 0}, SRB_DIR_OUT, none);
  EXPECT_EQ(AspiExec(ReadCd(0, 1), SRB_DIR_IN, data).SenseKey, 2);
  kvtest::UseVirtualDisc(Dir + "/missing");
  EXPECT_EQ(AspiExec({0, 0, 0, 0, 0, 0}, 0, none).SenseKey, 2);
}

TEST_F(AspiVirtualTest, AbortReturnsOnceTheRequestHasLeft) {
  // hang=be keeps the READ CD pending, and the event lets the test see whether it ever ends.
  ASSERT_TRUE(AspiSetVirtualFaults(0, "hang=be"));
  Bytes data(kCdSectorBytes);
  TExecSrb s{};
  s.Cmd = SC_EXEC_SCSI_CMD;
  s.Flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
  s.BufLen = kCdSectorBytes;
  s.BufPointer = data.data();
  s.CDBLen = 12;
  const Bytes cdb = ReadCd(0, 1);
  std::copy(cdb.begin(), cdb.end(), s.CDBByte);
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  s.PostProc = ev;
  ASSERT_EQ(SendASPI32Command(&s), SS_PENDING);
  // 50 ms without the event shows the request is still in flight before the abort.
  EXPECT_EQ(WaitForSingleObject(ev, 50), WAIT_TIMEOUT);
  TAbortSrb a{};
  a.Hdr.Cmd = SC_ABORT_SRB;
  a.ToAbort = &s;
  // The abort has already set the request's status to aborted when it returns.
  EXPECT_EQ(SendASPI32Command(&a), SS_COMP);
  EXPECT_EQ(s.Status, SS_ABORTED);
  s.Status = 0x77;  // nothing may write the block any more
  // 30 ms later the status and the event are both untouched, so nothing finishes the request after
  // the abort.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(s.Status, 0x77);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(ev);
  // A second abort finds nothing to abort; the drive goes on serving.
  EXPECT_EQ(SendASPI32Command(&a), SS_INVALID_SRB);
  // An empty fault list restores ordinary reads.
  ASSERT_TRUE(AspiSetVirtualFaults(0, ""));
  EXPECT_EQ(AspiExec(ReadCd(0, 1), SRB_DIR_IN, data).Status, SS_COMP);
}

TEST_F(AspiVirtualTest, RawImageWithDataTrackAndTwoDrives) {
  std::vector<std::uint8_t> image;
  // 20 audio and 15 data sectors. Naming the folder and the image, joined by a colon, gives two
  // targets on the one adapter, and target 1 serves the image.
  const std::string bin = kvtest::WriteCdImage(Dir + "/img", {{20, true}, {15, false}}, &image);
  kvtest::UseVirtualDisc(Dir + "/disc:" + bin);
  EXPECT_EQ(GetASPI32SupportInfo(), 0x0101u);
  Bytes toc(804);
  ASSERT_EQ(AspiExec({0x43, 0, 0, 0, 0, 0, 0, 3, 0x24, 0}, SRB_DIR_IN, toc, /*Target=*/1).Status, SS_COMP);
  // The last track is 2. In track 2's descriptor, bit 2 of byte 1 marks data and byte 7 holds its
  // start, 20. The lead-out sits at 35 = 20+15.
  EXPECT_EQ(toc[3], 2);
  EXPECT_EQ(toc[4 + 8 + 1] & 4, 4);  // the second track holds data
  EXPECT_EQ(toc[4 + 8 + 7], 20);
  EXPECT_EQ(toc[4 + 16 + 7], 35);
  Bytes data(kCdSectorBytes);
  // LBA 21 is the second sector of the data track, read from target 1 and compared with the image
  // bytes.
  ASSERT_EQ(AspiExec(ReadCd(21, 1), SRB_DIR_IN, data, 1).Status, SS_COMP);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 21 * kCdSectorBytes));
}

}  // namespace
