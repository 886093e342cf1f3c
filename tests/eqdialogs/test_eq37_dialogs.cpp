// The 3- and 7-band equalizer dialogs: Apply against their banks' own runs (the 3-band one
// with its five derived gains), previews of many channels without a warning, their route-3
// chunk sizes, and a registry left as it was at close.
#include <map>

#include "EqDialogsFixture.h"
#include "U_EQ15_Real.h"
#include "U_EQ3_Real.h"
#include "U_EQ7_Real.h"

namespace {

// Every value of the equalizer keys, by key and name.
std::map<String, std::vector<Byte>> EqRegistrySnapshot() {
  std::map<String, std::vector<Byte>> m;
  for (const TEqPresetKind* k : {&kEq3Presets, &kEq7Presets, &kEq15Presets})
    for (const String& key : {String(k->Key), String(k->Key) + "\\" + kEqDfltPrstKey}) {
      TRegistry reg;
      reg.SetRootKey(HKEY_CURRENT_USER);
      if (!reg.OpenKey(key, false)) continue;
      std::vector<String> names;
      reg.GetValueNames(names);
      for (const String& n : names) {
        std::vector<Byte> v(static_cast<std::size_t>(reg.GetDataSize(n)));
        reg.ReadBinaryData(n, v.data(), static_cast<Integer>(v.size()));
        m[key + "|" + n] = v;
      }
    }
  return m;
}

}  // namespace

// LOW +6, MID 0, HI -6 dB: the five gains +6, +2, 0, -3, -6 dB.
TEST_F(EqDialogsTest, ThreeBandApplyMatchesBankAndLeavesRegistry) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 5001));
  const auto input = WorkData();
  std::map<String, std::vector<Byte>> atOpen;
  Driver->expectModal<TEQ3_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ3_Real>();
    EXPECT_EQ(d->Caption(), "3 Band EQ with Real Time Preview...");
    d->BandTkBr[0]->SetPosition(-6);
    d->BandTkBr[2]->SetPosition(6);
    d->Gains->GChTkBr[1]->SetPosition(1);
    EXPECT_EQ(d->LvlST[2]->Caption(), "-6");
    KvPump();
    KvSaveShot(d, "eq3_stereo");
    atOpen = EqRegistrySnapshot();
    h.click(d->ApplyBtn);
  });
  Form->EQ3Click(nullptr);
  EXPECT_EQ(EqRegistrySnapshot(), atOpen);
  EXPECT_EQ(atOpen.count(String(kEq3Presets.Key) + "|Defaults"), 1u);
  const Single chan[2] = {1.0f, 0.891f};
  EXPECT_EQ(WorkData(),
            EqBankRun(TEqBank::Eq3, input, 2, 16, 0, {1.995f, 1.258f, 1.0f, 0.707f, 0.501f}, chan));
}

TEST_F(EqDialogsTest, SevenBandApplyMatchesBankAndLeavesRegistry) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(1, 16, 48000);
  s.SetSamples(BusyInput(4003, 1, 16, 4));
  Open("m.wav", s);
  const auto input = WorkData();
  std::map<String, std::vector<Byte>> atOpen;
  Driver->expectModal<TEQ7_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ7_Real>();
    d->BandTkBr[1]->SetPosition(-15);
    d->BandTkBr[5]->SetPosition(15);
    KvPump();
    KvSaveShot(d, "eq7_mono");
    atOpen = EqRegistrySnapshot();
    h.click(d->ApplyBtn);
  });
  Form->EQ7Click(nullptr);
  EXPECT_EQ(EqRegistrySnapshot(), atOpen);
  const Single chan[1] = {1.0f};
  EXPECT_EQ(WorkData(), EqBankRun(TEqBank::Eq7, input, 1, 16, 1, {1, 5.623f, 1, 1, 1, 0.177f, 1}, chan));
}

// Four channels on route 3, every box the launcher checks equalized: no warning, and the
// route-3 chunks of each dialog.
TEST_F(EqDialogsTest, ManyChannelPreviewsNeedNoWarning) {
  CreateForm(0, 1);
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(4, 16);
  s.SetSamples(BusyInput(20000, 4, 16, 6));
  Open("four.wav", s);
  int chunks7 = 0, chunks3 = 0;
  Driver->expectModal<TEQ7_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ7_Real>();
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(d->ChChkBx[c]->Checked()) << c;
    KvPump();
    KvSaveShot(d, "eq7_route3");
    PreviewToEnd(h, d);
    chunks7 = d->ChunksRun();
    h.click(d->CancelBtn);
  });
  Form->EQ7Click(nullptr);
  Driver->expectModal<TEQ3_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ3_Real>();
    // Only the channels heard start checked.
    EXPECT_TRUE(d->ChChkBx[0]->Checked());
    EXPECT_TRUE(d->ChChkBx[1]->Checked());
    EXPECT_FALSE(d->ChChkBx[2]->Checked());
    h.click(d->ChChkBx[2]);
    h.click(d->ChChkBx[3]);
    KvPump();
    KvSaveShot(d, "eq3_route3");
    PreviewToEnd(h, d);
    chunks3 = d->ChunksRun();
    h.click(d->CancelBtn);
  });
  Form->EQ3Click(nullptr);
  EXPECT_EQ(chunks7, 3);  // 8,192-frame chunks
  EXPECT_EQ(chunks3, 2);  // 16,384-frame chunks
  EXPECT_FALSE(Form->gfModified);
}
