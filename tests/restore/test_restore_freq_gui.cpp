// The frequency magnitude at the cursor: the parameter dialog's steps and labels, a sine on a
// bin, the channel choices, the end-of-file refusal and a playing file left playing.
#include <cstdlib>

#include "RestoreGuiSupport.h"
#include "U_GetFrqDlg.h"

using namespace restoretest;

class FreqGuiTest : public MainFormTest {};

TEST_F(FreqGuiTest, SineOnABinBothChannels) {
  CreateForm();
  OpenWav("s.wav", Pcm16(2, 3000, [](int i, int c) { return c == 0 ? Sine(i, 10000, 16, 512) : 0; }));
  Select(Form, 1, 1);
  Driver->expectModal<TGetFreqDlg1>([](ModalHandle& h) {
    auto* d = h.form<TGetFreqDlg1>();
    // The frequency box shows the scroll position times the rate over the FFT size plus two,
    // truncated: position 1 gives 44100 / 514 = 85.8, so "85".
    EXPECT_EQ(d->FrqEdit1->Text(), "85");
    EXPECT_EQ(d->FrqScrlBr1->Max(), 257);
    // The top position is N/2 + 1 for the default size of 512, and 257 × 44100 / 514 gives exactly
    // 22050, the Nyquist frequency.
    d->FrqScrlBr1->SetPosition(257);
    EXPECT_EQ(d->FrqEdit1->Text(), "22050");
    KvSaveShot(d, "restore_getfreq_pcm");
    // Sixteen cycles per 512 frames put the left sine on bin 16, and the result reads 16 × 44100 /
    // 514 = 1372.
    d->FrqScrlBr1->SetPosition(16);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TShowFreqDlg>([](ModalHandle& h) {
    auto* r = h.form<TShowFreqDlg>();
    EXPECT_EQ(r->StaticText1->Caption(), "Frequency: 1372 hz.");
    EXPECT_TRUE(r->LMagStatTxt->Visible());
    EXPECT_TRUE(r->RMagStatTxt->Visible());
    EXPECT_NEAR(std::atoi(r->LMagStatTxt->Caption().c_str()), 256 * 10000, 300);  // N/2 x amplitude
    EXPECT_EQ(r->RMagStatTxt->Caption(), "0");
    KvSaveShot(r, "restore_showfreq");
    h.click(r->OKBtn);
  });
  // Both modal handlers must be queued before this call, because the two dialogs run in order
  // inside it.
  Form->GetFreq1Click(nullptr);
}

TEST_F(FreqGuiTest, RightOnlySizesAndNearTheEnd) {
  CreateForm();
  OpenWav("r.wav", Pcm16(2, 600, [](int i, int c) { return c == 1 ? Sine(i, 1000, 4, 64) : 0; }));
  Select(Form, 1, 1);
  Driver->expectModal<TGetFreqDlg1>([](ModalHandle& h) {
    auto* d = h.form<TGetFreqDlg1>();
    // Changing the size to 64 resets the scroll range to 33 = 64/2 + 1 and the position to 1.
    d->FFTSzRadGrp1->SetItemIndex(3);  // 64
    EXPECT_EQ(d->FrqScrlBr1->Max(), 33);
    EXPECT_EQ(d->FrqScrlBr1->Position(), 1);
    d->FrqScrlBr1->SetPosition(4);
    // Item 1 asks for the right channel only, so the result hides the left magnitude; the right
    // sine sits on bin 4 of 64, with magnitude 32 × 1000.
    d->ChnGrpBx->SetItemIndex(1);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TShowFreqDlg>([](ModalHandle& h) {
    auto* r = h.form<TShowFreqDlg>();
    EXPECT_FALSE(r->LMagStatTxt->Visible());
    EXPECT_NEAR(std::atoi(r->RMagStatTxt->Caption().c_str()), 32 * 1000, 50);
    h.close(mrOk);
  });
  Form->GetFreq1Click(nullptr);

  // Frame 90 of 600 leaves only 511 frames from the cursor on, under the 512 the default size
  // needs; 512 stereo 16-bit frames are the 2048 bytes the message names.
  Select(Form, 600 - 510, 1);
  Driver->expectModal<TGetFreqDlg1>([](ModalHandle& h) { h.click(h.form<TGetFreqDlg1>()->OKBtn); });
  Driver->expectMessage("Cursor can not be within 512 samples or 2048 bytes from End Of File");
  Form->GetFreq1Click(nullptr);
}

TEST_F(FreqGuiTest, NinetySixKilohertzTopPosition) {
  CreateForm();
  OpenWav("h.wav", Pcm16(
                       1, 1000, [](int i, int) { return Sine(i, 5000, 8, 64); }, 96000));
  Select(Form, 1, 1);
  Driver->expectModal<TGetFreqDlg1>([](ModalHandle& h) {
    auto* d = h.form<TGetFreqDlg1>();
    // A mono file hides the channel choice.
    EXPECT_FALSE(d->ChnGrpBx->Visible());
    d->FFTSzRadGrp1->SetItemIndex(3);
    // At 96 kHz with size 64, the top position gives 33 × 96000 / 66 = 48000.
    d->FrqScrlBr1->SetPosition(33);
    EXPECT_EQ(d->FrqEdit1->Text(), "48000");
    d->FrqScrlBr1->SetPosition(8);
    h.click(d->OKBtn);
  });
  Driver->expectModal<TShowFreqDlg>([](ModalHandle& h) {
    auto* r = h.form<TShowFreqDlg>();
    EXPECT_EQ(r->StaticText1->Caption(), "Frequency: 11636 hz.");  // 8 x 96,000 / 66
    EXPECT_NEAR(std::atoi(r->LMagStatTxt->Caption().c_str()), 32 * 5000, 50);
    h.close(mrOk);
  });
  Form->GetFreq1Click(nullptr);
}

TEST_F(FreqGuiTest, ExtensibleChannelsByName) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(4, 24, 0x33);
  s.data.assign(4 * 3 * 700, 0);
  for (int i = 0; i < 700; ++i)
    wave::StoreLE24(&s.data[(i * 4 + 2) * 3], static_cast<std::uint32_t>(Sine(i, 1000000, 2, 128)));
  OpenWav("e.wav", s);
  Select(Form, 1, 1);
  Driver->expectModal<TGetFreqDlg1>([](ModalHandle& h) {
    auto* d = h.form<TGetFreqDlg1>();
    EXPECT_TRUE(d->MultiChanPnl->Visible());
    EXPECT_EQ(d->MultiChChkLstBx->Count(), 4);
    d->FFTSzRadGrp1->SetItemIndex(2);  // 128
    d->FrqScrlBr1->SetPosition(2);
    d->MultiChChkLstBx->SetChecked(2, true);
    KvSaveShot(d, "restore_getfreq_ext");
    h.click(d->OKBtn);
  });
  Driver->expectModal<TShowFreqDlg>([](ModalHandle& h) {
    auto* r = h.form<TShowFreqDlg>();
    // The magnitude label takes the checked channel's name rather than left or right.
    EXPECT_EQ(r->StaticText2->Caption(), MainForm->gfExtChanArray[2].ChanTxt + " Magnitude:");
    EXPECT_NEAR(std::atoi(r->LMagStatTxt->Caption().c_str()), 64 * 1000000, 2000);
    EXPECT_FALSE(r->StaticText3->Visible());
    h.close(mrOk);
  });
  Form->GetFreq1Click(nullptr);
}

TEST_F(FreqGuiTest, PlayingFilePlaysOn) {
  CreateForm();
  OpenWav("p.wav", Pcm16(2, 44100, [](int i, int) { return Sine(i, 8000, 3, 441); }));
  Select(Form, 1000, 1);
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(150);
  const auto Before = Form->gWrkStream->Position();
  Driver->expectModal<TGetFreqDlg1>([](ModalHandle& h) { h.click(h.form<TGetFreqDlg1>()->OKBtn); });
  Driver->expectModal<TShowFreqDlg>([&](ModalHandle& h) {
    // While the result dialog is up, the working stream's position is still where playback had it
    // before the measurement.
    EXPECT_EQ(Form->gWrkStream->Position(), Before);
    KvAdvanceSettled(150);
    h.close(mrOk);
  });
  Form->GetFreq1Click(nullptr);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "PLAYING");
  // Playback is stopped and the clock settled so that the test ends with no sound running.
  KvClick(Form->StopSpeedButton1);
  KvAdvanceSettled(100);
}
