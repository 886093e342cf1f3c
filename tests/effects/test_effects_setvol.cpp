// Set volume on the main window: the peak scan's suggestions, the channel-gain link, Apply,
// and the screenshots of the four dialogs.
#include <cstdlib>

#include "EffectsFixture.h"
#include "KernelRun.h"
#include "U_Chorus_Real.h"
#include "U_Echo_Real.h"
#include "U_Reverb_Real.h"
#include "U_SetVol_Real.h"

namespace {

// The samples are interleaved left and right, so index 2*f is the left channel of frame f and
// 2*f+1 is the right.
kvtest::WavSpec Stereo(std::vector<std::int32_t> Samples) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
  s.SetSamples(Samples);
  return s;
}

// Stereo with peaks L and R somewhere in the middle.
kvtest::WavSpec Peaks(std::int32_t L, std::int32_t R) {
  // 9,000 frames are all set to 7. The left peak is written at frame 4,500 and the right peak at
  // frame 6,000.
  std::vector<std::int32_t> v(2 * 9000, 7);
  v[2 * 4500] = L;
  v[2 * 6000 + 1] = R;
  return Stereo(v);
}

}  // namespace

TEST_F(EffectsTest, ScanSuggestsLinkedAndUnlinked) {
  CreateForm();
  Open("p.wav", Peaks(10000, 20000));
  Driver->expectModal<TSetVol_Real>([](ModalHandle& h) {
    auto* d = h.form<TSetVol_Real>();
    TChannelGainPanel& g = *d->Gains;
    EXPECT_EQ(g.ChLSTxt[0]->Caption(), "Left");
    EXPECT_EQ(g.ChLSTxt[1]->Caption(), "Right");
    EXPECT_TRUE(g.LockBitBtn->Visible());
    EXPECT_EQ(d->PrgSTxt->Caption(), "Awaiting Comand");
    h.click(d->GetMaxBtn);
    // The linked suggestion is 163 for both channels. 20,000 × 1.63 = 32,600 still fits in 16
    // bits, while 1.64 would give 32,800.
    EXPECT_EQ(g.GLvlST[0]->Caption(), "163");
    EXPECT_EQ(g.GLvlST[1]->Caption(), "163");
    EXPECT_EQ(d->PrgSTxt->Caption(), "Get Completed");
    EXPECT_EQ(d->ChSTxt[0]->Caption(), "LCh Clips");
    // Unlinking makes each channel get its own suggestion. Positions are negative gains, so -300
    // for the 10,000 peak is 300 %, the same top value the silence scan shows.
    h.click(g.LockBitBtn);
    EXPECT_FALSE(g.fGainLocked);
    EXPECT_TRUE(g.UnLkBitBtn->Visible());
    h.click(d->GetMaxBtn);
    EXPECT_EQ(g.GChTkBr[0]->Position(), -300);
    EXPECT_EQ(g.GChTkBr[1]->Position(), -163);
    h.click(d->CancelBtn);
  });
  Form->SetVol1Click(nullptr);
}

TEST_F(EffectsTest, ScanOfFullScaleOrSilence) {
  CreateForm();
  Open("f.wav", Peaks(-32768, 100));
  Driver->expectModal<TSetVol_Real>([](ModalHandle& h) {
    auto* d = h.form<TSetVol_Real>();
    // A -32,768 sample is full scale. The scan warns and leaves both sliders at -100, which is 100
    // %.
    h.driver().expectMessage("One or more channels contains MAXIMUM sample values !");
    h.click(d->GetMaxBtn);
    EXPECT_EQ(d->Gains->GChTkBr[0]->Position(), -100);
    EXPECT_EQ(d->Gains->GChTkBr[1]->Position(), -100);
    h.click(d->CancelBtn);
  });
  Form->SetVol1Click(nullptr);
  DestroyForm();
  CreateForm();
  // A file of silence has no peak, and the scan suggests 300.
  Open("s.wav", Stereo(std::vector<std::int32_t>(2000, 0)));
  Driver->expectModal<TSetVol_Real>([](ModalHandle& h) {
    auto* d = h.form<TSetVol_Real>();
    h.click(d->GetMaxBtn);
    EXPECT_EQ(d->Gains->GLvlST[0]->Caption(), "300");
    h.click(d->CancelBtn);
  });
  Form->SetVol1Click(nullptr);
}

TEST_F(EffectsTest, GainLinkFollowsEnabledSliders) {
  CreateForm();
  Open("l.wav", Peaks(100, 100));
  Driver->expectModal<TSetVol_Real>([](ModalHandle& h) {
    TChannelGainPanel& g = *h.form<TSetVol_Real>()->Gains;
    // While linked, moving one slider moves every slider. GLvlST[7] shows this even though the
    // file has only two channels.
    g.GChTkBr[1]->SetPosition(-150);
    // Linked: every enabled slider follows, those of absent channels too.
    for (TTrackBar* b : g.GChTkBr) EXPECT_EQ(b->Position(), -150);
    EXPECT_EQ(g.GLvlST[7]->Caption(), "150");
    // Slider 5 is disabled before unlinking, so that re-linking shows that a disabled slider is
    // left where it was.
    g.GChTkBr[5]->SetEnabled(false);
    h.click(g.LockBitBtn);
    g.GChTkBr[0]->SetPosition(0);
    EXPECT_EQ(g.GChTkBr[1]->Position(), -150);
    h.click(g.UnLkBitBtn);
    // Re-linked at 0 %: slider 1 stays, every enabled slider moves to it, a disabled one not.
    EXPECT_EQ(g.GChTkBr[0]->Position(), 0);
    EXPECT_EQ(g.GChTkBr[1]->Position(), 0);
    EXPECT_EQ(g.GChTkBr[7]->Position(), 0);
    EXPECT_EQ(g.GChTkBr[5]->Position(), -150);
    EXPECT_EQ(g.GLvlST[1]->Caption(), "0");
    h.click(h.form<TSetVol_Real>()->CancelBtn);
  });
  Form->SetVol1Click(nullptr);
}

TEST_F(EffectsTest, SetVolumeApply) {
  CreateForm();
  Open("v.wav", Stereo({-3, 3, 1000, -1000, 30000, -30000}));
  Driver->expectModal<TSetVol_Real>([](ModalHandle& h) {
    auto* d = h.form<TSetVol_Real>();
    // Unlinked first, so that the two channels can get different gains.
    h.click(d->Gains->LockBitBtn);
    d->Gains->GChTkBr[0]->SetPosition(-150);
    d->Gains->GChTkBr[1]->SetPosition(0);
    h.click(d->ApplyBtn);
  });
  Form->SetVol1Click(nullptr);
  // At 150 %, -3 becomes -4.5 and truncates to -4, and 30,000 clips to 32,767. At 0 % the right
  // channel becomes silence.
  EXPECT_EQ(WorkSamples(), (std::vector<std::int32_t>{-4, 0, 1500, 0, 32767, 0}));
  EXPECT_TRUE(Form->gfModified);
}

// A file of many progress steps runs on several cores: the same samples as the gain over the
// whole file in one pass.
TEST_F(EffectsTest, SetVolumeApplyOnSeveralCoresMatchesOnePass) {
  CreateForm();
  const std::vector<std::int32_t> in = BusyInput(70001, 2, 16, 4);
  Open("long.wav", Stereo(in));
  // The thread count is set only around this Apply and removed right after, so that later tests
  // run as before.
  setenv("KV_BENCH_THREADS", "4", 1);
  Driver->expectModal<TSetVol_Real>([](ModalHandle& h) {
    auto* d = h.form<TSetVol_Real>();
    h.click(d->Gains->LockBitBtn);
    d->Gains->GChTkBr[0]->SetPosition(-170);
    d->Gains->GChTkBr[1]->SetPosition(-40);
    h.click(d->ApplyBtn);
  });
  Form->SetVol1Click(nullptr);
  unsetenv("KV_BENCH_THREADS");
  TKernelRun one;
  // The one-pass reference uses gains of 170 and 40, matching slider positions -170 and -40.
  // Channels without an initializer are zero.
  const Integer gains[kEffectChannels] = {170, 40};
  const TEffectLayout l = LayoutOf(S16, 2);
  RunKernel(l, in, one, [&](const std::uint8_t* i, std::uint8_t* o, Int64 n, TEffectClips& c) {
    SetVolRun(gains, l, i, o, n, c);
  });
  // Requiring clips in the reference makes the comparison cover clipping across the split as well
  // as plain scaling.
  EXPECT_GT(one.Clips[0], 0u);
  EXPECT_TRUE(WorkSamples() == one.Out);
}

TEST_F(EffectsTest, Screenshots) {
  CreateForm(0, 1);
  // A 6-channel extensible file on extensible kind 1, so that each dialog shows its route-3 layout
  // for the first shot.
  kvtest::WavSpec ext = kvtest::WavSpec::Extensible(6, 16);
  ext.SetSamples(BusyInput(3000, 6, 16, 3));
  Open("shot6.wav", ext);
  // The window system is served before each shot so the layout is drawn. A second shot is taken
  // after ShowApplyLayout, and then the dialog is closed with Cancel.
  auto shots = [&](auto* d, const std::string& Name, ModalHandle& h) {
    KvPump();
    KvSaveShot(d, Name + "_route3");
    d->ShowApplyLayout();
    KvPump();
    KvSaveShot(d, Name + "_apply");
    h.close(mrCancel);
  };
  Driver->expectModal<TEcho_Real>([&](ModalHandle& h) { shots(h.form<TEcho_Real>(), "echo", h); });
  Form->Echo1Click(nullptr);
  Driver->expectModal<TChorus_Real>([&](ModalHandle& h) { shots(h.form<TChorus_Real>(), "chorus", h); });
  Form->Chorus1Click(nullptr);
  Driver->expectModal<TReverb_Real>([&](ModalHandle& h) { shots(h.form<TReverb_Real>(), "reverb", h); });
  Form->Reverb1Click(nullptr);
  Driver->expectModal<TSetVol_Real>([&](ModalHandle& h) { shots(h.form<TSetVol_Real>(), "setvol", h); });
  Form->SetVol1Click(nullptr);
  DestroyForm();
  // A fresh default form with a 2-channel file, so that each dialog is shot once in its idle
  // layout.
  CreateForm();
  Open("shot2.wav", Peaks(100, 100));
  auto idle = [&](auto* d, const std::string& Name, ModalHandle& h) {
    KvPump();
    KvSaveShot(d, Name + "_idle");
    h.close(mrCancel);
  };
  Driver->expectModal<TEcho_Real>([&](ModalHandle& h) { idle(h.form<TEcho_Real>(), "echo", h); });
  Form->Echo1Click(nullptr);
  Driver->expectModal<TChorus_Real>([&](ModalHandle& h) { idle(h.form<TChorus_Real>(), "chorus", h); });
  Form->Chorus1Click(nullptr);
  Driver->expectModal<TReverb_Real>([&](ModalHandle& h) { idle(h.form<TReverb_Real>(), "reverb", h); });
  Form->Reverb1Click(nullptr);
  Driver->expectModal<TSetVol_Real>([&](ModalHandle& h) { idle(h.form<TSetVol_Real>(), "setvol", h); });
  Form->SetVol1Click(nullptr);
}

// An 8-channel file: with "What You See" playback the play channels stand where the status
// area was and the status area right below them, no gap between; with DirectSound the status
// area keeps its place and no play channels show.
TEST_F(EffectsTest, SetVolumePlayChannelsStandRightAboveTheStatusArea) {
  // Kind 1 and kind 2 give the two layouts this test compares for the same 8-channel file.
  for (const Integer extKind : {1, 2}) {
    SCOPED_TRACE(extKind == 1 ? "route 3" : "route 4");
    CreateForm(0, extKind);
    kvtest::WavSpec ext = kvtest::WavSpec::Extensible(8, 16, 0x63F);
    ext.SetSamples(BusyInput(3000, 8, 16, 3));
    Open("eight.wav", ext);
    Driver->expectModal<TSetVol_Real>([&](ModalHandle& h) {
      auto* d = h.form<TSetVol_Real>();
      KvPump();
      if (extKind == 1) {
        ASSERT_TRUE(d->PlayChSelPnl->Visible());
        EXPECT_EQ(d->PlayChSelPnl->Top(), 280);
        EXPECT_EQ(d->StatPnl->Top(), 344);
        // The gap between the play-channel panel's bottom edge and the status area must be between
        // 0 and 8 pixels.
        const int gap = d->StatPnl->Top() - (d->PlayChSelPnl->Top() + d->PlayChSelPnl->Height());
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, 8) << "a gap between the play channels and the status area";
        KvSaveShot(d, "setvol_8ch_route3");
      } else {
        EXPECT_FALSE(d->PlayChSelPnl->Visible());
        EXPECT_EQ(d->StatPnl->Top(), 280);
        KvSaveShot(d, "setvol_8ch_route4");
      }
      // On both routes the Cancel button must sit below the status area.
      EXPECT_GT(d->CancelBtn->Top(), d->StatPnl->Top() + d->StatPnl->Height());
      h.close(mrCancel);
    });
    Form->SetVol1Click(nullptr);
    DestroyForm();
  }
}
