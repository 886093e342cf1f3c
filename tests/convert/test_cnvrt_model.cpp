// The conversion dialog's model: the initial state by source, the four mode transitions and
// their round trips, the PCM questions, the mapping rules and OK's outputs.
#include <gtest/gtest.h>

#include <deque>

#include "CnvrtDlgModel.h"
#include "FalseWarnings.h"

namespace {

struct TScript : TCnvrtDlgPrompts {
  std::deque<bool> Answers;
  std::vector<String> Shown;
  bool AskYesNo(const String& t) override {
    Shown.push_back("?" + t);
    EXPECT_FALSE(Answers.empty()) << t;
    if (Answers.empty()) return false;
    const bool a = Answers.front();
    Answers.pop_front();
    return a;
  }
  void Error(const String& t) override { Shown.push_back("E" + t); }
  void Info(const String& t) override { Shown.push_back("I" + t); }
};

TWavFileHdr Hdr(TReadType t, Word ch, Cardinal rate, Word bits) {
  TWavFileHdr h;
  h.ReadType = t;
  h.NumChannels = ch;
  h.SampleRate = rate;
  h.BitsSample = bits;
  h.FormatTag = t >= MC16 ? kWaveFormatExtensible : kWaveFormatPcm;
  return h;
}

TUsedChansArr Chans(std::uint32_t mask) {
  TUsedChansArr byBit, packed;
  BuildChanTable(mask, byBit);
  PackChanTable(byBit, packed);
  return packed;
}

}  // namespace

TEST(CnvrtDlgModel, InitialStateBySource) {
  TScript p;
  TCnvrtDlgModel m8(Hdr(S8, 2, 11025, 8), Chans(0), p);
  EXPECT_EQ(m8.SRRGrp.Items.size(), 8u);
  EXPECT_EQ(m8.BitRGrp.Items.size(), 2u);
  EXPECT_EQ(m8.ChanRGrp.Items.size(), 2u);
  EXPECT_FALSE(m8.ExtPCMVisible);
  EXPECT_TRUE(m8.InpStrLst.empty());
  EXPECT_EQ(m8.SrcNames[1], "Right");
  EXPECT_EQ(m8.SRRGrp.Index, 1);
  EXPECT_EQ(m8.Edit2, "11025hz,   8bit,   Stereo");
  EXPECT_EQ(m8.Height, 500);  // the mono-source choice is shown for two channels

  TCnvrtDlgModel odd(Hdr(M16, 1, 37800, 16), Chans(0), p);  // a rate outside the eight
  EXPECT_EQ(odd.SRRGrp.Index, 0);
  EXPECT_EQ(odd.ChanRGrp.Index, 0);
  EXPECT_FALSE(odd.MonoSrcRGrp.Enabled);
  EXPECT_EQ(odd.Height, 452);
  EXPECT_EQ(odd.ExtPCMCaption, "Convert to Wave_Format_Extensible");

  // Front Left, Front Right, Back Left, Back Right: slots 2 and 3 test the third and fourth
  // channel's names, which are not theirs.
  TCnvrtDlgModel ext(Hdr(MC16, 4, 48000, 16), Chans(0x33), p);
  EXPECT_TRUE(ext.IsExtens);
  EXPECT_EQ(ext.Edit2, "48000hz,   16bit,   4 ch");
  const int want[6] = {1, 2, 0, 0, 0, 0};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(ext.Slots[static_cast<std::size_t>(s)].Index, want[s]) << s;
  EXPECT_EQ(ext.SRExtRGrp.Index, 1);
  EXPECT_EQ(ext.Width, 662);
  EXPECT_TRUE(p.Shown.empty());
}

TEST(CnvrtDlgModel, PcmQuestionsRestoreTheStartingChoice) {
  TScript p;
  TCnvrtDlgModel m(Hdr(S16, 2, 22050, 16), Chans(0), p);
  m.SRRGrpClick(2);
  p.Answers = {false};
  m.SRRGrpClick(9);
  EXPECT_EQ(m.SRRGrp.Index, 4);  // the source's own item, not the one picked before
  EXPECT_FALSE(m.IsExtens);
  p.Answers = {false};
  m.ChanRGrpClick(2);
  EXPECT_EQ(m.ChanRGrp.Index, 1);
  m.ChanRGrpClick(0);
  EXPECT_EQ(m.MonoSrcRGrp.Index, 2);
  EXPECT_TRUE(m.MonoSrcRGrp.Enabled);
  ASSERT_TRUE(m.OKBtnClick());
  EXPECT_EQ(m.Result.OutSrcArray[0], kMonoFromBoth);
  m.MonoSrcClick(0);
  ASSERT_TRUE(m.OKBtnClick());
  EXPECT_EQ(m.Result.OutSrcArray[0], kMonoFromLeft);
  EXPECT_EQ(m.Result.NewNumChannels, 1);
}

TEST(CnvrtDlgModel, PcmSourceRoundTrip) {
  TScript p;
  TCnvrtDlgModel m(Hdr(S16, 2, 44100, 16), Chans(0), p);
  m.SRRGrpClick(4);
  m.BitRGrpClick(0);
  m.ExtPCMBtnClick();  // 22,050 Hz and 8 bits become 96,000 Hz and 24 bits
  EXPECT_TRUE(m.IsExtens);
  EXPECT_EQ(m.SRExtRGrp.Index, 2);
  EXPECT_EQ(m.BitExtRGrp.Index, 1);
  EXPECT_EQ(m.Slots[0].Index, 1);
  EXPECT_EQ(m.Slots[1].Index, 2);
  EXPECT_TRUE(m.Slots[1].LabelEnabled);
  EXPECT_EQ(m.ExtPCMCaption, "Reset to Wave_Format_PCM");
  ASSERT_TRUE(m.OKBtnClick());
  EXPECT_EQ(m.Result.NewChannelMask, 0x3u);
  EXPECT_EQ(m.Result.NewBlockAlign, 6);
  EXPECT_EQ(m.Result.NewAvgBytes, 6u * 96000);
  m.ExtPCMBtnClick();
  EXPECT_FALSE(m.IsExtens);
  EXPECT_EQ(m.SRRGrp.Index, 7);  // PrevSetting
  EXPECT_EQ(m.BitRGrp.Index, 1);
  EXPECT_EQ(m.ChanRGrp.Index, 1);
  EXPECT_FALSE(m.Slots[0].HasNames);
  EXPECT_EQ(m.Height, 500);
  // Yes to the question switches with the picked rate.
  p.Answers = {true};
  m.SRRGrpClick(8);
  EXPECT_TRUE(m.IsExtens);
  EXPECT_EQ(m.SRExtRGrp.Index, 1);
}

TEST(CnvrtDlgModel, ExtensibleSourceRoundTripsRemoveNothingTwice) {
  TScript p;
  TCnvrtDlgModel m(Hdr(MC24, 6, 96000, 24), Chans(0x3F), p);
  for (int trip = 0; trip < 2; ++trip) {
    m.ExtPCMBtnClick();
    EXPECT_FALSE(m.IsExtens);
    EXPECT_EQ(m.SRRGrp.Items.size(), 8u) << trip;
    EXPECT_EQ(m.SRRGrp.Items.back(), "44,100 hz");
    EXPECT_EQ(m.BitRGrp.Items.size(), 2u);
    EXPECT_EQ(m.ChanRGrp.Items.size(), 2u);
    EXPECT_EQ(m.SRRGrp.Index, 7);
    EXPECT_EQ(m.ChanRGrp.Index, 1);
    EXPECT_EQ(m.Slots[0].Index, 1);
    EXPECT_EQ(m.Slots[1].Index, 2);
    EXPECT_EQ(m.Slots[0].LabelCaption, "Left/Mono");
    EXPECT_FALSE(m.Slots[5].ChoiceVisible);
    ASSERT_TRUE(m.OKBtnClick());
    EXPECT_EQ(m.Result.NewNumChannels, 2);
    EXPECT_EQ((std::vector<int>{m.Result.OutSrcArray[0], m.Result.OutSrcArray[1]}), (std::vector<int>{1, 2}));
    m.ExtPCMBtnClick();
    EXPECT_TRUE(m.IsExtens);
    EXPECT_EQ(m.SRExtRGrp.Index, 2);
    EXPECT_EQ(m.Slots[5].Index, 6);
    EXPECT_EQ(m.Slots[0].LabelCaption, "Front Left");
  }
  EXPECT_TRUE(p.Shown.empty());
}

TEST(CnvrtDlgModel, ExtensibleToPcmMappingRules) {
  TScript p;
  TCnvrtDlgModel m(Hdr(MC16, 2, 44100, 16), Chans(0x600), p);  // Side Left, Side Right
  m.ExtPCMBtnClick();
  // No "Front Right": Stereo puts SavedVal (0) into slot 1.
  EXPECT_EQ(m.SavedVal, 0);
  EXPECT_EQ(m.ChanRGrp.Index, 1);
  EXPECT_EQ(m.Slots[1].Index, 0);
  ASSERT_TRUE(m.OKBtnClick());
  EXPECT_EQ(p.Shown.back(), "IPossible Channel Enumeration Problem");
  EXPECT_EQ(m.Result.NewNumChannels, 1);
  // Slot 0 refuses "Skip"; slot 1 to a source picks Stereo, to "Skip" Mono.
  m.SlotChange(0, 0);
  EXPECT_EQ(p.Shown.back(),
            "ELeft/Mono channel must always be present when using \"Wave_Format_PCM\" format !");
  EXPECT_EQ(m.Slots[0].Index, 1);
  m.SlotChange(1, 0);
  EXPECT_EQ(m.ChanRGrp.Index, 0);
  m.SlotChange(1, 2);
  EXPECT_EQ(m.ChanRGrp.Index, 1);
  EXPECT_EQ(m.Slots[1].Index, 0);  // the Stereo rule puts SavedVal back
}

TEST(CnvrtDlgModel, EverySlotSkippedIsRefused) {
  TScript p;
  TCnvrtDlgModel m(Hdr(MC16, 2, 44100, 16), Chans(0x3), p);
  m.SlotChange(0, 0);
  EXPECT_TRUE(p.Shown.empty());
  EXPECT_FALSE(m.Slots[0].LabelEnabled);
  m.SlotChange(1, 0);
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  EXPECT_EQ(p.Shown.back(), "E" + String(kCnvrtNoOutputText));
  KV_FALSE_WARNINGS_END
  EXPECT_EQ(m.Slots[1].Index, 2);  // back to "Front Right"
  EXPECT_EQ(m.ChanAtZero, 2);
  // Default maps that leave every slot at "Skip": OK refuses and the dialog stays.
  for (std::uint32_t mask : {0x4u, 0x30u}) {
    TScript q;
    TCnvrtDlgModel z(Hdr(MC16, static_cast<Word>(mask == 0x4 ? 1 : 2), 44100, 16), Chans(mask), q);
    for (const auto& s : z.Slots) EXPECT_EQ(s.Index, 0);
    EXPECT_FALSE(z.OKBtnClick());
    ASSERT_EQ(q.Shown.size(), 1u);
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    EXPECT_EQ(q.Shown[0], "E" + String(kCnvrtNoOutputText));
    KV_FALSE_WARNINGS_END
    z.SlotChange(2, 1);
    EXPECT_TRUE(z.OKBtnClick());
    EXPECT_EQ(z.Result.NewChannelMask, 0x4u);
  }
}
