// Detection over the kernel's SCSI devices and the SG_IO path. A built sysfs tree stands in
// for the machine's devices (outside input); the real tree and a node that is no SCSI device
// run through the same code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AspiTestSupport.h"
#include "TestEnv.h"

namespace {

namespace fs = std::filesystem;

// One device for the built tree. Hctl names its directory under sys/class/scsi_device. Type goes
// into its type file: 5 for the drives and 0 for the disks in these cases. The last part of Node
// also becomes a plain file under dev.
struct SysDev {
  const char* Hctl;
  int Type;
  const char* Node;  // "block/sr0" or "scsi_generic/sg1"
};

class AspiSgTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary tree, and the two variables point detection at its sys and
  // dev folders instead of the machine's.
  void SetUp() override {
    Dir = KvMakeTempSubdir("aspi_sg");
    setenv("ASPI_SYSFS_ROOT", (Dir + "/sys").c_str(), 1);
    setenv("ASPI_DEV_ROOT", (Dir + "/dev").c_str(), 1);
    fs::create_directories(Dir + "/dev");
  }
  void TearDown() override {
    unsetenv("ASPI_SYSFS_ROOT");
    unsetenv("ASPI_DEV_ROOT");
    AspiResetTransport();
  }
  void Build(const std::vector<SysDev>& Devs) {
    for (const auto& d : Devs) {
      const fs::path dev = fs::path(Dir) / "sys/class/scsi_device" / d.Hctl / "device";
      fs::create_directories(dev / d.Node);
      std::ofstream(dev / "type") << d.Type << "\n";
      // The node is an ordinary text file, not a device node, and the SG_IO test relies on that.
      std::ofstream(fs::path(Dir) / "dev" / fs::path(d.Node).filename()) << "not a device";
    }
    kvtest::UseVirtualDisc("");
  }
  // True only when the address completes the device-type request and reports a CD-ROM type; any
  // failure counts as absent.
  static bool HasDevice(int Adapter, int Target, int Lun) {
    TDevTypeSrb s{};
    s.Hdr.Cmd = SC_GET_DEV_TYPE;
    s.Hdr.HaId = static_cast<BYTE>(Adapter);
    s.Target = static_cast<BYTE>(Target);
    s.Lun = static_cast<BYTE>(Lun);
    const DWORD r = SendASPI32Command(&s);
    return r == SS_COMP && s.DeviceType == DTYPE_CDROM;
  }
  std::string Dir;
};

// Adapters are numbered by distinct host and channel, not by host number. In "two hosts", hosts 1
// and 3 become adapters 0 and 1, and target 2 on host 3 stays target 2. The type-0 disks add no
// adapter.
TEST_F(AspiSgTest, OnlyCdDevicesBecomeAdaptersByHostAndChannel) {
  struct Case {
    const char* Name;
    std::vector<SysDev> Devs;
    int Adapters;
    std::vector<std::array<int, 3>> Present;
    std::vector<std::array<int, 3>> Absent;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0, {}, {{0, 0, 0}}},
      {"one", {{"1:0:0:0", 5, "block/sr0"}}, 1, {{0, 0, 0}}, {{0, 1, 0}, {1, 0, 0}}},
      {"two hosts",
       {{"1:0:0:0", 5, "block/sr0"}, {"3:0:2:0", 5, "block/sr1"}},
       2,
       {{0, 0, 0}, {1, 2, 0}},
       {{1, 0, 0}}},
      {"one host two targets",
       {{"2:0:0:0", 5, "block/sr0"}, {"2:0:1:0", 5, "scsi_generic/sg3"}},
       1,
       {{0, 0, 0}, {0, 1, 0}},
       {}},
      {"a disk only", {{"0:0:0:0", 0, "block/sda"}}, 0, {}, {{0, 0, 0}}},
      {"a disk beside a drive",
       {{"0:0:0:0", 0, "block/sda"}, {"4:0:0:0", 5, "block/sr0"}},
       1,
       {{0, 0, 0}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The tree is wiped between cases so that no device from an earlier case is found.
    fs::remove_all(Dir + "/sys");
    Build(c.Devs);
    // The bits above the low byte carry the status, and the low byte carries the adapter count.
    const DWORD info = GetASPI32SupportInfo();
    EXPECT_EQ(info >> 8, SS_COMP);
    EXPECT_EQ(static_cast<int>(info & 0xFF), c.Adapters);
    for (const auto& a : c.Present) EXPECT_TRUE(HasDevice(a[0], a[1], a[2]));
    for (const auto& a : c.Absent) EXPECT_FALSE(HasDevice(a[0], a[1], a[2]));
  }
}

TEST_F(AspiSgTest, EmptyAddressAnswersAtOnce) {
  Build({{"1:0:0:0", 5, "block/sr0"}});
  std::vector<BYTE> buf(101);
  // INQUIRY for 100 bytes at target 3, where no drive sits, fails as it is sent instead of going
  // pending.
  const kvtest::AspiAnswer a = kvtest::AspiExec({0x12, 0, 0, 0, 0x64, 0}, SRB_DIR_IN, buf, /*Target=*/3);
  EXPECT_EQ(a.Sent, SS_ERR);
  EXPECT_EQ(a.Status, SS_ERR);
}

TEST_F(AspiSgTest, NodeThatIsNoScsiDeviceFailsThroughSgIo) {
  Build({{"1:0:0:0", 5, "block/sr0"}});
  std::vector<BYTE> buf(101);
  const kvtest::AspiAnswer a = kvtest::AspiExec({0x12, 0, 0, 0, 0x64, 0}, SRB_DIR_IN, buf);
  // The request is accepted and goes pending; only the SG_IO call on the plain file then fails it.
  EXPECT_EQ(a.Sent, SS_PENDING);
  EXPECT_EQ(a.Status, SS_ERR);
  EXPECT_EQ(a.TargStat, STATUS_CHKCOND);
  EXPECT_EQ(buf[0], 0);  // nothing came back
}

TEST_F(AspiSgTest, MissingNodeIsNotReady) {
  Build({{"1:0:0:0", 5, "block/sr0"}});
  // With the node gone, a TEST UNIT READY ends in sense key 2, not ready.
  fs::remove(Dir + "/dev/sr0");
  std::vector<BYTE> none;
  const kvtest::AspiAnswer a = kvtest::AspiExec({0, 0, 0, 0, 0, 0}, 0, none);
  EXPECT_EQ(a.Status, SS_ERR);
  EXPECT_EQ(a.SenseKey, 2);
}

// Runs against the real tree. The adapter number equal to the count is one past the last adapter,
// so nothing may answer there.
TEST_F(AspiSgTest, MachineScanExposesOnlyWhatItFinds) {
  unsetenv("ASPI_SYSFS_ROOT");
  unsetenv("ASPI_DEV_ROOT");
  kvtest::UseVirtualDisc("");
  const DWORD info = GetASPI32SupportInfo();
  EXPECT_EQ(info >> 8, SS_COMP);
  // Whatever the machine has, an address past its adapters holds nothing.
  EXPECT_FALSE(HasDevice(static_cast<int>(info & 0xFF), 0, 0));
}

// A CDB length of 17, an unknown command code 9 and a null block are each refused with their own
// status.
TEST_F(AspiSgTest, BadBlocksAreRefused) {
  Build({{"1:0:0:0", 5, "block/sr0"}});
  TExecSrb s{};
  s.Cmd = SC_EXEC_SCSI_CMD;
  s.CDBLen = 17;
  EXPECT_EQ(SendASPI32Command(&s), SS_INVALID_SRB);
  TSrbHeader h{};
  h.Cmd = 9;
  EXPECT_EQ(SendASPI32Command(&h), SS_INVALID_CMD);
  EXPECT_EQ(SendASPI32Command(nullptr), SS_INVALID_SRB);
}

}  // namespace
