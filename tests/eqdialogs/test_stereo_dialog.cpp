// The stereolize dialog on the main window: preview then Apply gives the same frames with
// equal channels and a header changed only in its sizes and format fields; the conversion
// runs once per attenuation; Apply without expansion is the conversion alone.
#include <atomic>
#include <memory>
#include <thread>

#include "EffectsFixture.h"
#include "KernelRun.h"
#include "StereoBank.h"
#include "StereoExpand.h"
#include "U_Stereo_Real.h"
#include "WinShell.h"

namespace {

// The conversion of mono 16-bit samples from silence at Gain, both channels.
std::vector<std::uint8_t> Stereolized(const std::vector<std::uint8_t>& Mono, Single Gain) {
  const Cardinal n = static_cast<Cardinal>(Mono.size() / 2);
  TStereoRunFields f;
  f.thFirst = true;
  f.thFullStereoFrames = n / 16;
  f.thPartStereoFrames = n % 16;
  f.thGain = Gain;
  std::vector<std::uint8_t> out(std::size_t{n} * 4);
  TStereoRunIo io{Mono.data(), static_cast<Int64>(Mono.size()), 0,
                  out.data(),  static_cast<Int64>(out.size()),  0};
  TStereoRunHooks hooks;
  hooks.Threads = 1;
  auto state = std::make_unique<TStereoFilterState>();
  EXPECT_TRUE(StereolizeRun(f, io, hooks, *state));
  return out;
}

// The expansion of stereo frames from a cleared ring.
std::vector<std::uint8_t> Expanded(const std::vector<std::uint8_t>& St, int PreMix, int Exp, int DelayMs) {
  TExpRunFields f;
  f.thMainGain = EffectLevel(PreMix);
  f.thEchoGain = EffectLevel(Exp);
  f.thSampleRate = 44100;
  f.thWritePos = 0;
  f.thReadPos = ExpReadPos(0, 44100, DelayMs);
  f.thExpSelLngth = static_cast<Cardinal>(St.size() / 4);
  TExpRing ring;
  ring.Clear(44100);
  std::vector<std::uint8_t> out(St.size());
  EXPECT_TRUE(ExpansionRun(f, St.data(), static_cast<Int64>(St.size()), out.data(),
                           static_cast<Int64>(out.size()), {}, ring));
  return out;
}

kvtest::WavSpec MonoBusy(std::size_t Frames) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(1, 16);
  s.SetSamples(BusyInput(Frames, 1, 16, 8));
  return s;
}

std::vector<std::uint8_t> Bytes(const TMemoryStream* S, Int64 From, Int64 To) {
  const auto* p = static_cast<const std::uint8_t*>(S->Memory());
  return {p + From, p + To};
}

}  // namespace

class StereolizeTest : public EffectsTest {};

TEST_F(StereolizeTest, PreviewThenApply) {
  CreateForm(0);
  // A chunk before "fmt " stays, and the format fields go into the "fmt " body.
  kvtest::WavSpec s = MonoBusy(3 * 4096 + 100);
  s.chunksBeforeFmt.push_back({"JUNK", std::vector<std::uint8_t>(6, 0x5A)});
  Open("mono.wav", s);
  const Int64 hdr = Form->gfOrigHdr.HdrSize;
  const auto monoHdr = Bytes(Form->gWrkStream, 0, hdr);
  const auto mono = WorkData();
  CaptureAs("st-prev.wav");
  int conversions = 0;
  Driver->expectModal<TStereo_Real>([&](ModalHandle& h) {
    auto* d = h.form<TStereo_Real>();
    EXPECT_EQ(d->AttnSTxt->Caption(), "-2");
    KvPump();
    KvSaveShot(d, "stereolize");
    h.driver().expectMessage("Due to the extreme amount of calculations");
    PreviewToEnd(h, d);
    EXPECT_TRUE(d->RTPrvBtn->Visible());
    EXPECT_TRUE(d->GainTrkBr->Enabled());
    h.click(d->ApplyBtn);
    conversions = d->ConversionsRun();
  });
  Form->Stereolize1Click(nullptr);
  EXPECT_EQ(conversions, 1);  // Apply reuses the preview's conversion
  const auto expected = Expanded(Stereolized(mono, 0.794f), 90, 35, 60);
  const auto got = WorkData();
  ASSERT_EQ(got.size(), mono.size() * 2);
  EXPECT_EQ(got, expected);
  for (std::size_t i = 0; i + 4 <= got.size(); i += 4)
    ASSERT_TRUE(got[i] == got[i + 2] && got[i + 1] == got[i + 3]) << i;
  // The header: the two sizes and the sixteen format bytes of the "fmt " body, nothing else.
  const auto stHdr = Bytes(Form->gWrkStream, 0, hdr);
  const std::size_t fmtBody = 12 + 8 + 6 + 8;  // RIFF header, JUNK chunk, "fmt " chunk header
  for (std::size_t i = 0; i < stHdr.size(); ++i) {
    const bool riffSize = i >= 4 && i < 8;
    const bool dataSize = i + 4 >= stHdr.size();
    const bool fmt = i >= fmtBody && i < fmtBody + 16;
    if (!riffSize && !dataSize && !fmt) {
      EXPECT_EQ(stHdr[i], monoHdr[i]) << i;
    }
  }
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 2);
  EXPECT_EQ(Form->gfOrigHdr.BlockAlign, 4);
  EXPECT_EQ(Form->gfOrigHdr.AvgBytes, 176400u);
  EXPECT_TRUE(Form->gfModified);
  // The preview on wave output plays whole buffers of 4,096 frames and stops before the
  // last partial one. Its first buffer is Apply's; later ones read the ring a frame nearer.
  const kvtest::ParsedWav cap = Captured();
  ASSERT_EQ(cap.data.size(), 3u * 16384);
  EXPECT_TRUE(std::equal(cap.data.begin(), cap.data.begin() + 16384, expected.begin()));
  for (std::size_t i = 0; i + 4 <= cap.data.size(); i += 4)
    ASSERT_TRUE(cap.data[i] == cap.data[i + 2] && cap.data[i + 1] == cap.data[i + 3]) << i;
}

TEST_F(StereolizeTest, ConvertsAgainAfterAttenuationAndAppliesWithoutExpansion) {
  CreateForm(0);
  Open("m.wav", MonoBusy(5000));
  const auto mono = WorkData();
  CaptureAs("st2.wav");
  int conversions = 0;
  Driver->expectModal<TStereo_Real>([&](ModalHandle& h) {
    auto* d = h.form<TStereo_Real>();
    h.driver().expectMessage("Due to the extreme amount of calculations");
    PreviewToEnd(h, d);
    d->GainTrkBr->SetPosition(-6);
    EXPECT_FALSE(d->fStPrevDone);
    h.click(d->DoExpChkBx);
    EXPECT_FALSE(d->ExpdPnl->Enabled());
    h.click(d->ApplyBtn);
    conversions = d->ConversionsRun();
  });
  Form->Stereolize1Click(nullptr);
  EXPECT_EQ(conversions, 2);
  EXPECT_EQ(WorkData(), Stereolized(mono, 0.501f));
}

TEST_F(StereolizeTest, CancelKeepsTheFile) {
  CreateForm(1);
  Open("m.wav", MonoBusy(3000));
  const auto before = WorkData();
  Driver->expectModal<TStereo_Real>([](ModalHandle& h) { h.click(h.form<TStereo_Real>()->CancelBtn); });
  Form->Stereolize1Click(nullptr);
  EXPECT_EQ(WorkData(), before);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 1);
  EXPECT_FALSE(Form->gfModified);
}

// DirectSound: the preview plays equal channels, and Apply starts the expansion afresh.
TEST_F(StereolizeTest, DirectSoundPreviewThenApply) {
  CreateForm(1);
  Open("m.wav", MonoBusy(30001));
  const auto mono = WorkData();
  CaptureAs("st-ds.wav");
  Driver->expectModal<TStereo_Real>([&](ModalHandle& h) {
    auto* d = h.form<TStereo_Real>();
    h.driver().expectMessage("Due to the extreme amount of calculations");
    PreviewToEnd(h, d);
    EXPECT_TRUE(d->GainTrkBr->Enabled());
    d->DlyTrkBr1->SetPosition(0);
    h.click(d->ApplyBtn);
  });
  Form->Stereolize1Click(nullptr);
  // A delay of 0 ms feeds back the other channel's previous frame.
  EXPECT_EQ(WorkData(), Expanded(Stereolized(mono, 0.794f), 90, 35, 0));
  const kvtest::ParsedWav cap = Captured();
  ASSERT_GE(cap.data.size(), mono.size() * 2);
  for (std::size_t i = 0; i + 4 <= cap.data.size(); i += 4)
    ASSERT_TRUE(cap.data[i] == cap.data[i + 2] && cap.data[i + 1] == cap.data[i + 3]) << i;
}

TEST_F(StereolizeTest, EscInApplyLeavesTheFile) {
  CreateForm(0);
  Open("long.wav", MonoBusy(600000));
  const auto before = WorkData();
  std::atomic<bool> done{false};
  Driver->expectModal<TStereo_Real>([&](ModalHandle& h) {
    std::thread presser([&] {
      while (!done) {
        KvTestPressEscape();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    h.click(h.form<TStereo_Real>()->ApplyBtn);
    done = true;
    presser.join();
  });
  Form->Stereolize1Click(nullptr);
  EXPECT_EQ(WorkData(), before);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 1);
  EXPECT_FALSE(Form->gfModified);
}
