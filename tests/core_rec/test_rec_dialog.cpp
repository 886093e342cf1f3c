// The New File dialog, the limit's refusals, the level indicators, and the DirectSound
// layer's start-up work in the editor (device list, the missing library's box).
#include "RecTestSupport.h"
#include "U_DS_Infce2.h"

namespace {

// The dialog is built directly rather than shown modally, so its defaults can be read at once: PCM
// rate index 7, EXTENSIBLE rate index 2, limit unit 1 (milliseconds) with "1000", and limit
// controls disabled until the limit box is ticked.
TEST_F(RecTest, DialogSwitchesPanelsAndLimitControls) {
  CreateForm();
  TNewFleDlg1 d(Form);
  EXPECT_EQ(d.Caption(), "New File");
  EXPECT_TRUE(d.PCMPnl->Visible());
  EXPECT_FALSE(d.EXTPnl->Visible());
  EXPECT_EQ(d.PCMSRGrp->ItemIndex(), 7);
  EXPECT_EQ(d.EXTSRGrp->ItemIndex(), 2);
  EXPECT_EQ(d.EXTBitsGrp->ItemIndex(), 1);
  EXPECT_EQ(d.LimitRGrp->ItemIndex(), 1);
  EXPECT_EQ(d.LimitEdit->Text(), "1000");
  EXPECT_EQ(d.LimitEdit->MaxLength(), 9);
  EXPECT_FALSE(d.LimitEdit->Enabled());
  EXPECT_FALSE(d.LimitRGrp->Enabled());

  // Ticking the EXTENSIBLE box both hides and disables the PCM panel, and unticking brings it
  // back.
  d.ExtChkBx->SetChecked(true);
  EXPECT_TRUE(d.EXTPnl->Visible());
  EXPECT_TRUE(d.EXTPnl->Enabled());
  EXPECT_FALSE(d.PCMPnl->Visible());
  EXPECT_FALSE(d.PCMPnl->Enabled());
  d.ExtChkBx->SetChecked(false);
  EXPECT_TRUE(d.PCMPnl->Visible());

  d.LimitChkBox->SetChecked(true);
  EXPECT_TRUE(d.LimitEdit->Enabled());
  EXPECT_TRUE(d.LimitRGrp->Enabled());
  EXPECT_TRUE(d.LmtSTxt2->Enabled());
  const char* units[3] = {"Samples", "Milliseconds", "Bytes"};
  // The order 0, 2, 1 shows that each caption comes from the index just set and not from stepping
  // through the units, and it ends on milliseconds, the default.
  for (int i : {0, 2, 1}) {
    d.LimitRGrp->SetItemIndex(i);
    EXPECT_EQ(d.LmtSTxt2->Caption(), units[i]);
  }
}

// Each refused OK is answered by a message and then the dialog again. The reopened dialog has its
// limit text back at "1000", while the rate, bits and limit box that RecLimit8k set (index 0 each,
// limit on) are kept.
TEST_F(RecTest, BadLimitsAreRefusedAndTheDialogComesBackWithTheOtherChoicesKept) {
  CreateForm();
  Driver->expectModal<TNewFleDlg1>([](ModalHandle& h) {
    auto* d = h.form<TNewFleDlg1>();
    RecApplyChoice(*d, RecLimit8k("12x"), h);
    h.click(d->Button1);
  });
  Driver->expectMessage("Numeric Input Required!");
  Driver->expectModal<TNewFleDlg1>([](ModalHandle& h) {
    auto* d = h.form<TNewFleDlg1>();
    EXPECT_EQ(d->LimitEdit->Text(), "1000");
    EXPECT_EQ(d->PCMBitsGrp->ItemIndex(), 0);
    EXPECT_EQ(d->PCMSRGrp->ItemIndex(), 0);
    EXPECT_TRUE(d->LimitChkBox->Checked());
    d->LimitEdit->SetText("3599001");  // one past 3,599 seconds
    h.click(d->Button1);
  });
  Driver->expectMessage("Input Out of Range !");
  Driver->expectModal<TNewFleDlg1>([](ModalHandle& h) {
    auto* d = h.form<TNewFleDlg1>();
    EXPECT_EQ(d->LimitEdit->Text(), "1000");
    // Index 2 sets the limit unit to bytes, so "0" is tested here as a byte count.
    d->LimitRGrp->SetItemIndex(2);  // bytes: below one frame is refused too
    d->LimitEdit->SetText("0");
    h.click(d->Button1);
  });
  Driver->expectMessage("Input Out of Range !");
  // Button2 cancels the last dialog, and the queued expectations are consumed in order when
  // New1Click runs.
  Driver->expectModal<TNewFleDlg1>([](ModalHandle& h) { h.click(h.form<TNewFleDlg1>()->Button2); });
  Form->New1Click(nullptr);
  // One beep for each of the three refusals. Nothing was opened: no record stream, no input
  // device, and New stays enabled.
  EXPECT_EQ(Driver->Beeps.size(), 3u);
  EXPECT_EQ(Form->gRecStream, nullptr);
  EXPECT_FALSE(Form->gfWavInDeviceOpen);
  EXPECT_TRUE(Form->New1->Enabled());
}

// 3,599 seconds is the most each unit takes.
TEST_F(RecTest, TheLongestLimitOfEachUnitIsTaken) {
  struct Row {
    int Unit;
    const char* Text;
    Cardinal Bytes;
  };
  // 8-bit mono at 8,000 Hz: R x 3,599 = 28,792,000 frames, one byte each.
  const Row rows[] = {{0, "28792000", 28792000u}, {1, "3599000", 28792000u}, {2, "28792000", 28792000u}};
  CreateForm();
  SetInput(kvtest::WavSpec::Pcm(1, 8, 8000), RecPattern(100));
  // Each row starts a recording only to read gfRecTime, the limit in bytes. For example, 3,599,000
  // ms × 8,000 frames/s ÷ 1,000 = 28,792,000 one-byte frames.
  for (const Row& r : rows) {
    RecChoice c{false, 0, 0, 0};
    c.Limit = true;
    c.LimitUnit = r.Unit;
    c.LimitText = r.Text;
    StartRecording(c);
    EXPECT_EQ(Form->gfRecTime, r.Bytes) << r.Unit;
    // The 100-byte input never reaches the limit, so Stop ends the recording. The cancelled save
    // discards it before the next row.
    KvClick(Form->StopSpeedButton1);
    Driver->expectSaveDialogCancel();
    RecordUntilEnd();
  }
}

TEST_F(RecTest, LevelIndicatorsFollowThePeaksOfTheLastBuffer) {
  struct Row {
    std::uint16_t Bits;
    std::int32_t Left, Right;
    TColor L[4];
  };
  // A negative peak counts by its size: -32768 lights all four left dots, where 30000 lights
  // three.
  const Row rows[] = {
      {16, 30000, 50, {clLime, clYellow, clRed, clBlack}},
      {16, -32768, 26000, {clLime, clYellow, clRed, clRed}},
      {8, 90, 0, {clLime, clYellow, clBlack, clBlack}},
  };
  CreateForm();
  ASSERT_TRUE(Form->gfUseRecLevel);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Bits);
    std::vector<std::int32_t> s;
    // Left samples sit on even frames and right samples on every third frame, so each channel's
    // peak is its row value.
    for (int f = 0; f < 40000; ++f) {
      s.push_back(f % 2 == 0 ? r.Left : 0);
      s.push_back(f % 3 == 0 ? r.Right : 0);
    }
    kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, r.Bits, 44100);
    spec.SetSamples(s);
    SetInput(spec, spec.data);
    StartRecording({false, 7, r.Bits == 8 ? 0 : 1, 1});
    EXPECT_TRUE(Form->ClipPnl1->Visible());
    EXPECT_FALSE(Form->EditPanel1->Visible());
    // Two 100 ms steps let at least one buffer come back, and the dots show that buffer's peaks.
    KvAdvanceSettled(100);
    KvAdvanceSettled(100);
    ASSERT_GE(Form->gfFillInBuffs, 1);
    const TShape* left[4] = {Form->LClipDot1, Form->LClipDot2, Form->LClipDot3, Form->LClipDot4};
    const TShape* right[4] = {Form->RClipDot1, Form->RClipDot2, Form->RClipDot3, Form->RClipDot4};
    const TColor rightWant[2][4] = {{clBlack, clBlack, clBlack, clBlack},
                                    {clLime, clYellow, clBlack, clBlack}};
    // The right channel lights lime and yellow only above these levels. Row values 50 and 0 stay
    // dark.
    const bool rightUp = r.Right > (r.Bits == 8 ? 80 : 25000);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(left[i]->Brush()->Color(), r.L[i]) << i;
      EXPECT_EQ(right[i]->Brush()->Color(), rightWant[rightUp ? 1 : 0][i]) << i;
    }
    KvClick(Form->StopSpeedButton1);
    Driver->expectSaveDialogCancel();
    RecordUntilEnd();
  }
}

TEST_F(RecTest, StartUpListsTheDirectSoundDevicesWithTheDefaultFirst) {
  CreateForm();
  ASSERT_EQ(DSDeviceListCount(), 2);  // the default device and the null backend's output
  // The default device, GUID_NULL, is listed first.
  EXPECT_EQ(DSDevices[0].DevGuid, GUID_NULL);
  EXPECT_EQ(DSDevices[1].DevName, "Null Audio Output");
  EXPECT_NE(pDirectSoundCreate8, nullptr);
}

// Start-up shows one error box and goes on with no devices and no DirectSound entry point, and
// recording through New stays available.
TEST_F(RecTest, WithoutTheDirectSoundLibraryStartUpShowsTheLoadBoxAndGoesOn) {
  ASSERT_TRUE(UnregisterBuiltinModule("DSound.dll"));
  Driver->expectMessage("Direct Sound Load Error !\r\nPlease Switch to Wave Audio");
  CreateForm();
  ASSERT_EQ(Driver->Messages.size(), 1u);
  EXPECT_EQ(Driver->Messages[0].Type, mtError);
  EXPECT_EQ(DSDeviceListCount(), 0);
  EXPECT_EQ(pDirectSoundCreate8, nullptr);
  EXPECT_TRUE(Form->New1->Enabled());
}

}  // namespace
