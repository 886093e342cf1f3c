// The volume statistics through the main window: row names per layout, the worker's results
// and texts, full-scale indicators, nine channels refused.
#include "RestoreGuiSupport.h"
#include "U_ShowVol.h"

using namespace restoretest;

// Adds nothing to MainFormTest; the cases below use its CreateForm, OpenWav, Form and Driver.
class VolGuiTest : public MainFormTest {};

TEST_F(VolGuiTest, StereoRowsResultsAndIndicators) {
  CreateForm();
  // Left holds four near-full-scale samples then zeros, and right alternates 2 and 3. The expected
  // 32767 peak, three full-scale samples and average of 13 show -32768 counted as 32767: 32767·3 +
  // 32766 = 131,067, over 10,000 samples.
  const int Left[] = {-32768, -32767, 32767, 32766};
  OpenWav("v.wav",
          Pcm16(2, 10000, [&](int i, int c) { return c == 0 ? (i < 4 ? Left[i] : 0) : (i % 2 ? 3 : 2); }));
  Select(Form, 1, 10000);
  // Kept to check that the statistics pass leaves the working stream where it found it.
  const Int64 Pos = Form->gWrkStream->Position();
  // Registered before GetVol1Click so the handler runs while the dialog is modal. The main window
  // is hidden meanwhile and shown again afterwards.
  Driver->expectModal<TShowVol1>([](ModalHandle& h) {
    auto* d = h.form<TShowVol1>();
    EXPECT_FALSE(MainForm->Visible());
    EXPECT_EQ(d->ChSTxt[0]->Caption(), "Left Channel");
    EXPECT_EQ(d->ChSTxt[1]->Caption(), "Right Channel");
    EXPECT_FALSE(d->ChSTxt[2]->Visible());
    EXPECT_EQ(d->ChPkValSTxt[0]->Caption(), "32767");
    EXPECT_EQ(d->ChNumMaxSTxt[0]->Caption(), "3");
    EXPECT_EQ(d->ChAvValSTxt[0]->Caption(), "13");  // 131,067 / 10,000
    EXPECT_EQ(d->ChIndSh[0]->Brush()->Color(), clYellow);
    EXPECT_EQ(d->ChPkValSTxt[1]->Caption(), "3");
    EXPECT_EQ(d->ChAvValSTxt[1]->Caption(), "2");  // 2.5 to even
    EXPECT_EQ(d->ChIndSh[1]->Brush()->Color(), clGreen);
    EXPECT_EQ(d->PrgSTxt->Caption(), "Calculations Complete - Read 10000 Samples");
    KvSaveShot(d, "restore_showvol_stereo");
    h.click(d->OkBtn);
  });
  Form->GetVol1Click(nullptr);
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Form->gWrkStream->Position(), Pos);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
}

TEST_F(VolGuiTest, MonoAndEightBitAndSixChannelNames) {
  CreateForm();
  kvtest::WavSpec m8 = kvtest::WavSpec::Pcm(1, 8);
  // Unsigned 8-bit samples lie around 128: 0, 1 and 255 stand at -128, -127 and 127, so all three
  // count as full scale and the peak reads 127, as with 16 bits.
  m8.data = {0, 1, 255, 128, 2};
  OpenWav("m8.wav", m8);
  Select(Form, 1, 5);
  Driver->expectModal<TShowVol1>([](ModalHandle& h) {
    auto* d = h.form<TShowVol1>();
    EXPECT_EQ(d->ChSTxt[0]->Caption(), "MONO Channel");
    EXPECT_FALSE(d->ChSTxt[1]->Visible());
    EXPECT_EQ(d->ChNumMaxSTxt[0]->Caption(), "3");
    EXPECT_EQ(d->ChPkValSTxt[0]->Caption(), "127");
    h.close(mrOk);
  });
  Form->GetVol1Click(nullptr);
  Form->Close1Click(nullptr);

  kvtest::WavSpec six = kvtest::WavSpec::Extensible(6, 24, 0x3F);
  six.data.assign(6 * 3 * 50, 0);
  OpenWav("six.wav", six);
  Select(Form, 1, 50);
  Driver->expectModal<TShowVol1>([](ModalHandle& h) {
    auto* d = h.form<TShowVol1>();
    for (int k = 0; k < 6; ++k) {
      EXPECT_TRUE(d->ChSTxt[k]->Visible()) << k;
      // Row names for extensible layouts come, in order, from the main form's channel name table.
      EXPECT_EQ(d->ChSTxt[k]->Caption(), MainForm->gfExtChanArray[k].ChanTxt);
    }
    EXPECT_FALSE(d->ChSTxt[6]->Visible());
    KvSaveShot(d, "restore_showvol_six");
    h.close(mrOk);
  });
  Form->GetVol1Click(nullptr);
}

TEST_F(VolGuiTest, RefusalsShowNoWindow) {
  CreateForm();
  kvtest::WavSpec nine = kvtest::WavSpec::Extensible(9, 16);
  nine.data.assign(9 * 2 * 10, 0);
  OpenWav("nine.wav", nine);
  // Cleared so the first click meets the no-selection refusal; with a range selected, the nine
  // channels are refused next. Neither click may open the dialog.
  Form->gfSmplSelected = false;
  Driver->expectMessage("Nothing Selected for Get volume !");
  Form->GetVol1Click(nullptr);
  Select(Form, 1, 5);
  Driver->expectMessage("Only 8 Channels max are currently supported by Get Volume !\n\rAborting...");
  Form->GetVol1Click(nullptr);
}
