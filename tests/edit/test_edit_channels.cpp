// Silence, fade, crossfade and swap on the real main window: chosen channels, the committed
// reference values (fade_reference.py), the reduction read as a real in any locale, and the
// refusals of the channel dialogs.
#include <clocale>
#include <locale>

#include "EditSamples.h"
#include "EditTestSupport.h"
#include "U_Cross.h"
#include "U_Fade.h"
#include "U_FrcSilen.h"

using kvtest::WavSpec;

using ChannelsTest = EditTest;

namespace {
// Full-scale extremes, mid values and tiny values for the fade references.
const std::vector<std::int32_t> kSeven = {32767, -32768, 12345, -9999, 3, -3, 20001};

WavSpec SevenStereo() {
  WavSpec s = WavSpec::Pcm(2, 16);
  std::vector<std::int32_t> v;
  // The same value goes to left and right, so one channel can be compared against the untouched
  // other.
  for (std::int32_t x : kSeven) v.insert(v.end(), {x, x});
  s.SetSamples(v);
  return s;
}

// Takes every Chans-th sample starting at index C, which is channel C of interleaved frames.
std::vector<std::int32_t> Chan(const std::vector<std::int32_t>& V, int Chans, int C) {
  std::vector<std::int32_t> out;
  for (std::size_t i = static_cast<std::size_t>(C); i < V.size(); i += static_cast<std::size_t>(Chans))
    out.push_back(V[i]);
  return out;
}

// A decimal comma wherever the process can be told to use one.
struct TCommaLocale {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // std::locale::global returns the locale it replaces, so Old is saved while the comma facet is
  // installed.
  std::locale Old = std::locale::global(std::locale(std::locale::classic(), new Comma));
  TCommaLocale() {
    // The C library's numeric locale is set from the first name the system has; if none exists,
    // only the C++ locale uses the comma.
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
      if (std::setlocale(LC_NUMERIC, n) != nullptr) break;
  }
  ~TCommaLocale() {
    // The C numeric locale goes back to "C" and the C++ global locale goes back to Old.
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(Old);
  }
};
}  // namespace

TEST_F(ChannelsTest, SilenceLeftOfStereoAndTheEightBitSilentByte) {
  const auto file = Open("s.wav", CodedSpec(WavSpec::Pcm(2, 16), 10));
  // Frames 3 to 6 are selected, which are 0-based frames 2 to 5.
  Select(3, 4);
  Driver->expectModal<TFrcSilDlg>([](ModalHandle& h) {
    auto* d = h.form<TFrcSilDlg>();
    EXPECT_EQ(d->PCMChnGrpBx->ItemIndex(), 2);
    // Item 0 makes the silence apply to the left channel only, so the right keeps 2 + 10 f.
    d->PCMChnGrpBx->SetItemIndex(0);
    KvSaveShot(d, "edit_silence_pcm");
    h.click(d->OkBtn);
  });
  KvClickMenu(Form->ForcToSilence1);
  const auto v = Samples();
  for (int f = 0; f < 10; ++f) {
    EXPECT_EQ(v[2 * f], f >= 2 && f <= 5 ? 0 : 1 + 10 * f);
    EXPECT_EQ(v[2 * f + 1], 2 + 10 * f);
  }
  EXPECT_EQ(Form->gfSelectedLength, 4u);
  EXPECT_EQ(Form->gWrkStream->Position(), Form->gfFrom);
  // gfModified is cleared so the close runs with no unsaved edit before the next Open.
  Form->gfModified = false;
  Form->Close1Click(nullptr);
  Open("m8.wav", CodedSpec(WavSpec::Pcm(1, 8), 5));
  Select(1, 5);
  Driver->expectMessage("Perform Force to Silence ??", mrYes);
  Form->ForcToSilence1Click(nullptr);
  const auto w = Work();
  // Unsigned 8-bit silence is 128, written over every data byte after the 44-byte header.
  EXPECT_EQ(std::vector<std::uint8_t>(w.begin() + 44, w.end()), std::vector<std::uint8_t>(5, 128));
  // A count of 0 leaves the cursor alone, with nothing selected.
  Select(1, 0);
  Driver->expectMessage("Nothing Selected to Modify!");
  Form->ForcToSilence1Click(nullptr);
}

TEST_F(ChannelsTest, SilenceOfCheckedExtensibleChannels) {
  Open("mc.wav", CodedSpec(WavSpec::Extensible(4, 16), 6));
  Select(1, 6);
  Driver->expectModal<TFrcSilDlg>([](ModalHandle& h) {
    auto* d = h.form<TFrcSilDlg>();
    EXPECT_TRUE(d->MultiChChkLstBx->Checked(3));  // all checked at first
    EXPECT_TRUE(d->SelBtn->Enabled());
    // As the samples show, after SelBtn and checking channel 2 only that channel is silenced.
    h.click(d->SelBtn);
    d->MultiChChkLstBx->SetChecked(2, true);
    KvSaveShot(d, "edit_silence_ext");
    h.click(d->OkBtn);
  });
  Form->ForcToSilence1Click(nullptr);
  const auto v = Samples();
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v[4 * f + c], c == 2 ? 0 : 1 + 10 * f + c);
}

TEST_F(ChannelsTest, FadeOutOfLeftAtFiftyPointFiveUnderADecimalComma) {
  Open("f.wav", SevenStereo());
  Select(1, 7);
  TCommaLocale comma;
  Driver->expectModal<TFade1>([](ModalHandle& h) {
    auto* d = h.form<TFade1>();
    d->PCMChnGrpBx->SetItemIndex(0);
    // "50.5" is typed with a point while a comma is the decimal sign, and the left channel still
    // gets the 50.5 reduction.
    d->ReductValEdit->SetText("50.5");
    KvSaveShot(d, "edit_fade_pcm");
    h.click(d->OkBtn);
  });
  Form->FadeInOut1Click(nullptr);
  const auto v = Samples();
  EXPECT_EQ(Chan(v, 2, 0), (std::vector<std::int32_t>{30699, -28631, 10007, -7474, 2, -2, 11163}));
  EXPECT_EQ(Chan(v, 2, 1), kSeven);
}

TEST_F(ChannelsTest, FadeInOfBothTruncatesAndBadReductionsAskAgain) {
  Open("f.wav", SevenStereo());
  Select(1, 7);
  Driver->expectModal<TFade1>([](ModalHandle& h) {
    h.form<TFade1>()->ReductValEdit->SetText("abc");
    // A non-numeric reduction brings a message and a fresh dialog whose field reads "100" again.
    h.click(h.form<TFade1>()->OkBtn);
  });
  Driver->expectMessage("Numeric Input for Reduction Required!");
  Driver->expectModal<TFade1>([](ModalHandle& h) {
    EXPECT_EQ(h.form<TFade1>()->ReductValEdit->Text(), "100");
    // 0.5 is below the range of 1 to 100, so the dialog opens a third time.
    h.form<TFade1>()->ReductValEdit->SetText("0.5");
    h.click(h.form<TFade1>()->OkBtn);
  });
  Driver->expectMessage("Reduction Out of Range! (1 - 100)!");
  Driver->expectModal<TFade1>([](ModalHandle& h) {
    auto* d = h.form<TFade1>();
    d->ModeRGrp->SetItemIndex(1);
    d->ReductValEdit->SetText("50");
    h.click(d->OkBtn);
  });
  Form->FadeInOut1Click(nullptr);
  // Both channels held the same values, so they must fade to the same truncated results.
  const std::vector<std::int32_t> trunc = {18431, -20480, 8487, -7499, 2, -2, 18750};
  EXPECT_EQ(Chan(Samples(), 2, 0), trunc);
  EXPECT_EQ(Chan(Samples(), 2, 1), trunc);
}

TEST_F(ChannelsTest, ALongFadeRunOnTheCoresGivesTheWholeRunsBytes) {
  constexpr std::uint32_t kFrames = 300000;  // long enough to be faded in pieces on the cores
  std::vector<std::int32_t> v(2 * kFrames);
  std::uint32_t x = 7;
  // A linear congruential step whose upper bits become a signed 16-bit sample gives repeatable
  // noise.
  for (std::int32_t& smp : v) smp = static_cast<std::int16_t>((x = x * 1103515245u + 12345u) >> 16);
  WavSpec s = WavSpec::Pcm(2, 16);
  s.SetSamples(v);
  Open("long.wav", s);
  Select(1, kFrames);
  Driver->expectModal<TFade1>([](ModalHandle& h) {
    auto* d = h.form<TFade1>();
    d->ModeRGrp->SetItemIndex(1);
    d->ReductValEdit->SetText("80");
    h.click(d->OkBtn);
  });
  Form->FadeInOut1Click(nullptr);
  // The same fade in one run over the file's bytes.
  std::vector<std::uint8_t> bytes(2 * v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Samples are written little-endian, low byte first, as in the file.
    bytes[2 * i] = static_cast<std::uint8_t>(v[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>((v[i] >> 8) & 0xFF);
  }
  // The reference is one ApplyFade call over all frames, to which the piecewise result must match
  // byte for byte.
  edit::ApplyFade(bytes.data(), kFrames, {S16, 4, 3, 80, true});
  std::vector<std::int32_t> want(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    want[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  EXPECT_EQ(Samples(), want);
}

TEST_F(ChannelsTest, FadeOfCheckedExtensibleChannelsStartsAtFullGain) {
  WavSpec s = WavSpec::Extensible(3, 24);
  const std::vector<std::int32_t> mc24 = {8388607, -8388608, 4194305, -1234567, 7, -7, 5000001};
  std::vector<std::int32_t> v;
  for (std::int32_t x : mc24) v.insert(v.end(), {x, 55, x});
  s.SetSamples(v);
  Open("e.wav", s);
  Select(1, 7);
  Driver->expectModal<TFade1>([](ModalHandle& h) {
    auto* d = h.form<TFade1>();
    // Checks the panel's layout position in the extensible dialog.
    EXPECT_EQ(d->ReductPnl->Top(), 314);
    // Unchecking channel 1 keeps its constant 55 in every frame.
    d->MultiChChkLstBx->SetChecked(1, false);
    d->ReductValEdit->SetText("50.5");
    KvSaveShot(d, "edit_fade_ext");
    h.click(d->OkBtn);
  });
  Form->FadeInOut1Click(nullptr);
  // The first frame keeps full scale, so the fade starts at full gain.
  const std::vector<std::int32_t> want = {8388607, -7859077, 3664774, -1000771, 5, -5, 3106251};
  EXPECT_EQ(Chan(Samples(), 3, 0), want);
  EXPECT_EQ(Chan(Samples(), 3, 1), std::vector<std::int32_t>(7, 55));
  EXPECT_EQ(Chan(Samples(), 3, 2), want);
}

TEST_F(ChannelsTest, CrossfadeOfOneFrameAndSaturation) {
  WavSpec s = WavSpec::Pcm(2, 16);
  s.SetSamples({3, 5, 32767, 32767});
  Open("x.wav", s);
  Select(1, 1);
  Form->CrossFade1Click(nullptr);
  Select(2, 1);
  Form->CrossFade1Click(nullptr);
  // The 16-bit frame 3, 5 becomes 4, 4, and the frame of two 32767s keeps them.
  EXPECT_EQ(Samples(), (std::vector<std::int32_t>{4, 4, 32767, 32767}));
  Form->gfModified = false;
  Form->Close1Click(nullptr);
  WavSpec e = WavSpec::Pcm(2, 8);
  e.SetSamples({3, 5});
  Open("x8.wav", e);
  Select(1, 1);
  Form->CrossFade1Click(nullptr);
  EXPECT_EQ(Samples(), (std::vector<std::int32_t>{4, 3}));  // the 8-bit truncations
}

TEST_F(ChannelsTest, CrossfadeAndSwapOfExtensibleNeedExactlyTwoChannels) {
  const auto file = Open("x.wav", CodedSpec(WavSpec::Extensible(3, 16), 4));
  Select(1, 4);
  Driver->expectModal<TCrossChanDlg>([](ModalHandle& h) {
    auto* d = h.form<TCrossChanDlg>();
    for (int k = 0; k < 3; ++k) d->MultiChChkLstBx->SetChecked(k, true);
    KvSaveShot(d, "edit_crossfade_ext");
    h.click(d->OKBtn);
  });
  // Three checked channels are refused, and the dialog reopens, where Cancel leaves the file
  // unchanged.
  Driver->expectMessage("Exactly TWO Channels Must Be Selected !");
  Driver->expectModal<TCrossChanDlg>([](ModalHandle& h) { h.click(h.form<TCrossChanDlg>()->CancelBtn); });
  Form->CrossFade1Click(nullptr);
  EXPECT_EQ(Work(), file);
  for (int round = 0; round < 2; ++round) {
    Driver->expectModal<TCrossChanDlg>([](ModalHandle& h) {
      auto* d = h.form<TCrossChanDlg>();
      EXPECT_EQ(d->Caption(), "Swap Channel Select Dialog...");
      EXPECT_EQ(d->ChSTxt->Caption(), "  Choose exactly TWO Channels to Swap");
      d->MultiChChkLstBx->SetChecked(0, true);
      d->MultiChChkLstBx->SetChecked(2, true);
      KvSaveShot(d, "edit_swap_ext");
      h.click(d->OKBtn);
    });
    Form->SwapChannels1Click(nullptr);
    if (round == 0) {
      // After the first swap, channel 0 holds channel 2's codes 3, 13, 23 and 33.
      EXPECT_EQ(Chan(Samples(), 3, 0), (std::vector<std::int32_t>{3, 13, 23, 33}));
    }
  }
  EXPECT_EQ(Work(), file);  // swapped twice
}

TEST_F(ChannelsTest, SwapOfStereoAndRefusals) {
  Open("w.wav", CodedSpec(WavSpec::Pcm(2, 16), 5));
  Select(2, 2);
  Form->SwapChannels1Click(nullptr);
  // Frames 2 and 3 (0-based 1 and 2) have their channels swapped: 11, 12 becomes 12, 11, and 21,
  // 22 becomes 22, 21.
  EXPECT_EQ(Samples(), (std::vector<std::int32_t>{1, 2, 12, 11, 22, 21, 31, 32, 41, 42}));
  // With a count of 0, swap, crossfade and fade each refuse with their own message.
  Select(2, 0);
  Driver->expectMessage("Nothing Selected to Swap");
  Form->SwapChannels1Click(nullptr);
  Driver->expectMessage("Nothing Selected to Crossfade");
  Form->CrossFade1Click(nullptr);
  Driver->expectMessage("Nothing Selected To Modify!");
  Form->FadeInOut1Click(nullptr);
  Form->gfModified = false;
  Form->Close1Click(nullptr);
  Open("n.wav", CodedSpec(WavSpec::Extensible(9, 16), 5));
  Select(1, 2);
  // A 9-channel file is refused by both swap and modify samples before any dialog opens.
  Driver->expectMessage("Only 8 Channels max are currently supported by Swap Channels !");
  Form->SwapChannels1Click(nullptr);
  Driver->expectMessage("Only 8 Channels max are currently supported by Modify Samples !");
  Form->ModifySample1Click(nullptr);
}
