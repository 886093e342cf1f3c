// The System Info dialog's number texts: unit thresholds, the single-precision quotient
// with 3 significant digits and 3 decimals, and the memory lines' thousands separators.
#include <gtest/gtest.h>

#include "U_SysInfoText.h"

TEST(SysInfoText, DriveSizeAndFreeSpaceByUnit) {
  struct Case {
    UInt64 bytes;
    const char* size;
    const char* free;
  };
  const Case cases[] = {
      {0, "    Disk Size = 0 Bytes", "    Free Space = 0 bytes"},
      {999, "    Disk Size = 999 Bytes", "    Free Space = 999 bytes"},
      {1000, "    Disk Size = 1.000 KBytes", "    Free Space = 1.000 KBytes"},
      {512000, "    Disk Size = 512.000 KBytes", "    Free Space = 512.000 KBytes"},
      {2500000, "    Disk Size = 2.500 MBytes", "    Free Space = 2.500 MBytes"},
      // Three significant digits, the rest shown as zeros.
      {123456789, "    Disk Size = 123.000 MBytes", "    Free Space = 123.000 MBytes"},
      // The quotient is single precision: 1.065 as a float lies above 1.065 and rounds up.
      {1065000, "    Disk Size = 1.070 MBytes", "    Free Space = 1.070 MBytes"},
      {999999999, "    Disk Size = 1E3 MBytes", "    Free Space = 1E3 MBytes"},
      {1000000000, "    Disk Size = 1.000 GBytes", "    Free Size = 1.000 GBytes"},
      {80000000000ULL, "    Disk Size = 80.000 GBytes", "    Free Size = 80.000 GBytes"},
      // Past three integer digits the class library's fixed format turns to its general one.
      {1500000000000ULL, "    Disk Size = 1.5E3 GBytes", "    Free Size = 1.5E3 GBytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(SysInfoDiskSizeText(c.bytes), c.size);
    EXPECT_EQ(SysInfoFreeSpaceText(c.bytes), c.free);
  }
}

TEST(SysInfoText, MemoryFiguresHaveThousandsSeparators) {
  EXPECT_EQ(SysInfoMemBytesText(0), "0 bytes");
  EXPECT_EQ(SysInfoMemBytesText(999), "999 bytes");
  EXPECT_EQ(SysInfoMemBytesText(1234567), "1,234,567 bytes");
  EXPECT_EQ(SysInfoMemBytesText(0xFFFFFFFFULL), "4,294,967,295 bytes");
}
