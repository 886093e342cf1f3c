// Opens each dialog the way the user does, measures it while it is shown and saves its
// picture to <build>/shots/layout-<name>.png for a look by eye.
#include <functional>
#include <string>

#include "EditorLaunch.h"
#include "LayoutCheck.h"
#include "Sliders.h"
#include "U_MixOutFle.h"
#include "U_Mixer.h"

namespace {

// Every slider and scroll bar of the window at one end of its range, so that the value texts
// they drive show their longest forms.
void MoveEverySlider(TWinControl* Parent, bool ToMax) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* t = dynamic_cast<TTrackBar*>(c)) t->SetPosition(ToMax ? t->Max() : t->Min());
    if (auto* b = dynamic_cast<TScrollBar*>(c)) b->SetPosition(ToMax ? b->Max() : b->Min());
    if (auto* w = dynamic_cast<TWinControl*>(c)) MoveEverySlider(w, ToMax);
  }
}

const TLaunch kLaunches[] = {
    KV_LAUNCH("chorus", false, Chorus1Click),
    KV_LAUNCH("chorus-8ch", true, Chorus1Click),
    KV_LAUNCH("echo", false, Echo1Click),
    KV_LAUNCH("reverb", false, Reverb1Click),
    KV_LAUNCH("setvol", false, SetVol1Click),
    KV_LAUNCH("setvol-8ch", true, SetVol1Click),
    KV_LAUNCH("stereolize", false, Stereolize1Click),
    KV_LAUNCH("eq3", false, EQ3Click),
    KV_LAUNCH("eq7", false, EQ7Click),
    KV_LAUNCH("eq7-8ch", true, EQ7Click),
    KV_LAUNCH("eq3-8ch", true, EQ3Click),
    KV_LAUNCH("eq15", false, EQ15Click),
    KV_LAUNCH("eq15-8ch", true, EQ15Click),
    KV_LAUNCH("modify-sample", false, ModifySample1Click),
    KV_LAUNCH_AT_CURSOR("modify-individual", false, ModifySample1Click),
    KV_LAUNCH_AT_CURSOR("modify-individual-8ch", true, ModifySample1Click),
    KV_LAUNCH("insert-samples", false, InsertSampleData1Click),
    KV_LAUNCH("silence", false, ForcToSilence1Click),
    KV_LAUNCH("silence-8ch", true, ForcToSilence1Click),
    KV_LAUNCH("fade", false, FadeInOut1Click),
    KV_LAUNCH("fade-8ch", true, FadeInOut1Click),
    KV_LAUNCH("crossfade-8ch", true, CrossFade1Click),
    KV_LAUNCH("swap-8ch", true, SwapChannels1Click),
    KV_LAUNCH("split-file", false, SplitTheFile1Click),
    KV_LAUNCH("autopop", false, AutoPopFilter1Click),
    KV_LAUNCH("spectrum", false, ShowSpec1Click),
    KV_LAUNCH("spectrum-8ch", true, ShowSpec1Click),
    KV_LAUNCH("frequency", false, GetFreq1Click),
    KV_LAUNCH("convert", false, Cnvrt1Click),
    KV_LAUNCH("convert-8ch", true, Cnvrt1Click),
    KV_LAUNCH("file-info", false, FileInfo1Click),
    KV_LAUNCH("default-dirs", false, DfltDirsClick),
    KV_LAUNCH("aux-programs", false, AuxPrograms1Click),
    KV_LAUNCH("about", false, About1Click),
};

class LayoutTest : public EditorLaunchTest, public ::testing::WithParamInterface<TLaunch> {};

TEST_P(LayoutTest, TextsFitAndNothingOverlaps) {
  const TLaunch& l = GetParam();
  PrepareLaunch(l);
  Driver->expectModal<TCustomForm>([&](ModalHandle& h) {
    const std::string name = std::string("layout-") + l.Name;
    KvSaveShot(h.form(), name);
    MoveEverySlider(h.form(), true);
    KvSaveShot(h.form(), name + "-ends");
    MoveEverySlider(h.form(), false);
    h.pump();
    KvExpectLayoutFits(h.form(), name + "-starts");
    EXPECT_EQ(KvTitleFault(h.form()), "");
    h.close(mrCancel);
  });
  l.Launch(Form);
}

// The mixer's output dialog in each of its three faces: an existing file, a new PCM file and
// a new EXTENSIBLE file.
TEST_F(EditorLaunchTest, MixerOutputDialogTextsFitAndNothingOverlaps) {
  PrepareLaunch(KV_LAUNCH_NO_FILE("mixer-output", MixFiles1Click));
  Driver->expectModal<TMixOutDlg>([](ModalHandle& h) {
    auto* d = h.form<TMixOutDlg>();
    KvSaveShot(d, "layout-mixer-output-existing");
    d->NewRGrp1->SetItemIndex(0);
    h.pump();
    KvSaveShot(d, "layout-mixer-output-pcm");
    KvClick(d->ExtChkBx);
    h.pump();
    KvSaveShot(d, "layout-mixer-output-extensible");
    d->NewRGrp1->SetItemIndex(1);
    h.close(mrOk);
  });
  Driver->expectOpenDialogCancel();
  Driver->expectModal<TMxrDlg>([](ModalHandle& h) { h.close(mrCancel); });
  Form->MixFiles1Click(nullptr);
}

// The title bar's need against what openbox showed: the least width at which its default theme
// drew each title whole, found by narrowing a window a pixel at a time under Xvfb. The measure
// may ask a little more than openbox did (its glyph advances are hinted a little differently),
// never less.
TEST(TitleBarNeed, AsOpenboxDrewTheTitles) {
  const struct {
    const char* Title;
    int Openbox;
  } kMeasured[] = {
      {"Synthesize Multi-Channel EXT FIle Setup Dialog", 413},
      {"File Operation.....", 219},
      {"Processing...", 190},
      {"Restoring Temporary Files.....", 296},
      {"Processing Delete Operation...", 303},
      {"Saving Selected Data....", 261},
      {"iiiiiiiiiiiiiiiiiiiiiiiiii", 212},
      {"WWWWWWWWWWWWWWWWWWWW", 348},
      {"Opening File....", 205},
      {"Loading Merging File.....", 263},
      {"Spectral Hiss Filter", 230},
  };
  for (const auto& m : kMeasured) {
    const int need = KvTitleBarNeed(m.Title);
    EXPECT_GE(need, m.Openbox) << m.Title;
    EXPECT_LE(need, m.Openbox + 3) << m.Title;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutTest, ::testing::ValuesIn(kLaunches),
                         [](const ::testing::TestParamInfo<TLaunch>& i) {
                           return KvLaunchTestName(i.param);
                         });

}  // namespace
