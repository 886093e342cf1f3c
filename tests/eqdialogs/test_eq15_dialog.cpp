// The 15-band equalizer dialog: Apply against the bank's own run, the preview that plays
// Apply's data, Esc in Apply, route 3 on a 6-channel 24-bit 96 kHz file, the channel warning
// and its stored word, and the launcher's refusal.
#include <atomic>
#include <thread>

#include "EqDialogsFixture.h"
#include "U_ChWarn.h"
#include "U_EQ15_Real.h"
#include "WinShell.h"

namespace {

// Band 1 at +6 dB, band 8 at -4 dB, the rest 0 dB: the gains of the table's entries.
void SetBands(TEQ15_Real* D) {
  D->BandTkBr[0]->SetPosition(-6);
  D->BandTkBr[7]->SetPosition(4);
}
const std::vector<Single> kBandGains = {1.995f, 1, 1, 1, 1, 1, 1, 0.630f, 1, 1, 1, 1, 1, 1, 1};

// Channel Ch's samples of interleaved Bytes-wide frames.
std::vector<std::uint8_t> ChannelBytes(const std::vector<std::uint8_t>& D, int Chans, int Bytes, int Ch) {
  std::vector<std::uint8_t> r;
  for (std::size_t i = static_cast<std::size_t>(Ch * Bytes); i + Bytes <= D.size();
       i += static_cast<std::size_t>(Chans * Bytes))
    r.insert(r.end(), D.begin() + static_cast<std::ptrdiff_t>(i),
             D.begin() + static_cast<std::ptrdiff_t>(i + Bytes));
  return r;
}

}  // namespace

TEST_F(EqDialogsTest, PreviewFromFrameOneThenApplyMatchBank) {
  CreateForm(0);
  Open("eq.wav", EqBusy16(2, 30001));
  const auto input = WorkData();
  CaptureAs("eq-prev.wav");
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    EXPECT_EQ(d->ChChkBx[0]->Caption(), "Left");
    EXPECT_FALSE(d->ChChkBx[1]->Enabled());
    EXPECT_TRUE(d->ChChkBx[1]->Checked());
    EXPECT_EQ(d->PriorityRGrp->ItemIndex(), 1);
    SetBands(d);
    d->Gains->GChTkBr[0]->SetPosition(3);   // -3 dB
    d->Gains->GChTkBr[1]->SetPosition(-2);  // +2 dB
    EXPECT_EQ(d->LvlST[0]->Caption(), "6");
    EXPECT_EQ(d->Gains->GLvlST[0]->Caption(), "-3");
    KvPump();
    KvSaveShot(d, "eq15_stereo");
    PreviewToEnd(h, d);
    EXPECT_TRUE(d->RTPrvBtn->Visible());
    EXPECT_TRUE(d->CntrlPnl->Visible());
    h.click(d->ApplyBtn);
  });
  Form->EQ15Click(nullptr);
  const Single chan[2] = {0.707f, 1.258f};
  const auto expected = EqBankRun(TEqBank::Eq15, input, 2, 16, 0, kBandGains, chan);
  EXPECT_EQ(WorkData(), expected);
  EXPECT_NE(expected, input);
  const kvtest::ParsedWav cap = Captured();
  ASSERT_EQ(cap.data.size(), expected.size());
  EXPECT_EQ(cap.data, expected);
  EXPECT_TRUE(Form->gfModified);
}

TEST_F(EqDialogsTest, EscInApplyLeavesTheFile) {
  CreateForm();
  Open("long.wav", EqBusy16(2, 600000));
  const auto before = WorkData();
  std::atomic<bool> done{false};
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    SetBands(h.form<TEQ15_Real>());
    std::thread presser([&] {
      while (!done) {
        KvTestPressEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    h.click(h.form<TEQ15_Real>()->ApplyBtn);
    done = true;
    presser.join();
  });
  Form->EQ15Click(nullptr);
  EXPECT_EQ(WorkData(), before);
  EXPECT_FALSE(Form->gfModified);
}

// One tap of Esc while a preview plays, between two chunks, stops it at the next chunk's
// test, on wave output and on DirectSound.
TEST_F(EqDialogsTest, OneTapOfEscStopsAPreview) {
  for (const Integer pcmKind : {0, 1}) {
    SCOPED_TRACE(pcmKind);
    CreateForm(pcmKind);
    Open("tap.wav", EqBusy16(2, 600000));
    Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
      auto* d = h.form<TEQ15_Real>();
      h.click(d->RTPrvBtn);
      KvSettle();
      KvAdvanceSettled(300);
      ASSERT_FALSE(d->RTPrvBtn->Visible());
      const int chunks = d->ChunksRun();
      KvTestPressEscape();
      int t = 0;
      for (; t < 3000 && !d->RTPrvBtn->Visible(); t += 50) KvAdvanceSettled(50);
      EXPECT_TRUE(d->RTPrvBtn->Visible()) << "still playing after " << t << " ms";
      EXPECT_GT(d->ChunksRun(), chunks);
      h.click(d->CancelBtn);
    });
    Form->EQ15Click(nullptr);
    Driver->verify();
    DestroyForm();
  }
}

// Six channels, 24-bit, 96 kHz on route 3: the warning's CONTINUE with its box set, the two
// heard channels equal to Apply's, and the choice stored at close.
TEST_F(EqDialogsTest, Route3SixChannels24Bit96kAndContinue) {
  CreateForm(0, 1);
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(6, 24, 0x3F, 96000);
  s.SetSamples(BusyInput(20000, 6, 24, 9));
  Open("six.wav", s);
  ASSERT_EQ(Form->gfUseSndDev, 3);
  const auto input = WorkData();
  CaptureAs("six-prev.wav");
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    EXPECT_TRUE(d->PlayChSelPnl->Visible());
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(d->ChChkBx[c]->Checked()) << c;
    EXPECT_FALSE(d->ChChkBx[6]->Visible());
    SetBands(d);
    KvPump();
    KvSaveShot(d, "eq15_route3");
    h.driver().expectModal<TChWarningDlg>([](ModalHandle& w) {
      auto* dlg = w.form<TChWarningDlg>();
      KvPump();
      KvSaveShot(dlg, "eq15_warning");
      w.click(dlg->ShowWarnChkBx);
      w.click(dlg->OKBtn);
    });
    PreviewToEnd(h, d);
    EXPECT_FALSE(d->fShowWarn);
    h.click(d->ApplyBtn);
  });
  Form->EQ15Click(nullptr);
  const Single chan[6] = {1, 1, 1, 1, 1, 1};
  const auto expected = EqBankRun(TEqBank::Eq15, input, 6, 24, 2, kBandGains, chan);
  EXPECT_EQ(WorkData(), expected);
  const kvtest::ParsedWav cap = Captured();
  ASSERT_EQ(cap.channels, 2);
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(ChannelBytes(cap.data, 2, 3, c), ChannelBytes(expected, 6, 3, c)) << c;
  EXPECT_EQ(StoredWarnPrty(), 0x0F00);
}

TEST_F(EqDialogsTest, AbortStartsNothingAndResetWarningsRestores) {
  CreateForm(0, 1);
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(4, 16);
  s.SetSamples(BusyInput(3000, 4, 16, 2));
  Open("four.wav", s);
  StoreWarnPrty(0xF000);  // Highest, no warning
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    EXPECT_FALSE(d->fShowWarn);
    EXPECT_EQ(d->PriorityRGrp->ItemIndex(), 2);
    h.click(d->CancelBtn);
  });
  Form->EQ15Click(nullptr);
  EXPECT_EQ(StoredWarnPrty(), 0xF000);
  Driver->expectMessage("Are you sure ?", mrYes);
  Form->RstWarnClick(nullptr);
  EXPECT_EQ(StoredWarnPrty(), 0xF0FF);
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    EXPECT_TRUE(d->fShowWarn);
    h.driver().expectModal<TChWarningDlg>(
        [](ModalHandle& w) { w.click(w.form<TChWarningDlg>()->CancelBtn); });
    h.click(d->RTPrvBtn);
    EXPECT_TRUE(d->RTPrvBtn->Visible());
    EXPECT_EQ(d->ChunksRun(), 0);
    h.click(d->CancelBtn);
  });
  Form->EQ15Click(nullptr);
  EXPECT_EQ(StoredWarnPrty(), 0xF0FF);
}

// The stored word read at creation: the priority shown and the warning; a missing key is
// created with 0x0FFF; an unknown priority byte shows no item and keeps Higher; a value of
// another kind counts as missing.
TEST_F(EqDialogsTest, StoredWordAtCreation) {
  struct Row {
    int Stored;  // -1: first use; -2: the text "zz"
    int Item;
    bool Warn;
    Integer Priority;
    int AfterClose;
  };
  const Row rows[] = {{-1, 1, true, 4, 0x0FFF},
                      {0x00FF, 0, true, 3, 0x00FF},
                      {0xF000, 2, false, 5, 0xF000},
                      {0x0F00, 1, false, 4, 0x0F00},
                      {0x3301, -1, true, 4, 0x0FFF},
                      {-2, 1, true, 4, 0x0FFF}};
  CreateForm();
  Open("m.wav", EqBusy16(1, 100));
  for (const Row& r : rows) {
    if (r.Stored >= 0) StoreWarnPrty(static_cast<Word>(r.Stored));
    if (r.Stored == -2) SetRegString(kEq15Presets.Key, kEq15WarnPrtyName, "zz");
    Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
      auto* d = h.form<TEQ15_Real>();
      EXPECT_EQ(d->PriorityRGrp->ItemIndex(), r.Item) << r.Stored;
      EXPECT_EQ(d->fShowWarn, r.Warn) << r.Stored;
      EXPECT_EQ(d->fThreadPriority, r.Priority) << r.Stored;
      EXPECT_EQ(d->ChChkBx[0]->Caption(), "Mono");
      h.click(d->CancelBtn);
    });
    Form->EQ15Click(nullptr);
    EXPECT_EQ(StoredWarnPrty(), r.AfterClose) << r.Stored;
  }
}

TEST_F(EqDialogsTest, ResetAndLink) {
  CreateForm();
  Open("s.wav", EqBusy16(2, 100));
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    EXPECT_FALSE(d->Gains->fGainLocked);  // the built-in default's link byte
    d->Gains->GChTkBr[0]->SetPosition(15);
    h.click(d->Gains->UnLkBitBtn);
    EXPECT_EQ(d->Gains->GChTkBr[1]->Position(), 15);
    EXPECT_EQ(d->Gains->GChTkBr[7]->Position(), 15);
    EXPECT_EQ(d->Gains->GLvlST[1]->Caption(), "-15");
    SetBands(d);
    h.click(d->RstBtn);
    for (TTrackBar* b : d->BandTkBr) EXPECT_EQ(b->Position(), 0);
    for (TTrackBar* b : d->Gains->GChTkBr) EXPECT_EQ(b->Position(), 0);
    EXPECT_EQ(d->CurPrstEdit->Text(), ">RESET<");
    h.click(d->CancelBtn);
  });
  Form->EQ15Click(nullptr);
}

TEST_F(EqDialogsTest, NineChannelsRefused) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(9, 16);
  s.SetSamples(BusyInput(100, 9, 16, 1));
  Open("nine.wav", s);
  const bool open = Form->gfWavOutDeviceOpen;
  Driver->expectMessage("Only 8 Channels max are currently supported by the EQ !\n\rAborting...");
  Form->EQ15Click(nullptr);
  EXPECT_EQ(Form->gfWavOutDeviceOpen, open);
  EXPECT_EQ(Driver->Beeps.size(), 1u);
}

// The DirectSound routes: a stereo preview from frame 1 plays Apply's frames (route 1); a
// 4-channel EXTENSIBLE preview plays whole frames (route 4).
class EqDirectSoundRoutes : public EqDialogsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EqDirectSoundRoutes, PreviewPlaysApplysFrames) {
  const bool ext = GetParam();
  CreateForm(1, 2);
  kvtest::WavSpec s = ext ? kvtest::WavSpec::Extensible(4, 16) : kvtest::WavSpec::Pcm(2, 16);
  s.SetSamples(BusyInput(30001, ext ? 4 : 2, 16, 7));
  Open("ds.wav", s);
  ASSERT_EQ(Form->gfUseSndDev, ext ? 4 : 1);
  CaptureAs("ds-prev.wav");
  Driver->expectModal<TEQ15_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEQ15_Real>();
    EXPECT_FALSE(d->PlayChSelPnl->Visible());
    SetBands(d);
    if (ext)
      h.driver().expectModal<TChWarningDlg>([](ModalHandle& w) { w.click(w.form<TChWarningDlg>()->OKBtn); });
    PreviewToEnd(h, d);
    h.click(d->ApplyBtn);
  });
  Form->EQ15Click(nullptr);
  const auto applied = WorkData();
  const kvtest::ParsedWav cap = Captured();
  ASSERT_EQ(cap.channels, ext ? 4 : 2);
  // What played is Apply's frames. The 4-channel preview ends before the file does: the
  // frame's DirectSound ring stops early there, whatever the effect.
  const std::size_t n = std::min(cap.data.size(), applied.size());
  ASSERT_GE(n, ext ? 16384u * 8 : applied.size());
  EXPECT_TRUE(
      std::equal(applied.begin(), applied.begin() + static_cast<std::ptrdiff_t>(n), cap.data.begin()));
  // DirectSound pads the last quarter with zero bytes.
  for (std::size_t i = applied.size(); i < cap.data.size(); ++i) ASSERT_EQ(cap.data[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Routes, EqDirectSoundRoutes, ::testing::Values(false, true));
