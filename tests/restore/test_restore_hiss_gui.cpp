// The hiss filter through the main window: marking with the mouse (lock, Shift, Ctrl), the
// print stage, applying, Cancel in either stage, segment playback captured by the null
// device and its write failure in the window's own words, and a failed rebuild at another FFT
// size.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "RestoreGuiSupport.h"
#include "SysUtils.h"
#include "U_HissFltr.h"
#include "WinShell.h"

using namespace restoretest;

namespace {

int HissNoise(unsigned& Seed) {
  Seed = Seed * 1103515245u + 12345u;
  return static_cast<int>((Seed >> 16) % 801) - 400;
}

// Noise throughout, a 1 kHz tone from frame 30,000 on in the left channel.
kvtest::WavSpec Hissy(int Frames = 88200) {
  unsigned Seed = 11;
  return Pcm16(2, Frames, [&](int i, int c) {
    const int Tone = c == 0 && i >= 30000 ? Sine(i, 8000, 1000, 44100) : 0;
    return Tone + HissNoise(Seed);
  });
}

double Rms(TMainForm* F, int Chan, int From, int To) {
  double s = 0;
  for (int i = From; i < To; ++i) s += std::pow(StreamSample(F, static_cast<std::uint32_t>(i), Chan), 2);
  return std::sqrt(s / (To - From));
}

// Marks segment Seg (0 plain, 1 Shift, 2 Ctrl) from pixel X0 to X1 in box Chan.
void Mark(THissFlter* d, int Chan, int Seg, int X0, int X1) {
  TShiftState s;
  if (Seg == 1) s << ssShift;
  if (Seg == 2) s << ssCtrl;
  d->PaintBoxMouseDown(Chan, mbLeft, s, X0, 10);
  d->PaintBoxMouseMove(Chan, s, (X0 + X1) / 2, 10);
  d->PaintBoxMouseUp(Chan, mbLeft, s, X1, 10);
}

}  // namespace

class HissGuiTest : public MainFormTest {};

TEST_F(HissGuiTest, HissyFileLosesItsHissButNotItsTone) {
  CreateForm();
  OpenWav("h.wav", Hissy());
  const double ToneIn = Rms(Form, 0, 40000, 80000), NoiseIn = Rms(Form, 0, 5000, 25000);
  Driver->expectModal<THissFlter>([&](ModalHandle& h) {
    auto* d = h.form<THissFlter>();
    h.pump();
    EXPECT_TRUE(d->DrawWaveForm);
    EXPECT_TRUE(d->RHissPnl1->Enabled());
    // The pointer over either waveform, no button held, shows the time under it.
    for (int Chan : {0, 1}) {
      const std::int64_t F = 100 * d->Marks.HSFact;
      const std::int64_t Secs = F / 44100, Tenth = F / 4410 - 10 * Secs;
      KvHoverMouse(Chan == 0 ? d->LHissPntBx1 : d->RHissPntBx1, 100, 10);
      EXPECT_EQ((Chan == 0 ? d->LTimeSTxt1 : d->RTimeSTxt1)->Caption(),
                String(Chan == 0 ? "Left" : "Right") + " Channel Mouse Location (Seconds): " +
                    std::to_string(Secs) + "." + std::to_string(Tenth));
    }
    const int End = static_cast<int>(29000 / d->Marks.HSFact);
    Mark(d, 0, 0, 0, End);  // the lock gives the right channel the same segment
    EXPECT_EQ(d->Marks.Seg[1].Stop[0], d->Marks.Seg[0].Stop[0]);
    KvSaveShot(d, "restore_hiss_marking");
    h.click(d->OKBtn);
    EXPECT_TRUE(d->DrawFFT);
    EXPECT_FALSE(d->OKBtn->Visible());
    EXPECT_EQ(d->FFTLngth, 2048);
    EXPECT_EQ(d->HissPrntL.size(), 1025u);
    EXPECT_GT(d->HissMaxL, 0.0);
    d->AttenTrkBr1->SetPosition(15);
    EXPECT_EQ(d->AttnSTxt1->Caption(), "-15 db");
    d->ThrshLvlTrkBr1->SetPosition(-6);
    EXPECT_EQ(d->ThrshSTxt1->Caption(), "+6 db");
    EXPECT_NEAR(d->LThrsh[10], d->HissPrntL[10] * 1.9952623, d->HissPrntL[10] * 1e-6);
    h.pump();
    KvSaveShot(d, "restore_hiss_print");
    h.click(d->AppBtn1);
  });
  Form->HissFltr1Click(nullptr);
  EXPECT_TRUE(Form->gfModified);
  EXPECT_EQ(Panel(0), "Modified");
  EXPECT_LT(Rms(Form, 0, 5000, 25000), NoiseIn / 4);
  EXPECT_NEAR(Rms(Form, 0, 40000, 80000), ToneIn, ToneIn * 0.05);
  EXPECT_EQ(Form->gWrkStream->Position(), Form->gfOrigHdr.HdrSize);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
}

TEST_F(HissGuiTest, MessagesAndCancelLeaveTheFile) {
  CreateForm();
  OpenWav("c.wav", Hissy(20000));
  const std::vector<std::uint8_t> Before(
      static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()),
      static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()) + Form->gWrkStream->Size());
  Driver->expectModal<THissFlter>([&](ModalHandle& h) {
    auto* d = h.form<THissFlter>();
    h.driver().expectMessage("At least one Hiss reference must be selected !");
    h.click(d->OKBtn);
    d->LockChkBx1->SetChecked(false);
    Mark(d, 1, 2, 2, 4);  // a short right segment (Ctrl: segment 3), unlocked
    EXPECT_TRUE(d->Marks.Seg[0].Empty(2));
    h.driver().expectMessage(
        "Not Enough Samples To Calculate Chosen FFT Length or \n\rFFT calculation error!");
    h.click(d->OKBtn);
    EXPECT_TRUE(d->Marks.Seg[1].Empty(2));  // emptied
    EXPECT_TRUE(d->DrawWaveForm);
    h.click(d->CancelBtn);
  });
  Form->HissFltr1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_FALSE(Form->Undo1->Enabled());
  EXPECT_EQ(0, std::memcmp(Before.data(), Form->gWrkStream->Memory(), Before.size()));
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
}

TEST_F(HissGuiTest, SegmentPlaybackCapturesExactlyTheSegment) {
  const std::string Capture = Dir + "/seg.wav";
  setenv("WAVEAUDIO_CAPTURE", Capture.c_str(), 1);
  CreateForm();
  OpenWav("p.wav", Hissy(44100));
  std::int64_t SegStart = 0, SegStop = 0;
  Driver->expectModal<THissFlter>([&](ModalHandle& h) {
    auto* d = h.form<THissFlter>();
    h.pump();
    Mark(d, 0, 1, 10, 30);  // Shift: segment 2
    SegStart = d->Marks.Seg[0].Start[1];
    SegStop = d->Marks.Seg[0].Stop[1];
    bool Handled = false;
    d->RHissPntBx1ContextPopup(d->RHissPntBx1, TPoint{5, 5}, Handled);
    EXPECT_TRUE(d->PlaySeg2->Visible());
    EXPECT_EQ(d->PlaySeg2->Caption(), "Play Right Segment 2 - Blue");
    EXPECT_FALSE(d->PlaySeg1->Visible());
    EXPECT_EQ(d->PlaySeg1->Caption(), "Play Segment 1 - Violet");
    d->LHissPntBx1ContextPopup(d->LHissPntBx1, TPoint{5, 5}, Handled);
    EXPECT_EQ(d->PlaySeg2->Caption(), "Play Left Segment 2 - Blue");
    d->PlaySeg2->Click();
    EXPECT_TRUE(d->Playing);
    EXPECT_TRUE(d->StopPlay->Visible());
    d->LHissPntBx1ContextPopup(d->LHissPntBx1, TPoint{5, 5}, Handled);
    EXPECT_FALSE(d->PlaySeg2->Visible());  // during playback only "Stop"
    for (int i = 0; i < 40 && d->Playing; ++i) KvAdvanceSettled(50);
    EXPECT_FALSE(d->Playing);  // ended by itself at the segment's end
    EXPECT_FALSE(d->StopPlay->Visible());
    // Cancel while marking closes the segment output first.
    d->PlaySeg2->Click();
    h.click(d->CancelBtn);
  });
  Form->HissFltr1Click(nullptr);
  unsetenv("WAVEAUDIO_CAPTURE");
  ASSERT_TRUE(FileExists(Capture));
  const auto Got = kvtest::ReadWavForTest(kvtest::ReadFile(Capture)).data;
  const auto* p = static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()) + Form->gfOrigHdr.HdrSize;
  ASSERT_EQ(Got.size(), static_cast<std::size_t>((SegStop - SegStart) * 4));
  EXPECT_EQ(0, std::memcmp(p + SegStart * 4, Got.data(), Got.size()));
}

TEST_F(HissGuiTest, MonoPanelDisabledAndFailedRebuildKeepsThePrint) {
  CreateForm();
  OpenWav("m.wav", Pcm16(1, 30000, [](int i, int) { return (i * 7919) % 801 - 400; }));
  Driver->expectModal<THissFlter>([&](ModalHandle& h) {
    auto* d = h.form<THissFlter>();
    h.pump();
    EXPECT_FALSE(d->RHissPnl1->Enabled());
    // 7,000 frames = 14,000 bytes: enough for 2,048 (12,288), not for 4,096 (24,576).
    Mark(d, 0, 0, 0, static_cast<int>(7000 / d->Marks.HSFact));
    h.click(d->OKBtn);
    ASSERT_TRUE(d->DrawFFT);
    h.driver().expectMessage(
        "Not Enough Samples To Calculate Chosen FFT Length or \n\rFFT calculation error!");
    d->FFTSzRGrp1->SetItemIndex(0);
    EXPECT_EQ(d->FFTSzRGrp1->ItemIndex(), 1);  // back to the print's size
    EXPECT_EQ(d->FFTLngth, 2048);
    EXPECT_EQ(d->HissPrntL.size(), 1025u);
    EXPECT_TRUE(d->AppBtn1->Enabled());
    d->FFTSzRGrp1->SetItemIndex(3);  // 512 rebuilds
    EXPECT_EQ(d->HissPrntL.size(), 257u);
    h.click(d->CancelBtn);
  });
  Form->HissFltr1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
}

// Esc during "Apply Filter": the window closes with HissError and the file is left as it was.
TEST_F(HissGuiTest, EscDuringApplyLeavesTheFile) {
  CreateForm();
  OpenWav("e.wav", Hissy(441000));
  const std::vector<std::uint8_t> Before(
      static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()),
      static_cast<const std::uint8_t*>(Form->gWrkStream->Memory()) + Form->gWrkStream->Size());
  std::atomic<bool> Done{false};
  Driver->expectModal<THissFlter>([&](ModalHandle& h) {
    auto* d = h.form<THissFlter>();
    h.pump();
    Mark(d, 0, 0, 0, static_cast<int>(20000 / d->Marks.HSFact));
    h.click(d->OKBtn);
    KvSaveShot(d, "restore_hiss_before_apply");
    std::thread Presser([&] {
      while (!Done) {
        KvTestPressEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    h.click(d->AppBtn1);
    Done = true;
    Presser.join();
    EXPECT_TRUE(d->HissError);
    EXPECT_EQ(d->tmpStream, nullptr);
  });
  Form->HissFltr1Click(nullptr);
  EXPECT_FALSE(Form->gfModified);
  EXPECT_EQ(0, std::memcmp(Before.data(), Form->gWrkStream->Memory(), Before.size()));
}

TEST_F(HissGuiTest, ASegmentWhoseDeviceGoesAwaySaysAudioWriteError) {
  CreateForm();
  OpenWav("p.wav", Hissy(44100));
  Driver->expectModal<THissFlter>([&](ModalHandle& h) {
    auto* d = h.form<THissFlter>();
    h.pump();
    Mark(d, 0, 0, 1, d->LHissPntBx1->Width() - 2);  // longer than the four buffers
    bool Handled = false;
    d->LHissPntBx1ContextPopup(d->LHissPntBx1, TPoint{5, 5}, Handled);
    d->PlaySeg1->Click();
    ASSERT_TRUE(d->Playing);
    // The device goes away under the playing segment: its buffers come back and cannot be
    // written to it again.
    const auto Dev = static_cast<HWAVEOUT>(d->ghWavDevHndl);
    waveOutReset(Dev);
    EXPECT_EQ(waveOutClose(Dev), MMSYSERR_NOERROR);
    h.driver().expectMessage("Audio write error");
    h.pump();
    EXPECT_FALSE(d->gfWavOutDeviceOpen);
    h.click(d->CancelBtn);
  });
  Form->HissFltr1Click(nullptr);
  ASSERT_EQ(Driver->Messages.size(), 1u);
  EXPECT_EQ(Driver->Messages[0].Text, "Audio write error");
}
