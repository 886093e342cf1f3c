// "Audio Playback...": the dialog's choices are stored in the route fields and the output is
// reopened on the new route only when something changed.
#include "PlayTestSupport.h"
#include "U_AudioDev.h"
#include "U_DS_Infce2.h"

namespace {

// One dialog run: Choose acts on the open dialog, which then closes with Result; the remaining
// fields are the expected stored kinds, list indices and gfUseSndDev, and Reopened says whether
// the output was closed and opened again.
struct DeviceCase {
  const char* Name;
  std::function<void(ModalHandle&)> Choose;
  TModalResult Result;
  Integer Pcm, Ext, PcmDev, ExtDev, Route;
  bool Reopened;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const DeviceCase& C, std::ostream* Os) { *Os << C.Name; }

class PlayDevice : public PlayTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(PlayDevice, StoresTheChoiceAndReopensOnChange) {
  const DeviceCase& c = GetParam();
  CreateForm();
  ASSERT_GE(DSDeviceCount, 2);  // the default device and the null device
  OpenFixture(std::string(c.Name) + ".wav", PlayRamp(kvtest::WavSpec::Pcm(2, 16), 1000));
  // A marker caption: a reopen sets it back to "STOPPED", so it tells a reopen apart from a dialog
  // that changed nothing.
  Form->WavModeTxt1->SetCaption("untouched");
  Driver->expectModal<TAudioDevDlg>([&](ModalHandle& h) {
    auto* d = h.form<TAudioDevDlg>();
    EXPECT_EQ(d->Caption(), "Audio Playback Device Dialog...");
    EXPECT_TRUE(d->PCM_WA_RBtn->Checked());
    EXPECT_TRUE(d->EXT_WYS_RBtn->Checked());
    // The PCM wave choice leaves the device list disabled, though it still lists one entry per
    // DirectSound device.
    EXPECT_FALSE(d->PCM_CmbBx->Enabled());
    EXPECT_EQ(d->PCM_CmbBx->Items()->Count(), DSDeviceCount);
    if (c.Choose) c.Choose(h);
    h.close(c.Result);
  });
  KvClickMenu(Form->AudioDevice);
  EXPECT_EQ(Form->gfPCMSndDev, c.Pcm);
  EXPECT_EQ(Form->gfExtSndDev, c.Ext);
  EXPECT_EQ(Form->gfPCMDSDevice, c.PcmDev);
  EXPECT_EQ(Form->gfEXTDSDevice, c.ExtDev);
  // The open file is PCM, so in every case the expected route equals the PCM kind (1 for
  // DirectSound, 0 for wave output) and exactly one output is open to match.
  EXPECT_EQ(Form->gfUseSndDev, c.Route);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), c.Reopened ? "STOPPED" : "untouched");
  EXPECT_EQ(Form->gfDSDeviceOpen, c.Route == 1);
  EXPECT_EQ(Form->gfWavOutDeviceOpen, c.Route == 0);
}

std::vector<DeviceCase> DeviceCases() {
  return {
      {"OkUntouched", nullptr, mrOk, 0, 1, 0, 0, 0, false},
      {"Cancel", [](ModalHandle& h) { h.click(h.form<TAudioDevDlg>()->PCM_DS_RBtn); }, mrCancel, 0, 1, 0, 0,
       0, false},
      {"PcmDirectSoundSecondDevice",
       [](ModalHandle& h) {
         auto* d = h.form<TAudioDevDlg>();
         // Choosing DirectSound enables the list and its label; index 1 is the second device,
         // stored as gfPCMDSDevice 1 with PCM kind 1.
         h.click(d->PCM_DS_RBtn);
         EXPECT_TRUE(d->PCM_CmbBx->Enabled());
         EXPECT_TRUE(d->STxt1->Enabled());
         d->PCM_CmbBx->SetItemIndex(1);
       },
       mrOk, 1, 1, 1, 0, 1, true},
      // A PCM file open: the EXTENSIBLE choice still closes and reopens, on the same route.
      {"ExtDirectSoundWhilePcmOpen",
       [](ModalHandle& h) {
         auto* d = h.form<TAudioDevDlg>();
         // The EXTENSIBLE kind becomes 2 and its device 1, yet the route stays 0 because the open
         // file is PCM.
         h.click(d->EXT_DS_RBtn);
         d->EXT_CmbBx->SetItemIndex(1);
       },
       mrOk, 0, 2, 0, 1, 0, true},
      // Going back to wave output returns the list to its first device.
      {"BackToWaveResetsTheList",
       [](ModalHandle& h) {
         auto* d = h.form<TAudioDevDlg>();
         // Picking a device and then going back to wave output leaves index 0 stored, so nothing
         // differs and no reopen happens.
         h.click(d->PCM_DS_RBtn);
         d->PCM_CmbBx->SetItemIndex(1);
         h.click(d->PCM_WA_RBtn);
         EXPECT_EQ(d->PCM_CmbBx->ItemIndex(), 0);
         EXPECT_FALSE(d->PCM_CmbBx->Enabled());
       },
       mrOk, 0, 1, 0, 0, 0, false},
  };
}

INSTANTIATE_TEST_SUITE_P(All, PlayDevice, ::testing::ValuesIn(DeviceCases()),
                         [](const ::testing::TestParamInfo<DeviceCase>& i) {
                           return std::string(i.param.Name);
                         });

TEST_F(PlayTest, DeviceDialogShowsTheStoredDevicesAndKinds) {
  // Kinds 1 and 2 are stored before the dialog opens, so both DirectSound buttons start checked
  // and both lists enabled.
  CreateForm(1, 2);
  Form->gfPCMDSDevice = 1;
  Driver->expectModal<TAudioDevDlg>([&](ModalHandle& h) {
    auto* d = h.form<TAudioDevDlg>();
    EXPECT_TRUE(d->PCM_DS_RBtn->Checked());
    EXPECT_TRUE(d->EXT_DS_RBtn->Checked());
    EXPECT_EQ(d->PCM_CmbBx->ItemIndex(), 1);
    EXPECT_EQ(d->EXT_CmbBx->ItemIndex(), 0);
    EXPECT_TRUE(d->PCM_CmbBx->Enabled());
    EXPECT_TRUE(d->EXT_CmbBx->Enabled());
    // Switching EXTENSIBLE back to wave output stores kind 1 while the PCM device index 1 is kept.
    h.click(d->EXT_WYS_RBtn);
    h.click(d->OKBtn);
  });
  KvClickMenu(Form->AudioDevice);
  // No output open: only the fields change.
  EXPECT_EQ(Form->gfExtSndDev, 1);
  EXPECT_EQ(Form->gfPCMDSDevice, 1);
  EXPECT_FALSE(Form->gfWavOutDeviceOpen || Form->gfDSDeviceOpen);
}

}  // namespace
