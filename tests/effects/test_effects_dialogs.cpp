// The effect dialogs on the main window: Apply against the reference, previews that
// concatenate to Apply's output on routes 0 and 1, chunk sizes, route-3 play channels, Esc in
// Apply, and the launcher's refusals.
#include <atomic>
#include <cstring>
#include <thread>

#include "EffectLaunch.h"
#include "EffectVectors.h"
#include "EffectsFixture.h"
#include "KernelRun.h"
#include "U_Chorus_Real.h"
#include "U_Echo_Real.h"
#include "U_Reverb_Real.h"
#include "U_SetVol_Real.h"
#include "WinShell.h"

namespace {

// Every file made here is 16-bit PCM built from BusyInput with the same final argument of 11; only
// the channel count, frame count and rate change from call to call.
kvtest::WavSpec Busy(std::uint16_t Chans, std::size_t Frames, std::uint32_t Rate = 44100) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(Chans, 16, Rate);
  s.SetSamples(BusyInput(Frames, Chans, 16, 11));
  return s;
}

}  // namespace

// The dialog's starting values (80, 45, 72) and its first clip caption are checked before Apply.
// The worked samples are then compared with the kEcho44100_80 table, and the main window's state
// flags and panel text are checked.
TEST_F(EffectsTest, EchoApplyMatchesReference) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(1, 16);
  s.SetSamples(Impulse(12000, 5, 20000));
  Open("imp.wav", s);
  // The script is registered before the menu handler runs, because the handler shows the dialog
  // and returns only after it closes. The checks after Echo1Click therefore see the state that
  // Apply left behind.
  Driver->expectModal<TEcho_Real>([](ModalHandle& h) {
    auto* d = h.form<TEcho_Real>();
    EXPECT_EQ(d->EchoDelayEdit1->Text(), "80");
    EXPECT_EQ(d->EchoVolEdit1->Text(), "45");
    EXPECT_EQ(d->FnlVolEdit1->Text(), "72");
    EXPECT_EQ(d->ChSTxt[0]->Caption(), "MCh Clips");
    h.click(d->ApplyBtn);
  });
  Form->Echo1Click(nullptr);
  // The worked samples are wrapped in a TKernelRun so that MatchesSparse can compare them with the
  // reference table in the same form it uses for kernel runs.
  TKernelRun r;
  r.Out = WorkSamples();
  EXPECT_TRUE(MatchesSparse(kEcho44100_80, r));
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");
  EXPECT_TRUE(Form->Undo1->Enabled());
  EXPECT_TRUE(Form->gfWavOutDeviceOpen);  // the main window's output is back
}

TEST_F(EffectsTest, CancelKeepsTheFileAndReopensTheOutput) {
  CreateForm();
  Open("b.wav", Busy(2, 3000));
  // A byte-for-byte snapshot of the working data, so that Cancel can be shown to leave every byte
  // as it was.
  const auto before = WorkData();
  Driver->expectModal<TReverb_Real>([](ModalHandle& h) { h.click(h.form<TReverb_Real>()->CancelBtn); });
  Form->Reverb1Click(nullptr);
  EXPECT_EQ(WorkData(), before);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_TRUE(Form->gfWavOutDeviceOpen);
}

// A preview from frame 1 plays exactly what Apply writes, for every effect and both PCM
// routes.
class PreviewMatchesApply : public EffectsTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// The first parameter picks the dialog (0 Echo, 1 Chorus, anything else Reverb) and the second is
// passed to CreateForm as the route. 30,001 frames is not a multiple of the 4,096-frame buffer, so
// the last chunk is partial.
TEST_P(PreviewMatchesApply, Concatenates) {
  const auto [effect, route] = GetParam();
  CreateForm(route);
  Open("busy.wav", Busy(2, 30001));
  CaptureAs("preview.wav");
  std::vector<std::uint8_t> applied;
  // Shared by all three dialog types. PreviewToEnd plays from the start to the end, and the
  // preview button must be visible again before Apply is clicked on the same open dialog.
  auto step = [&](auto* d, ModalHandle& h) {
    PreviewToEnd(h, d);
    EXPECT_TRUE(d->RTPrvBtn->Visible());
    h.click(d->ApplyBtn);
  };
  if (effect == 0) {
    Driver->expectModal<TEcho_Real>([&](ModalHandle& h) { step(h.form<TEcho_Real>(), h); });
    Form->Echo1Click(nullptr);
  } else if (effect == 1) {
    Driver->expectModal<TChorus_Real>([&](ModalHandle& h) { step(h.form<TChorus_Real>(), h); });
    Form->Chorus1Click(nullptr);
  } else {
    Driver->expectModal<TReverb_Real>([&](ModalHandle& h) { step(h.form<TReverb_Real>(), h); });
    Form->Reverb1Click(nullptr);
  }
  // Read after the handler returns, when Apply has replaced the working data. The capture must
  // begin with exactly these bytes.
  applied = WorkData();
  const kvtest::ParsedWav cap = Captured();
  ASSERT_GE(cap.data.size(), applied.size());
  EXPECT_TRUE(std::equal(applied.begin(), applied.end(), cap.data.begin()));
  // DirectSound pads the last quarter with zero bytes.
  for (std::size_t i = applied.size(); i < cap.data.size(); ++i) ASSERT_EQ(cap.data[i], 0) << i;
}

// Three effects times two routes gives six cases, each with its own capture file.
INSTANTIATE_TEST_SUITE_P(EffectsRoutes, PreviewMatchesApply,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1)));

// A DirectSound preview of a file whose end lies inside the ring's pre-fill (shorter than a
// quarter, between a quarter and the ring, exactly the ring) plays every frame, then silence.
TEST_F(EffectsTest, ShortFileDirectSoundPreviewPlaysEveryFrame) {
  // Every pass builds and destroys its own form. SCOPED_TRACE tags each failure with the frame
  // count of the pass that failed.
  for (const std::size_t frames : {9000u, 3000u, 16384u}) {
    SCOPED_TRACE(frames);
    CreateForm(1);
    Open("short.wav", Busy(2, frames));
    // Route 1 must put the window on sound device 1. If it did not, the DirectSound ring this test
    // is about would not be used.
    ASSERT_EQ(Form->gfUseSndDev, 1);
    CaptureAs("short-" + std::to_string(frames) + ".wav");
    Driver->expectModal<TEcho_Real>([&](ModalHandle& h) {
      auto* d = h.form<TEcho_Real>();
      PreviewToEnd(h, d);
      EXPECT_TRUE(d->RTPrvBtn->Visible());
      h.click(d->ApplyBtn);
    });
    Form->Echo1Click(nullptr);
    const auto applied = WorkData();
    // Two channels of two bytes make four bytes per frame, so 3,000 frames give 12,000 bytes of
    // data.
    ASSERT_EQ(applied.size(), frames * 4);
    const kvtest::ParsedWav cap = Captured();
    ASSERT_GE(cap.data.size(), applied.size());
    EXPECT_TRUE(std::equal(applied.begin(), applied.end(), cap.data.begin()));
    for (std::size_t i = applied.size(); i < cap.data.size(); ++i) ASSERT_EQ(cap.data[i], 0) << i;
    // Without this, the next pass's CreateForm and Open would stack on a form that still holds
    // this pass's file and capture.
    DestroyForm();
  }
}

// 4,097 frames is one full buffer of 4,096 frames plus a single frame. That lone frame needs a
// second chunk, and the capture holds 4,097 × 4 = 16,388 bytes with no padding on this route.
TEST_F(EffectsTest, OneFrameOverAChunkComesWithTheNext) {
  CreateForm();
  // 16-bit stereo at 44,100 Hz: 16,384-byte buffers of 4,096 frames.
  Open("over.wav", Busy(2, 4097));
  CaptureAs("over-cap.wav");
  int chunks = 0;
  Driver->expectModal<TEcho_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEcho_Real>();
    PreviewToEnd(h, d);
    chunks = d->ChunksRun();
    h.click(d->CancelBtn);
  });
  Form->Echo1Click(nullptr);
  EXPECT_EQ(chunks, 2);
  EXPECT_EQ(Captured().data.size(), 4097u * 4);
}

TEST_F(EffectsTest, PreviewAtTheLastFramePlaysOneFrame) {
  CreateForm();
  Open("last.wav", Busy(1, 100));
  // gfFrom is a byte offset into the stream. The header plus 99 mono 16-bit frames of 2 bytes each
  // points at frame 100 of 100, so the preview has exactly 2 bytes to play.
  Form->gfFrom = Form->gfOrigHdr.HdrSize + 99 * 2;
  CaptureAs("last-cap.wav");
  Driver->expectModal<TChorus_Real>([&](ModalHandle& h) {
    auto* d = h.form<TChorus_Real>();
    PreviewToEnd(h, d);
    h.click(d->CancelBtn);
  });
  Form->Chorus1Click(nullptr);
  EXPECT_EQ(Captured().data.size(), 2u);
}

TEST_F(EffectsTest, Route3PlayChannels) {
  // The second argument selects the extensible playback kind. With this 4-channel extensible file
  // it leads to sound device 3, which the assert below requires.
  CreateForm(0, 1);
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(4, 16);
  s.SetSamples(BusyInput(3000, 4, 16, 3));
  Open("ext4.wav", s);
  ASSERT_EQ(Form->gfUseSndDev, 3);
  CaptureAs("route3.wav");
  Driver->expectModal<TEcho_Real>([&](ModalHandle& h) {
    auto* d = h.form<TEcho_Real>();
    EXPECT_TRUE(d->PlayChSelPnl->Visible());
    // By default the first two play boxes are checked and the third is not. ChInd[3] shows that a
    // fourth channel is present.
    EXPECT_TRUE(d->PlayChChkBx[0]->Checked());
    EXPECT_TRUE(d->PlayChChkBx[1]->Checked());
    EXPECT_FALSE(d->PlayChChkBx[2]->Checked());
    EXPECT_TRUE(d->ChInd[3]->Visible());
    // Three boxes, then none: refused with their messages.
    h.click(d->PlayChChkBx[2]);
    h.driver().expectMessage("Only a maximum of TWO channels can be heard");
    h.click(d->RTPrvBtn);
    EXPECT_TRUE(d->RTPrvBtn->Visible());
    // Unchecks each box that is still checked, leaving none selected for the next preview attempt.
    for (TCheckBox* b : d->PlayChChkBx)
      if (b->Checked()) h.click(b);
    h.driver().expectMessage("At least one channel must be selected for Playing/Previewing");
    h.click(d->RTPrvBtn);
    // One box (channel 3): slot 2 of every output frame is silence.
    h.click(d->PlayChChkBx[2]);
    PreviewToEnd(h, d);
    h.click(d->CancelBtn);
  });
  Form->Echo1Click(nullptr);
  const kvtest::ParsedWav cap = Captured();
  // The capture always has two channels, whatever the file holds. A frame with one play channel
  // selected still fills two slots.
  ASSERT_EQ(cap.channels, 2);
  const auto v = kvtest::DecodeSamples(cap.data.data(), cap.data.size(), 16);
  ASSERT_EQ(v.size(), 3000u * 2);
  // No echo heard yet in the first 3,527 frames at 45 %: Trunc(x x 0.72).
  const auto in = BusyInput(3000, 4, 16, 3);
  // Input frame f holds four samples, so 4*f+2 is the third channel, the one box 2 selected. It is
  // heard in the first output slot, scaled by the final volume of 72.
  for (std::size_t f = 0; f < 3000; ++f) {
    ASSERT_EQ(v[2 * f], TruncScaled(in[4 * f + 2], EffectLevel(72))) << f;
    ASSERT_EQ(v[2 * f + 1], 0) << f;
  }
}

TEST_F(EffectsTest, EscInApplyCancels) {
  CreateForm();
  // 600,000 frames makes Apply run long enough for a repeated Escape press to land while it is
  // still working.
  Open("long.wav", Busy(2, 600000));
  const auto before = WorkData();
  std::atomic<bool> done{false};
  Driver->expectModal<TReverb_Real>([&](ModalHandle& h) {
    // The presser presses Escape every 3 ms until the click on Apply has returned. It is joined
    // before the script returns, because it refers to the script's local flag by reference.
    std::thread presser([&] {
      while (!done) {
        KvTestPressEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    h.click(h.form<TReverb_Real>()->ApplyBtn);
    done = true;
    presser.join();
  });
  Form->Reverb1Click(nullptr);
  // Escape during Apply must leave the working data byte-for-byte as before and the file
  // unmodified.
  EXPECT_EQ(WorkData(), before);
  EXPECT_FALSE(Form->gfModified);
}

// No dialog script is registered here. Each of the four launchers must show its own message and
// return before any dialog opens.
TEST_F(EffectsTest, LaunchersRefuseNineChannels) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(9, 16);
  s.SetSamples(BusyInput(100, 9, 16, 1));
  Open("nine.wav", s);
  const bool open = Form->gfWavOutDeviceOpen;
  Driver->expectMessage("Only 8 Channels max are currently supported by Echo !\n\rAborting...");
  Form->Echo1Click(nullptr);
  Driver->expectMessage("Only 8 Channels max are currently supported by Chorus !");
  Form->Chorus1Click(nullptr);
  Driver->expectMessage("Only 8 Channels max are currently supported by Reverb !");
  Form->Reverb1Click(nullptr);
  Driver->expectMessage("Only 8 Channels max are currently supported by Set Volume !");
  Form->SetVol1Click(nullptr);
  // A refused launch must leave the output device as it found it, and must beep once for each of
  // the four refusals.
  EXPECT_EQ(Form->gfWavOutDeviceOpen, open);
  EXPECT_EQ(Driver->Beeps.size(), 4u);
}

// With no file open, neither handler has a script or a message registered before it runs.
TEST_F(EffectsTest, NoFileDoesNothing) {
  CreateForm();
  Form->Echo1Click(nullptr);
  Form->SetVol1Click(nullptr);
}

TEST_F(EffectsTest, ApplyKeepsTrailingBytes) {
  CreateForm();
  Open("t.wav", Busy(2, 500));
  // A working stream ending in a partial frame: those bytes pass unchanged.
  const Int64 size = Form->gWrkStream->Size();
  Form->gWrkStream->SetSize(size + 3);
  auto* p = static_cast<std::uint8_t*>(Form->gWrkStream->Memory());
  p[size] = 0xAB;
  p[size + 1] = 0xCD;
  p[size + 2] = 0xEF;
  Driver->expectModal<TChorus_Real>([](ModalHandle& h) { h.click(h.form<TChorus_Real>()->ApplyBtn); });
  Form->Chorus1Click(nullptr);
  ASSERT_EQ(Form->gWrkStream->Size(), size + 3);
  // The buffer address is fetched again rather than reusing p from before Apply.
  p = static_cast<std::uint8_t*>(Form->gWrkStream->Memory());
  EXPECT_EQ(p[size], 0xAB);
  EXPECT_EQ(p[size + 2], 0xEF);
}

TEST_F(EffectsTest, ClosingDuringPreviewIsRefused) {
  CreateForm();
  Open("c.wav", Busy(2, 40000));
  Driver->expectModal<TEcho_Real>([](ModalHandle& h) {
    auto* d = h.form<TEcho_Real>();
    // Starting the preview and settling puts playback in progress. CloseQuery then must refuse and
    // show the registered message.
    h.click(d->RTPrvBtn);
    KvSettle();
    h.driver().expectMessage("Playback in progress !!\n\r\n\rStop Playback Before Exiting.");
    EXPECT_FALSE(d->CloseQuery());
    // After Stop and 400 ms of settled time the preview button is back and closing is allowed. The
    // dialog is then closed with Cancel.
    h.click(d->StpBtn);
    KvAdvanceSettled(400);
    EXPECT_TRUE(d->RTPrvBtn->Visible());
    EXPECT_TRUE(d->CloseQuery());
    h.close(mrCancel);
  });
  Form->Echo1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
}

TEST_F(EffectsTest, DelayMoveClearsTheTailVolumeMoveDoesNot) {
  CreateForm();
  Open("d.wav", Busy(1, 40000));
  Driver->expectModal<TEcho_Real>([](ModalHandle& h) {
    auto* d = h.form<TEcho_Real>();
    h.click(d->RTPrvBtn);
    KvSettle();
    // fFirst is false while the preview runs. Moving the echo volume keeps it false. Moving the
    // delay to 200 sets it, updates the delay box, and it is clear again once 300 ms have run.
    EXPECT_FALSE(d->fFirst);
    d->EchoVolTrkBar1->SetPosition(60);
    EXPECT_FALSE(d->fFirst);
    d->EchoDelayTrkBar1->SetPosition(200);
    EXPECT_TRUE(d->fFirst);
    EXPECT_EQ(d->EchoDelayEdit1->Text(), "200");
    KvAdvanceSettled(300);
    EXPECT_FALSE(d->fFirst);
    h.click(d->StpBtn);
    KvAdvanceSettled(400);
    h.click(d->CancelBtn);
  });
  Form->Echo1Click(nullptr);
}

TEST_F(EffectsTest, FailedSetUpLeavesApply) {
  // A format the device refuses: no preview, the preview stream freed once, Apply still works
  // and keeps the header.
  CreateForm();
  Open("f.wav", Busy(2, 5000));
  // The dialog is built and filled by hand so that its format tag can be changed before it is
  // shown.
  auto d = std::make_unique<TEcho_Real>(Form);
  EffectFillInputs(*Form, *d);
  // Changing this tag makes the device refuse the format. The dialog must come up without a
  // preview, with fInitSuccessful false.
  d->gWaveFormatExtensible.Format.wFormatTag = 3;
  // The box comes on the first activation, before the script reaches the form.
  Driver->expectMessage("Can NOT open Wave Device PCM -32");
  Driver->expectModal<TEcho_Real>([](ModalHandle& h) {
    auto* e = h.form<TEcho_Real>();
    EXPECT_FALSE(e->RTPrvBtn->Visible());
    EXPECT_FALSE(e->fInitSuccessful);
    h.click(e->ApplyBtn);
  });
  // Apply still closes the dialog with mrOk. The output stream matches the working stream in size,
  // and its header bytes are the same as the working stream's.
  EXPECT_EQ(d->ShowModal(), mrOk);
  ASSERT_NE(d->gOutStream, nullptr);
  ASSERT_EQ(d->gOutStream->Size(), Form->gWrkStream->Size());
  EXPECT_EQ(std::memcmp(d->gOutStream->Memory(), Form->gWrkStream->Memory(), Form->gfOrigHdr.HdrSize), 0);
}

TEST_F(EffectsTest, Route4PreviewMatchesApply) {
  // Extensible kind 2 with this 24-bit, 4-channel, 48 kHz file leads to sound device 4. On that
  // device the play-channel panel stays hidden while the channel indicators still show.
  CreateForm(0, 2);
  kvtest::WavSpec s = kvtest::WavSpec::Extensible(4, 24, 0, 48000);
  s.SetSamples(BusyInput(70000, 4, 24, 5));
  Open("ext24.wav", s);
  ASSERT_EQ(Form->gfUseSndDev, 4);
  CaptureAs("route4.wav");
  Driver->expectModal<TReverb_Real>([](ModalHandle& h) {
    auto* d = h.form<TReverb_Real>();
    EXPECT_FALSE(d->PlayChSelPnl->Visible());
    EXPECT_TRUE(d->ChInd[3]->Visible());
    PreviewToEnd(h, d);
    h.click(d->ApplyBtn);
  });
  Form->Reverb1Click(nullptr);
  const auto applied = WorkData();
  const kvtest::ParsedWav cap = Captured();
  ASSERT_GE(cap.data.size(), applied.size());
  EXPECT_TRUE(std::equal(applied.begin(), applied.end(), cap.data.begin()));
}

namespace {

// An echo dialog whose first refill during a DirectSound preview receives a position
// notification while its worker runs, as a wait serving synchronized calls delivers it.
class THeldNotifyEcho : public TEcho_Real {
 public:
  using TEcho_Real::TEcho_Real;
  // Depth counts RunWorker calls that are active at the same time, MaxDepth is the highest Depth
  // seen, Runs counts every call, and Injected makes the notification happen only once.
  int Depth = 0, MaxDepth = 0, Runs = 0;
  bool Injected = false;

 protected:
  // On the first preview call made while DirectSound is playing, DSNotify is raised inside the
  // call before the base worker runs. If that notification ran a refill straight away, Depth would
  // reach 2.
  bool RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) override {
    MaxDepth = std::max(MaxDepth, ++Depth);
    ++Runs;
    if (Preview && fDSPlaying && !Injected) {
      Injected = true;
      DSNotify(nullptr, 0);
    }
    const bool done = TEcho_Real::RunWorker(Frames, Preview, Out);
    --Depth;
    return done;
  }
};

}  // namespace

TEST_F(EffectsTest, NotificationDuringAChunkWaitsForIt) {
  CreateForm(1);
  Open("n.wav", Busy(2, 200000));
  ASSERT_EQ(Form->gfUseSndDev, 1);
  // The main window's audio is released before the dialog is built by hand. The end of the test
  // loads DirectSound again and reopens the output.
  EffectReleaseAudio(*Form);
  auto d = std::make_unique<THeldNotifyEcho>(Form);
  EffectFillInputs(*Form, *d);
  THeldNotifyEcho* probe = d.get();
  Driver->expectModal<THeldNotifyEcho>([probe](ModalHandle& h) {
    h.click(probe->RTPrvBtn);
    KvSettle();
    // Runs counted once the ring's pre-fill has settled. The later refills, including the one
    // behind the held notification, must add at least two more.
    const int afterPrefill = probe->Runs;
    KvAdvanceSettled(300);
    EXPECT_TRUE(probe->Injected);
    EXPECT_EQ(probe->MaxDepth, 1);  // the held notification ran after the chunk, not inside it
    EXPECT_GE(probe->Runs, afterPrefill + 2);
    h.click(probe->StpBtn);
    KvSettle();
    h.click(probe->CancelBtn);
  });
  EXPECT_EQ(d->ShowModal(), mrCancel);
  d.reset();
  LoadDirectSound();
  Form->OpenAudioOut();
}

TEST_F(EffectsTest, NothingToPlayLeavesThePreviewButtons) {
  CreateForm();
  Open("e.wav", Busy(2, 100));
  // Starting at the stream's size leaves nothing to play, so the preview reports "No filled
  // buffers".
  Form->gfFrom = static_cast<Integer>(Form->gWrkStream->Size());
  Driver->expectModal<TEcho_Real>([](ModalHandle& h) {
    auto* d = h.form<TEcho_Real>();
    h.driver().expectMessage("No filled buffers");
    h.click(d->RTPrvBtn);
    // The buttons stay as for a running preview; the close box leaves.
    EXPECT_FALSE(d->RTPrvBtn->Visible());
    EXPECT_TRUE(d->StpBtn->Visible());
    EXPECT_TRUE(d->CloseQuery());
    h.close(mrCancel);
  });
  Form->Echo1Click(nullptr);
  // Even after a preview that had nothing to play, closing the dialog must hand the output device
  // back to the main window.
  EXPECT_TRUE(Form->gfWavOutDeviceOpen);
}

TEST_F(EffectsTest, EightBitDirectSoundPreviewPadsWithZeroBytes) {
  CreateForm(1);
  // Mono 8-bit audio has one-byte frames.
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(1, 8);
  s.SetSamples(BusyInput(20000, 1, 8, 2));  // the end falls in a quarter refill
  Open("b8.wav", s);
  ASSERT_EQ(Form->gfUseSndDev, 1);
  CaptureAs("b8-cap.wav");
  Driver->expectModal<TChorus_Real>([](ModalHandle& h) {
    auto* d = h.form<TChorus_Real>();
    PreviewToEnd(h, d);
    h.click(d->ApplyBtn);
  });
  Form->Chorus1Click(nullptr);
  const auto applied = WorkData();
  const kvtest::ParsedWav cap = Captured();
  // Strictly greater: with this length the capture must hold padding after the applied bytes, and
  // every padding byte must be zero.
  ASSERT_GT(cap.data.size(), applied.size());
  EXPECT_TRUE(std::equal(applied.begin(), applied.end(), cap.data.begin()));
  for (std::size_t i = applied.size(); i < cap.data.size(); ++i) ASSERT_EQ(cap.data[i], 0) << i;
}
