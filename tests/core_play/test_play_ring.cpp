// The DirectSound ring as a component on the real DirectSound layer: its sizing, the prefill
// and its end flags, the silence value, the stop point bounding the prefill, and a refill
// served while the user-interface thread waits for a worker.
#include <atomic>
#include <cstring>

#include "DSStreamRing.h"
#include "PlayTestSupport.h"
#include "Streams.h"
#include "WaveFormat.h"

namespace {

// Runs TDSStreamRing on the real DirectSound layer over the manual null device; MakeSource builds
// the source stream and the ring, and RingBytes reads the ring buffer back.
class RingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvaudio::SelectAudioDevice("null:manual");
    RegisterDirectSoundModule();
    ASSERT_TRUE(LoadDirectSound());
    InitDSLists();
    EnumDSDevices();
    DS = new TDirectSound(0, 0);
    DS->SetCooperativeLevel(nullptr, 2);
  }
  void TearDown() override {
    // The ring goes before the DirectSound object, and the layer is unloaded only after settling;
    // Source is freed last, and deleting a null pointer does nothing.
    delete Ring;
    delete DS;
    KvSettle();
    FreeDSObjList();
    UnloadDirectSound();
    delete Source;
  }
  // A source stream of Header bytes then Frames frames of Fmt, every data byte non-silent.
  void MakeSource(const WAVEFORMATEX& Fmt, Cardinal Frames, Cardinal Header = 44) {
    Source = new TMemoryStream;
    std::vector<std::uint8_t> bytes(Header + Frames * Fmt.nBlockAlign, 0xEE);
    // Data bytes run from 1 to 100, never 0 or 128, so they differ from both silence values; the
    // header keeps 0xEE.
    for (std::size_t i = Header; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(1 + i % 100);
    Source->Write(bytes.data(), static_cast<Int64>(bytes.size()));
    Source->SetPosition(Header);
    Ring = new TDSStreamRing(Fields);
    Ring->Source = [this]() -> TStream* { return Source; };
    // DataEnd is the stream's full size and PlayStart the header size, so the whole data chunk is
    // playable.
    const auto end = static_cast<Cardinal>(bytes.size());
    Ring->DataEnd = [end] { return end; };
    Ring->PlayStart = [Header] { return Header; };
  }
  std::vector<std::uint8_t> RingBytes() {
    void *p1 = nullptr, *p2 = nullptr;
    Cardinal n1 = 0, n2 = 0;
    TDirectSoundBuffer* b = Fields.gDSBStreamBuffer;
    // Locks the whole buffer from offset 0 and copies only the first region.
    b->Lock(0, static_cast<Integer>(Fields.gWaveInfo.BuffSize), p1, n1, p2, n2, 0);
    std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(p1),
                                  static_cast<const std::uint8_t*>(p1) + n1);
    b->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));
    return out;
  }

  TDirectSound* DS = nullptr;
  TDSStreamFields Fields;
  TDSStreamRing* Ring = nullptr;
  TMemoryStream* Source = nullptr;
};

TEST_F(RingTest, QuartersAreAQuarterSecondRoundedUpToWholeFrames) {
  // Notify is nAvgBytesPerSec / 4 in integer division, rounded up to whole frames, and Buff is
  // four times that: 3 channels of 16 bits at 22050 give 132300 / 4 = 33075, raised to 33078; mono
  // 16 bits at 11025 give 22050 / 4 = 5512, already whole frames.
  struct Row {
    WORD Channels, Bits;
    DWORD Rate;
    Cardinal Notify, Buff;
  } rows[] = {
      {2, 16, 44100, 44100, 176400}, {1, 16, 11025, 5512, 22048},   {6, 24, 48000, 216000, 864000},
      {1, 8, 11025, 2756, 11024},    {3, 16, 22050, 33078, 132312},  // 33,075 is rounded up to whole frames
                                                                     // of 6 bytes
  };
  for (const Row& r : rows) {
    // Labels each row, e.g. 316 for three channels of 16 bits.
    SCOPED_TRACE(r.Channels * 100 + r.Bits);
    WAVEFORMATEX fmt = KvPcmWaveFormat(r.Channels, r.Bits, r.Rate);
    TDSStreamFields f;
    TDSStreamRing ring(f);
    ring.DSCreateStreamBuff(DS, &fmt, 1000);
    EXPECT_EQ(f.gWaveInfo.NotifySize, r.Notify);
    EXPECT_EQ(f.gWaveInfo.BuffSize, r.Buff);
    EXPECT_EQ(f.gWaveInfo.NotifySize % fmt.nBlockAlign, 0u);
    EXPECT_EQ(f.gWaveInfo.DataSize, 1000u);
    EXPECT_EQ(ring.SilenceByte, r.Bits == 8 ? 128 : 0);
  }
}

TEST_F(RingTest, PrefillOfLessThanAQuarterFindsTheEndAndPadsWithSilence) {
  for (WORD bits : {WORD{8}, WORD{16}}) {
    SCOPED_TRACE(bits);
    WAVEFORMATEX fmt = KvPcmWaveFormat(1, bits, 8000);
    // 100 frames at 8000 Hz are far less than a quarter second, so the prefill reaches the data
    // end.
    MakeSource(fmt, 100);
    Ring->DSCreateStreamBuff(DS, &fmt, 100 * fmt.nBlockAlign);
    Ring->DSPreFill();
    EXPECT_TRUE(Fields.gWaveInfo.FoundEnd);
    EXPECT_EQ(Fields.gWaveInfo.NextWriteOffset, 0u);
    const std::vector<std::uint8_t> b = RingBytes();
    const std::size_t n = 100u * fmt.nBlockAlign;
    EXPECT_TRUE(kvtest::SameBytes(
        b, 0,
        std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(Source->Memory()) + 44,
                                  static_cast<const std::uint8_t*>(Source->Memory()) + 44 + n),
        0, n));
    EXPECT_TRUE(PlayAllSilence(b, n, bits == 8 ? 128 : 0));
    // MakeSource allocates a new ring and source on each pass, so both are freed here and nulled
    // for TearDown.
    delete Ring;
    Ring = nullptr;
    delete Source;
    Source = nullptr;
  }
}

TEST_F(RingTest, PrefillStopsAtTheStopPointOfAShortSelection) {
  WAVEFORMATEX fmt = KvPcmWaveFormat(2, 16, 44100);
  MakeSource(fmt, 88200);  // two seconds
  Ring->DSCreateStreamBuff(DS, &fmt, 88200 * 4);
  // Data is 352800 bytes; StopOffs is the stream size less the stop position 44 + 40000, here
  // 312800, and the prefill stops at that position.
  Fields.gWaveInfo.StopOffs = static_cast<Cardinal>(Source->Size()) - (44 + 40000);
  Ring->DSPreFill();
  const std::vector<std::uint8_t> b = RingBytes();
  // The last byte before the stop point is data, and every byte after it is silence.
  EXPECT_NE(b[39999], 0);
  EXPECT_TRUE(PlayAllSilence(b, 40000, 0));
  EXPECT_TRUE(Fields.gWaveInfo.FoundEnd);  // 40,000 bytes are less than the 44,100 of a quarter
  EXPECT_EQ(Source->Position(), 44 + 40000);
}

TEST_F(RingTest, ARefillRunsWhileTheUserInterfaceThreadWaitsForAWorker) {
  WAVEFORMATEX fmt = KvPcmWaveFormat(2, 16, 44100);
  // Ten seconds of data, so the 176400-byte ring holds only a tenth of it and a refill has data to
  // read.
  MakeSource(fmt, 441000);
  WAVEFORMATEXTENSIBLE ext{};
  DS->SetPrimaryBufferFormat(0, fmt, ext);
  Ring->DSCreateStreamBuff(DS, &fmt, 441000 * 4);
  std::atomic<int> refills{0};
  Ring->DSSetNotify([&](TObject* s, Integer i) {
    Ring->DSNotify(s, i);
    ++refills;
  });
  Ring->DSPreFill();
  Fields.gDSBStreamBuffer->SetPlayPosition(0);
  Fields.gDSBStreamBuffer->Play(DSBPLAY_LOOPING);

  // Moves the device clock past the first quarter second (260 ms), then waits up to about 3 s; the
  // test expects the refill to be counted while the main thread is blocked in WaitFor.
  class Worker : public TThread {
   public:
    explicit Worker(std::atomic<int>& R) : TThread(true), FRefills(R) {}
    void Execute() override {
      AudioAdvanceManualClock(260);
      for (int i = 0; i < 3000 && FRefills.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<int>& FRefills;
  };
  Worker w(refills);
  w.Start();
  w.WaitFor();
  EXPECT_EQ(refills.load(), 1);
  // One refill rewrites the first quarter, so the next write is at 44100 and the source has
  // advanced by the 176400-byte prefill plus 44100.
  EXPECT_EQ(Fields.gWaveInfo.NextWriteOffset, 44100u);
  EXPECT_GE(Fields.gWaveInfo.Progress, 44100u);
  EXPECT_EQ(Source->Position(), 44 + 176400 + 44100);
  // Stopping releases the stream buffer and returns the source to the play start at 44.
  Ring->DSStop(12);
  EXPECT_EQ(Fields.gDSBStreamBuffer, nullptr);
  EXPECT_EQ(Source->Position(), 44);
}

}  // namespace
