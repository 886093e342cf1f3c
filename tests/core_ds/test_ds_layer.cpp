// The library binding, the device list, the result check and the buffer operations.
#include <cstring>

#include "DSLayerTestUtil.h"

namespace {

// Removing the built-in DSound.dll module makes LoadDirectSound fail. After the one load box,
// every later call on device and buffer objects must give neutral results and never reach an
// interface.
TEST_F(DSLayerTest, MissingLibraryShowsTheLoadMessageAndLeavesEverythingInert) {
  ASSERT_TRUE(UnregisterBuiltinModule("DSound.dll"));
  EXPECT_FALSE(LoadDirectSound());
  ASSERT_EQ(DSTestBoxes().size(), 1u);
  EXPECT_EQ(DSTestBoxes()[0], "Direct Sound Load Error !\r\nPlease Switch to Wave Audio");
  // Cleared here so that TearDown's check for an empty box list only catches boxes raised after
  // the load failure.
  DSTestClearBoxes();
  EXPECT_EQ(hDSoundLib, nullptr);
  // With no library bound, enumeration adds neither the default entry nor any device.
  EnumDSDevices();
  EXPECT_EQ(DSDeviceCount, 0);
  EXPECT_TRUE(DSDevices.empty());
  // A device object made anyway has no interface; nothing it offers may call into one.
  TDirectSound ds(0, 0);
  EXPECT_EQ(ds.DSInterface(), nullptr);
  WAVEFORMATEX fmt = KvPcmWaveFormat(2, 16, 44100);
  TDirectSoundBuffer* buf = DSTestStreamBuffer(ds, fmt, 1024);
  EXPECT_EQ(buf->DSBInterface(), nullptr);
  // The counts start at 1, so the expected 0 proves Lock wrote its outputs instead of leaving them
  // untouched.
  void *p1 = nullptr, *p2 = nullptr;
  Cardinal n1 = 1, n2 = 1;
  buf->Lock(0, 1024, p1, n1, p2, n2, 0);
  EXPECT_EQ(p1, nullptr);
  EXPECT_EQ(n1, 0u);
  buf->Play(1);
  EXPECT_EQ(buf->PlayPosition(), 0u);
  // Of the operations tried here, setting notification positions is the one that reports the
  // missing interface by throwing EDirectSoundError, and it still shows no box.
  EXPECT_THROW(buf->SetNotificationPositions(1, std::vector<Integer>{4}.data()), EDirectSoundError);
  EXPECT_TRUE(DSTestBoxes().empty());
}

// Entry 0 is the default device with GUID_NULL. Entries 1 to N follow the selected audio device's
// outputs in order, so the count is the number of outputs plus one.
TEST_F(DSLayerTest, DeviceListStartsWithTheDefaultDeviceWithoutGuid) {
  ASSERT_TRUE(LoadDirectSound());
  EnumDSDevices();
  const auto outputs = kvaudio::CurrentAudioDevice()->OutputDevices();
  ASSERT_EQ(DSDeviceCount, static_cast<Integer>(outputs.size()) + 1);
  ASSERT_EQ(DSDevices.size(), static_cast<std::size_t>(DSDeviceCount));
  EXPECT_EQ(DSDevices[0].DevGuid, GUID_NULL);
  EXPECT_FALSE(DSDevices[0].DevName.empty());
  for (std::size_t i = 1; i < DSDevices.size(); ++i) {
    EXPECT_EQ(DSDevices[i].DevName, outputs[i - 1].name);
    EXPECT_NE(DSDevices[i].DevGuid, GUID_NULL);
  }
  // Every entry opens its device; the list of live objects follows them.
  for (Integer i = 0; i < DSDeviceCount; ++i) {
    auto* ds = new TDirectSound(i, 0);
    EXPECT_NE(ds->DSInterface(), nullptr) << i;
    // IndexOf of 0 shows that each new object is put in DSObjList. Deleting it must take it out
    // again, leaving a count of 0 before the next iteration.
    EXPECT_EQ(DSObjList->IndexOf(ds), 0);
    delete ds;
    EXPECT_EQ(DSObjList->Count(), 0);
  }
  // A second start-up enumerates afresh instead of appending.
  InitDSLists();
  EnumDSDevices();
  // An appended list would count twice the outputs plus two here.
  EXPECT_EQ(DSDeviceCount, static_cast<Integer>(outputs.size()) + 1);
}

// Each box is "DirectSound call failed: ", then the value in upper-case hex with no leading zeros
// (1 shows as "1"), then a carriage return and the description. Values without a description get
// "Unrecognized error value.".
TEST_F(DSLayerTest, CheckDSResultShowsOneBoxWithTheValueAndItsText) {
  struct Row {
    DWORD Value;
    const char* Text;
  };
  const Row rows[] = {
      {0x88780064u, "DirectSound call failed: 88780064\rThe specified WAVE format is not supported"},
      {0x8878000Au,
       "DirectSound call failed: 8878000A\rThe call failed because resources (such as a priority "
       "level) were already being used by another caller."},
      {0x80070057u,
       "DirectSound call failed: 80070057\rAn invalid parameter was passed to the returning function."},
      {0x887800AAu,
       "DirectSound call failed: 887800AA\rThe Initialize() member on the Direct Sound Object has not "
       "been called or called successfully before calls to other members."},
      {0x80004002u, "DirectSound call failed: 80004002\rUnrecognized error value."},
      {1u, "DirectSound call failed: 1\rUnrecognized error value."},
  };
  for (const Row& r : rows) {
    DSTestClearBoxes();
    CheckDSResult(static_cast<HRESULT>(r.Value));
    ASSERT_EQ(DSTestBoxes().size(), 1u) << std::hex << r.Value;
    EXPECT_EQ(DSTestBoxes()[0], r.Text);
  }
  DSTestClearBoxes();
  // DS_OK shows no box at all.
  CheckDSResult(DS_OK);
  EXPECT_TRUE(DSTestBoxes().empty());
}

TEST_F(DSLayerTest, BufferLocksTwoRegionsAtTheWrapAndPlaysOnTheDeviceClock) {
  ASSERT_TRUE(LoadDirectSound());
  EnumDSDevices();
  auto* ds = new TDirectSound(0, 0);
  WAVEFORMATEX fmt = KvPcmWaveFormat(2, 16, 8000);  // 32 bytes a millisecond
  TDirectSoundBuffer* buf = DSTestStreamBuffer(*ds, fmt, 32000);
  ASSERT_NE(buf->DSBInterface(), nullptr);
  EXPECT_EQ(ds->BufferCount(), 2);  // the primary buffer and this one

  void *p1 = nullptr, *p2 = nullptr;
  Cardinal n1 = 0, n2 = 0;
  // In a 32000-byte ring, 4000 bytes from 30000 split into 2000 bytes up to the end (n1) and 2000
  // bytes from the start (n2).
  buf->Lock(30000, 4000, p1, n1, p2, n2, 0);
  EXPECT_EQ(n1, 2000u);
  EXPECT_EQ(n2, 2000u);
  ASSERT_NE(p2, nullptr);
  std::memset(p1, 1, n1);
  std::memset(p2, 2, n2);
  buf->Unlock(p1, static_cast<Integer>(n1), p2, static_cast<Integer>(n2));

  buf->SetPlayPosition(0);
  buf->Play(1);
  // 100 ms on the manual clock at 32 bytes a millisecond moves the play cursor 3200 bytes. After
  // Stop, another 100 ms leaves it at 3200.
  ASSERT_TRUE(AudioAdvanceManualClock(100));
  EXPECT_EQ(buf->PlayPosition(), 3200u);
  buf->Stop();
  ASSERT_TRUE(AudioAdvanceManualClock(100));
  EXPECT_EQ(buf->PlayPosition(), 3200u);
  // The play position can be set while the buffer is stopped, and it reads back exactly.
  buf->SetPlayPosition(320);
  EXPECT_EQ(buf->PlayPosition(), 320u);

  // Freeing the device frees its buffers.
  delete ds;
  EXPECT_EQ(DSObjList->Count(), 0);
}

TEST_F(DSLayerTest, PrimaryFormatTakesTheExtensibleRecordWhenAsked) {
  ASSERT_TRUE(LoadDirectSound());
  TDirectSound ds(0, 0);
  ds.SetCooperativeLevel(nullptr, 2);
  WAVEFORMATEX pcm = KvPcmWaveFormat(2, 16, 44100);
  WAVEFORMATEXTENSIBLE ext{};
  ext.Format = KvPcmWaveFormat(6, 24, 48000);
  ext.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  ext.Format.cbSize = 22;
  ext.Samples.wValidBitsPerSample = 24;
  ext.dwChannelMask = 0x3F;
  ext.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  // A first argument of 1 selects the extensible six-channel 24-bit record. A first argument of 0
  // selects the plain PCM one, and both are accepted.
  EXPECT_EQ(ds.SetPrimaryBufferFormat(1, pcm, ext), 0);
  EXPECT_EQ(ds.SetPrimaryBufferFormat(0, pcm, ext), 0);
  // A format the platform refuses: the one box, and the result handed back.
  WAVEFORMATEX bad = pcm;
  // Only the tag differs from the PCM record accepted just above.
  bad.wFormatTag = 0x55;
  EXPECT_NE(ds.SetPrimaryBufferFormat(0, bad, ext), 0);
  ASSERT_EQ(DSTestBoxes().size(), 1u);
  EXPECT_EQ(DSTestBoxes()[0], "SetFormat(PriBuff) failed");
  // Cleared so that TearDown's empty-box check holds.
  DSTestClearBoxes();
}

}  // namespace
