// The spectrum analyzer through the main window: the parameter dialog, one page checked by
// pixels, paging, the readout box, and a playing file that plays on while the window reads.
#include "RestoreGuiSupport.h"
#include "U_SpecDlg.h"
#include "U_SpecShow.h"

using namespace restoretest;

// MainFormTest supplies the form, driver and file helpers used below.
class SpecGuiTest : public MainFormTest {};

// The left channel holds a full-scale sine in bin 40 and the right is silent. The 300 selected
// frames need two 273-column pages.
TEST_F(SpecGuiTest, PageOfAFullScaleSineAndTheReadout) {
  CreateForm();
  OpenWav("sine.wav", Pcm16(2, 2000, [](int i, int c) { return c == 0 ? Sine(i, 32767, 40, 512) : 0; }));
  Select(Form, 1, 300);
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    // With FFT size index 0 the page is 257 rows tall, one per bin of a 512-point transform.
    EXPECT_EQ(d->FFTSzeRadGrp1->ItemIndex(), 0);
    EXPECT_EQ(d->ChnGrpBx->ItemIndex(), 2);
    EXPECT_TRUE(d->DualChPnl->Visible());
    EXPECT_FALSE(d->MultiChanPnl->Visible());
    KvSaveShot(d, "restore_specdlg_pcm");
    h.click(d->OKBtn);
  });
  // The analyzer opens only after the parameter dialog closes, so the two expectations are queued
  // in that order.
  Driver->expectModal<TSpecShow1>([&](ModalHandle& h) {
    auto* s = h.form<TSpecShow1>();
    h.pump();
    EXPECT_EQ(s->PntBxCh1->Width(), 273);
    EXPECT_EQ(s->PntBxCh1->Height(), 257);
    EXPECT_EQ(s->SpecDlgHScrlBr1->Max(), 1);                       // L = 300 at W = 273: two pages
    EXPECT_EQ(s->PntBxCh1->Canvas()->Pixels(0, 256 - 40), clRed);  // bin 40 saturates
    EXPECT_EQ(s->PntBxCh1->Canvas()->Pixels(0, 256 - 100), clBlack);
    EXPECT_EQ(s->PntBxCh2->Canvas()->Pixels(0, 256 - 40), clBlack);  // the right is silent
    KvSaveShot(s, "restore_specshow_page0");
    s->SpecDlgHScrlBr1->SetPosition(1);
    h.pump();
    EXPECT_EQ(s->PntBxCh1->Canvas()->Pixels(26, 256 - 40), clRed);
    EXPECT_EQ(s->PntBxCh1->Canvas()->Pixels(27, 256 - 40), clBlack);  // 27 columns
    // Clicks right of the painted columns are ignored; a click reads the bottom row's band.
    s->PntBxCh1MouseDown(s->PntBxCh1, mbLeft, {}, 27, 256);
    h.driver().expectMessage("Sample: 274\n\r\n\rFFT sampling ends at: 785\n\r\n\rFrequency = 1 to 85 hz.");
    s->PntBxCh1MouseDown(s->PntBxCh1, mbLeft, {}, 0, 256);
    // A sensitivity towards "Min" darkens the picture.
    s->SensTrkBr->SetPosition(100);
    h.pump();
    h.close(mrOk);
  });
  Form->ShowSpec1Click(nullptr);
}

// Each expectation is queued before the call that triggers it, and both calls go through
// ShowSpec1Click.
TEST_F(SpecGuiTest, RefusalsAndNothingSelected) {
  CreateForm();
  OpenWav("r.wav", Pcm16(1, 1000, [](int i, int) { return i; }));
  Form->gfSmplSelected = false;
  Driver->expectMessage("Nothing Selected !");
  Form->ShowSpec1Click(nullptr);
  // The cursor sits 509 frames from the end of a 1000-frame mono file, fewer than the 512 a
  // transform needs, so the parameters are accepted and then refused.
  Select(Form, 1000 - 509, 5);
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    EXPECT_FALSE(h.form<TSpecDlg1>()->ChnGrpBx->Visible());  // mono: Left only
    EXPECT_EQ(h.form<TSpecDlg1>()->ChnGrpBx->ItemIndex(), 0);
    h.click(h.form<TSpecDlg1>()->OKBtn);
  });
  Driver->expectMessage("Cursor can not be within 512 samples or 1024 bytes from End Of File");
  Form->ShowSpec1Click(nullptr);
}

// A cursor exactly N frames before the end: display length 0, black, clicks ignored.
TEST_F(SpecGuiTest, DisplayLengthZeroIsBlack) {
  // The cursor is placed so the first window ends on the last frame. No further columns fit,
  // gShowLength is 0, and the bottom row stays black with no readout box.
  CreateForm();
  OpenWav("z.wav", Pcm16(2, 1000, [](int i, int) { return Sine(i, 20000, 3, 100); }));
  Select(Form, 1000 - 512 + 1, 100);
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) { h.click(h.form<TSpecDlg1>()->OKBtn); });
  Driver->expectModal<TSpecShow1>([](ModalHandle& h) {
    auto* s = h.form<TSpecShow1>();
    h.pump();
    EXPECT_EQ(s->gShowLength, 0u);
    EXPECT_EQ(s->PntBxCh1->Canvas()->Pixels(0, 256), clBlack);
    s->PntBxCh1MouseDown(s->PntBxCh1, mbLeft, {}, 0, 256);  // no box expected
    h.close(mrOk);
  });
  Form->ShowSpec1Click(nullptr);
}

// Six 16-bit channels with mask 0x3F and 1200 silent frames. One ShowSpec1Click walks through
// three dialog showings in order: none ticked, three ticked, then two kept.
TEST_F(SpecGuiTest, MultichannelChoosesTicksAndNames) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(6, 16, 0x3F);
  s.data.assign(6 * 2 * 1200, 0);
  OpenWav("six.wav", s);
  Select(Form, 1, 100);
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    EXPECT_EQ(d->MultiChChkLstBx->Count(), 6);
    EXPECT_EQ(d->MultiChChkLstBx->Columns(), 2);
    EXPECT_EQ(d->OKBtn->Top(), 344);
    h.click(d->OKBtn);  // none ticked
  });
  Driver->expectMessage("At Least ONE Channel Must Be Selected !");
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    for (int i : {1, 3, 4}) d->MultiChChkLstBx->SetChecked(i, true);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Only A Maximum Of TWO Channels Can Be Selected At A Time!");
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) {
    auto* d = h.form<TSpecDlg1>();
    // A refusal reopens the dialog with the previous ticks still set, so removing item 1 leaves
    // channels 3 and 4.
    EXPECT_TRUE(d->MultiChChkLstBx->Checked(4));  // the ticks are kept
    d->MultiChChkLstBx->SetChecked(1, false);
    KvSaveShot(d, "restore_specdlg_multi");
    h.click(d->OKBtn);
  });
  Driver->expectModal<TSpecShow1>([](ModalHandle& h) {
    auto* s = h.form<TSpecShow1>();
    EXPECT_EQ(s->gCh1, 3);
    EXPECT_EQ(s->gCh2, 4);
    EXPECT_EQ(s->StaticText9->Caption(), MainForm->gfExtChanArray[3].ChanTxt);
    EXPECT_EQ(s->StaticText10->Caption(), MainForm->gfExtChanArray[4].ChanTxt);
    h.close(mrOk);
  });
  Form->ShowSpec1Click(nullptr);
}

// The window reads the working stream at its own offsets: playback's position is untouched.
TEST_F(SpecGuiTest, PlaybackPlaysOnWhileThePageIsRead) {
  CreateForm();
  OpenWav("p.wav", Pcm16(2, 44100, [](int i, int c) { return Sine(i + c, 10000, 5, 441); }));
  Select(Form, 1, 20000);
  KvClick(Form->PlaySpeedButton1);
  KvAdvanceSettled(200);
  const auto Before = Form->gWrkStream->Position();
  Driver->expectModal<TSpecDlg1>([](ModalHandle& h) { h.click(h.form<TSpecDlg1>()->OKBtn); });
  Driver->expectModal<TSpecShow1>([&](ModalHandle& h) {
    h.pump();
    EXPECT_EQ(Form->gWrkStream->Position(), Before);
    KvAdvanceSettled(200);
    h.pump();
    h.form<TSpecShow1>()->SpecDlgHScrlBr1->SetPosition(3);
    h.pump();
    h.close(mrOk);
  });
  Form->ShowSpec1Click(nullptr);
  // Closing the analyzer does not stop playback, so the test stops it itself and settles.
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "PLAYING");
  KvClick(Form->StopSpeedButton1);
  KvAdvanceSettled(100);
}
