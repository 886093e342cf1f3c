// The block reader: overlap matching at the defaults and under jitter, the range cases, read
// failures and re-reads. The drive is an image in memory that the test scripts.
#include <gtest/gtest.h>

#include "CdRipReader.h"
#include "FakeCdTransport.h"
#include "VirtualDiscFixture.h"

namespace {

using Bytes = std::vector<Byte>;

TEST(MatchOverlap, DefaultsFindTheCompareSectorUnderJitter) {
  const Bytes disc = kvtest::CdNoise(60 * kCdSector, 7);
  // The previous read held sectors 0..25; the next one starts 7 sectors before its end.
  const TByteBuff cmp(disc.begin() + 25 * kCdSector, disc.begin() + 26 * kCdSector);
  for (int jitter : {0, 4, -4, 1000, -1000, 8232, -8232}) {
    Bytes read(disc.begin() + 19 * kCdSector + jitter, disc.begin() + 45 * kCdSector + jitter);
    bool failed = true;
    EXPECT_EQ(MatchOverlap(cmp, read.data(), 26 * kCdSector, 7, 1, failed), 16464 - jitter) << jitter;
    EXPECT_FALSE(failed);
  }
  Bytes other = kvtest::CdNoise(26 * kCdSector, 8);
  bool failed = false;
  EXPECT_EQ(MatchOverlap(cmp, other.data(), 26 * kCdSector, 7, 1, failed), 15288);  // the middle
  EXPECT_TRUE(failed);
  failed = false;
  EXPECT_EQ(MatchOverlap({}, other.data(), 26 * kCdSector, 7, 1, failed), 0);
  EXPECT_FALSE(failed);
  EXPECT_EQ(MatchOverlap(cmp, other.data(), 26 * kCdSector, 0, 1, failed), 0);  // no span
}

class RipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tx.Disc = kvtest::CdNoise(400 * kCdSector, 3);
    Unit.CDRomTbl.resize(1);
    Unit.TrackTbl.resize(1);
  }
  TCDRomParams& P() { return Unit.CDRomTbl[0]; }
  // Rips [A, B) as the worker does: placed blocks written, others counted.
  Bytes Rip(Integer A, Integer B, std::vector<int>* Results = nullptr) {
    EXPECT_TRUE(Reader.PrepareRip(A, B));
    Bytes out, block(static_cast<std::size_t>(P().ReadSect) * kCdSector);
    for (int r = 0, n = 0; (r = Reader.ReadAudioBlock(block.data())) != kBlockRangeDone && n < 1000; ++n) {
      if (Results) Results->push_back(r);
      if (r == kBlockPlaced) out.insert(out.end(), block.begin(), block.begin() + Unit.Rip.BlockBytes);
    }
    Reader.EndRip();
    return out;
  }
  Bytes Sectors(Integer From, Integer To) const {
    return Bytes(Tx.Disc.begin() + From * kCdSector, Tx.Disc.begin() + To * kCdSector);
  }
  std::vector<Integer> ReadLbas() const {
    std::vector<Integer> l;
    for (const auto& s : Tx.Log)
      if (s.Cdb[0] == 0xBE) l.push_back((s.Cdb[4] << 8) | s.Cdb[5]);
    return l;
  }
  FakeCdTransport Tx;
  TCdUnitState Unit;
  RecordedCdMessages Msg;
  ManualCdClock Clock;
  TCdDrive Drive{Tx, Unit, Msg};
  TRipReader Reader{Drive, Clock};
};

TEST_F(RipReaderTest, DefaultsRipEveryByteOnce) {
  EXPECT_EQ(Rip(10, 110), Sectors(10, 110));
  // The first block is taken whole; each later read starts 7 sectors before the last end.
  const std::vector<Integer> want = {10, 29, 48, 67, 86};
  EXPECT_EQ(ReadLbas(), want);
  EXPECT_EQ(Unit.Rip.BitErrCnt, 0);
  EXPECT_FALSE(Unit.Rip.RipBusy);
}

// The compare sector must fall inside the search window: a start error up to half the overlap
// (8,232 bytes) from the previous read's, which an error of up to 7,052 bytes either way keeps.
TEST_F(RipReaderTest, JitterUpToHalfTheOverlapAfterTheFirstRead) {
  Tx.Jitter = {0, 8232, 1176, -7052, 7052, -4, 3000, -2996, 100, 0};
  EXPECT_EQ(Rip(0, 150), Sectors(0, 150));
  EXPECT_EQ(Unit.Rip.BitErrCnt, 0);
}

// A last read of fewer than 2 x OvrlpSect sectors would search a narrower window; it reads
// the whole window, so the start error of the rest of the range is covered there too.
TEST_F(RipReaderTest, TheLastReadKeepsTheWholeSearchWindow) {
  Tx.Jitter = {0, 7052, -7052};
  EXPECT_EQ(Rip(0, 48), Sectors(0, 48));
  EXPECT_EQ(Unit.Rip.BitErrCnt, 0);
  const auto last =
      std::find_if(Tx.Log.rbegin(), Tx.Log.rend(), [](const auto& e) { return e.Cdb[0] == 0xBE; });
  EXPECT_EQ(last->Cdb[8], 14);
}

TEST_F(RipReaderTest, RangeCases) {
  // Jitter correction off: reads follow each other, each taken whole.
  P().JitCor = false;
  EXPECT_EQ(Rip(0, 59), Sectors(0, 59));
  EXPECT_EQ(ReadLbas(), (std::vector<Integer>{0, 26, 52}));
  // ... and the last read grows to the overlap setting plus what remains.
  const auto last =
      std::find_if(Tx.Log.rbegin(), Tx.Log.rend(), [](const auto& e) { return e.Cdb[0] == 0xBE; });
  EXPECT_EQ(last->Cdb[8], 14);
  Tx.Log.clear();

  // Shorter than 10 sectors: 10 sectors from the start.
  P().JitCor = true;
  EXPECT_EQ(Rip(5, 8), Sectors(5, 15));
  // A negative start offset past sector 0 clamps to 0.
  Tx.Log.clear();
  P().OffsStrt = -50;
  EXPECT_EQ(Rip(20, 40), Sectors(0, 40));
  // Offsets that leave nothing rip nothing and read nothing.
  Tx.Log.clear();
  P().OffsStrt = 0, P().OffsEnd = -30;
  EXPECT_TRUE(Rip(0, 20).empty());
  EXPECT_EQ(Tx.Reads(), 0);
}

TEST_F(RipReaderTest, NoCompareBufferRepeatsTheOverlap) {
  P().CompSect = 0;
  const Bytes out = Rip(0, 40);
  ASSERT_EQ(out.size(), 40u * kCdSector);
  EXPECT_EQ(Bytes(out.begin() + 26 * kCdSector, out.end()), Sectors(19, 33));
}

TEST_F(RipReaderTest, FailedReadsAreLeftOut) {
  P().JitCor = false;
  Tx.ReadFails = {true};  // the first block, no retries
  std::vector<int> results;
  const Bytes out = Rip(0, 52, &results);
  EXPECT_EQ(results, (std::vector<int>{kBlockBitError, kBlockPlaced}));
  EXPECT_EQ(out, Sectors(26, 52));
  EXPECT_EQ(Unit.Rip.BitErrCnt, 1);

  // With retries the read is tried again after a wait and succeeds.
  Tx.Log.clear();
  P().ASPIRetries = 2;
  Tx.ReadFails = {true, true};
  EXPECT_EQ(Rip(0, 26), Sectors(0, 26));
  EXPECT_EQ(Clock.Slept, 2000u);
  EXPECT_EQ(Tx.Reads(), 3);
}

TEST_F(RipReaderTest, MultiReadOfTheFirstBlockTakesEveryReadAtItsStart) {
  P().MultiRdEn = true, P().MultiRdCnt = 2, P().MultiRdFirst = true;
  std::vector<int> results;
  EXPECT_EQ(Rip(0, 60, &results), Sectors(0, 60));
  EXPECT_EQ(results.front(), kBlockPlaced);
  EXPECT_EQ(Tx.Reads(), 3 + 2);  // only the first block is read again
}

TEST_F(RipReaderTest, ReReadsThatNeverAgreeEndInABitError) {
  P().MultiRdEn = true, P().MultiRdCnt = 1;
  P().JitCor = false;
  for (int i = 0; i < 40; ++i) Tx.Jitter.push_back(i % 2 ? 4 : 0);
  std::vector<int> results;
  Rip(0, 20, &results);
  EXPECT_EQ(results, (std::vector<int>{kBlockBitError}));
  EXPECT_EQ(Tx.Reads(), 2 * (kMaxMultiReadRestarts + 1));
}

TEST_F(RipReaderTest, SpinUpReadsTheTrackStartForItsTime) {
  P().SpinUpTime = 2;
  Unit.TrackTbl[0].StrtSctr = 33;
  Clock.Step = 250;
  Rip(33, 50);
  const std::vector<Integer> lbas = ReadLbas();
  ASSERT_GE(lbas.size(), 7u);
  EXPECT_EQ(std::count(lbas.begin(), lbas.end(), 33), 7 + 1);  // 2 s in steps of 250 ms, then the block
}

TEST(RipSettings, ProgressNeedsReadsLargerThanTheOverlap) {
  TCDRomParams p;
  EXPECT_TRUE(RipSettingsMakeProgress(p));
  p.ReadSect = 7;
  EXPECT_FALSE(RipSettingsMakeProgress(p));
  p.JitCor = false;
  EXPECT_TRUE(RipSettingsMakeProgress(p));
  p.ReadSect = 0;
  EXPECT_FALSE(RipSettingsMakeProgress(p));
}

}  // namespace
