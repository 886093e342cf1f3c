// Separating and combining EXTENSIBLE channels on the real main window.
#include <filesystem>

#include "MainFormFixture.h"
#include "U_ChanOrderDlg.h"

using kvtest::WavSpec;

namespace {

// Speakers to choose per row (-1 keeps the preselection); records the preselections.
void ExpectChanOrder(TestDriver& D, std::vector<int> Choose, std::vector<int>* Pre = nullptr,
                     bool Force = false) {
  // Queues the channel order answer. Pre is captured as a pointer, so the preselections land in
  // the caller's vector, which must outlive the command call. Exactly Choose.size() rows must be
  // visible, with the next one hidden, and the screenshot is taken only when preselections are
  // recorded.
  D.expectModal<TChanOrderDlg>([=](ModalHandle& h) {
    auto* f = h.form<TChanOrderDlg>();
    for (std::size_t k = 0; k < Choose.size(); ++k) {
      if (Pre) Pre->push_back(f->LstBx[k]->ItemIndex());
      EXPECT_TRUE(f->LstBx[k]->Visible());
      if (Choose[k] >= 0) f->LstBx[k]->SetItemIndex(Choose[k]);
    }
    EXPECT_FALSE(f->LstBx[Choose.size()]->Visible());
    f->FrcChkBx->SetChecked(Force);
    if (Pre) KvSaveShot(f, "ChanOrderDlg" + std::to_string(Choose.size()));
    h.click(f->OKBtn);
  });
}

// Builds a one-channel EXTENSIBLE spec with the given mask and seeded noise, so each file's
// samples differ.
WavSpec Mono(std::uint32_t Mask, std::size_t Frames, std::uint32_t Seed, std::uint16_t Bits = 16,
             std::uint32_t Rate = 48000) {
  return WavSpec::Extensible(1, Bits, Mask, Rate).SetSamples(kvtest::MakeNoise(Frames, 1, Bits, Seed));
}

}  // namespace

TEST_F(MainFormTest, SixMonoFilesCombinedThenSeparatedBack) {
  CreateForm();
  std::vector<std::string> paths;
  std::vector<WavSpec> specs;
  const char* names[] = {"f.wav", "e.wav", "d.wav", "c.wav", "b.wav", "a.wav"};
  for (int k = 0; k < 6; ++k) {
    // File k gets mask bit k, but the names run from f.wav to a.wav, so name order is the reverse
    // of mask order.
    specs.push_back(Mono(1u << k, 1000, k + 1));
    paths.push_back(WriteWav(names[k], specs.back()));
  }
  Driver->expectOpenDialog(std::vector<String>(paths.begin(), paths.begin() + 4));
  Driver->expectMessage("Combine Adittional Files ?", mrYes);
  // paths[0] is chosen again, yet the dialog still shows six rows, so the repeat adds no channel.
  Driver->expectOpenDialog(std::vector<String>{paths[4], paths[5], paths[0]});  // one chosen twice
  Driver->expectMessage("Combine Adittional Files ?", mrNo);
  std::vector<int> pre;
  ExpectChanOrder(*Driver, std::vector<int>(6, -1), &pre);
  const std::string out = Dir + "/six.wav";
  Driver->expectSaveDialog(out);
  Form->CmbEXTChns1Click(nullptr);
  // Rows in name order: a.wav (Back Right) first.
  EXPECT_EQ(pre, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Driver->FileDialogs[0].Title, "Choose ALL the files to Combine:");
  EXPECT_TRUE(Driver->FileDialogs[0].Options.Contains(ofAllowMultiSelect));
  // The combine title and multi-select option apply only to that dialog and are gone from
  // OpenDialog1 afterwards.
  EXPECT_EQ(Form->OpenDialog1->Title(), "");
  EXPECT_FALSE(Form->OpenDialog1->Options().Contains(ofAllowMultiSelect));
  const auto p = kvtest::ReadWavForTest(kvtest::ReadFile(out));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.channels, 6);
  // Six 16-bit channels give 12-byte frames, and 48000 × 12 = 576000 bytes per second.
  EXPECT_EQ(p.blockAlign, 12);
  EXPECT_EQ(p.avgBytes, 576000u);
  EXPECT_EQ(p.channelMask, 0x3Fu);
  EXPECT_EQ(p.factValue, 1000u);
  // Channel c of the output holds the file with mask bit c, whatever the row order. Every 97th
  // frame is checked.
  for (int c = 0; c < 6; ++c)
    for (std::size_t f = 0; f < 1000; f += 97)
      EXPECT_TRUE(kvtest::SameBytes(p.data, (f * 6 + c) * 2, specs[c].data, f * 2, 2));

  OpenThroughMenu(out);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  Form->SepEXTChns1Click(nullptr);
  // Separate writes one file per channel, named by speaker prefix and input name, each byte-equal
  // to the file built from the original spec.
  const char* prefix[] = {"FL", "FR", "FC", "LFS", "BL", "BR"};
  for (int c = 0; c < 6; ++c) {
    const auto back = kvtest::ReadFile(Dir + "/" + prefix[c] + "_six.wav");
    EXPECT_EQ(kvtest::DescribeByteDiff(back, kvtest::BuildWav(specs[c])), "") << prefix[c];
  }
}

TEST_F(MainFormTest, CombineOrdersByMaskAndRefusesBadSelections) {
  CreateForm();
  const std::string fr = WriteWav("1.wav", Mono(0x2, 100, 1)), fl = WriteWav("2.wav", Mono(0x1, 100, 2));
  // Masks 0x2 and 0x1 get preselected rows, but 0xC0000 gets none (-1). Its 99 frames against 100
  // raise the length question.
  const std::string lfe = WriteWav("3.wav", Mono(0xC0000, 99, 3));  // only bits 18 and up
  Driver->expectOpenDialog(std::vector<String>{fr, fl, lfe});
  Driver->expectMessage("Combine Adittional Files ?", mrNo);
  Driver->expectMessage("File Lengths are different", mrYes);
  std::vector<int> pre;
  // Rows 0 and 1 both pick item 1, which is refused and reopens the dialog. The forced file mode
  // notice and saving over an input follow, all within the one call below.
  ExpectChanOrder(*Driver, {-1, 1, 3}, &pre);  // row 2 duplicates row 1
  Driver->expectMessage("Either Duplicate or Invalid Channel");
  ExpectChanOrder(*Driver, {1, 0, 3}, nullptr, true);
  Driver->expectMessage("You have chosen File Mode (slow) !!");
  Driver->expectSaveDialog(fl);
  Driver->expectMessage("The output file is one of the files to combine");
  Form->CmbEXTChns1Click(nullptr);
  EXPECT_EQ(pre, (std::vector<int>{1, 0, -1}));

  Driver->expectOpenDialog(std::vector<String>{fr, fl, lfe});
  Driver->expectMessage("Combine Adittional Files ?", mrNo);
  Driver->expectMessage("File Lengths are different", mrYes);
  ExpectChanOrder(*Driver, {1, 0, 3}, nullptr, true);
  Driver->expectMessage("You have chosen File Mode (slow) !!");
  Driver->expectSaveDialog(Dir + "/b.wav");
  Form->CmbEXTChns1Click(nullptr);
  const auto p = kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/b.wav"));
  ASSERT_TRUE(p.ok);
  // The rows chose items 1, 0 and 3, giving mask 0xB (bits 0, 1 and 3). The data is cut to the
  // shortest input: 99 frames × 3 channels × 2 bytes.
  EXPECT_EQ(p.channelMask, 0xBu);
  EXPECT_EQ(p.data.size(), 99u * 6);
  const auto s = p.Samples();
  const auto l = Mono(0x1, 100, 2).data, r = Mono(0x2, 100, 1).data;
  // Frame 0 starts with the mask 0x1 file even though it was chosen second.
  EXPECT_EQ(s[0], kvtest::DecodeSamples(l.data(), 2, 16)[0]);  // Front Left first
  EXPECT_EQ(s[1], kvtest::DecodeSamples(r.data(), 2, 16)[0]);

  // No to truncation ends with nothing written.
  Driver->expectOpenDialog(std::vector<String>{fr, lfe});
  Driver->expectMessage("Combine Adittional Files ?", mrNo);
  Driver->expectMessage("File Lengths are different", mrNo);
  Form->CmbEXTChns1Click(nullptr);
  // A stereo input is refused.
  const std::string st = WriteWav("st.wav", WavSpec::Extensible(2, 16));
  Driver->expectOpenDialog(std::vector<String>{fr, st});
  Driver->expectMessage("Combine Adittional Files ?", mrNo);
  // Any input that is not mono ends the command before the channel dialog.
  Driver->expectMessage("Aborting - File Formats Not Compatible");
  Form->CmbEXTChns1Click(nullptr);
  Driver->expectOpenDialog(std::vector<String>{fr});
  Driver->expectMessage("Combine Adittional Files ?", mrNo);
  Driver->expectMessage("You Must Choose at Least TWO Files to Combine !!");
  Form->CmbEXTChns1Click(nullptr);
}

TEST_F(MainFormTest, SeparateNamesUnnamedChannelsApart) {
  CreateForm();
  // Three channels, a mask naming two: the third is C3_ with mask 0.
  const WavSpec spec = WithRamp(WavSpec::Extensible(3, 24, 0x108), 50);
  const std::string path = WriteWav("t.wav", spec);
  Driver->expectOpenDialog(path);
  Driver->expectMessage("Header Number of Channels <> Extensible Channel Mask", mrYes);
  Form->Open1Click(nullptr);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  Form->SepEXTChns1Click(nullptr);
  const auto lfs = kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/LFS_t.wav"));
  const auto bc = kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/BC_t.wav"));
  const auto c3 = kvtest::ReadWavForTest(kvtest::ReadFile(Dir + "/C3_t.wav"));
  ASSERT_TRUE(lfs.ok && bc.ok && c3.ok);
  EXPECT_EQ(lfs.channelMask, 0x8u);
  EXPECT_EQ(bc.channelMask, 0x100u);
  EXPECT_EQ(c3.channelMask, 0u);
  // 50 frames × 3 bytes of one 24-bit channel.
  EXPECT_EQ(c3.data.size(), 150u);
  EXPECT_EQ(lfs.factValue, 50u);  // the count of frames stays
}

// A channel file that cannot be written says which command failed, the file and the reason;
// no channel file is left behind.
TEST_F(MainFormTest, SeparateThatCannotWriteAChannelSaysWhichCommandFailed) {
  CreateForm();
  const std::string path = WriteWav("t.wav", WithRamp(WavSpec::Extensible(2, 16, 0x3), 50));
  // A folder with the FR channel's output name makes that write fail.
  std::filesystem::create_directory(Dir + "/FR_t.wav");
  OpenThroughMenu(path);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  const std::string text = "Separate EXT File Channels failed !\n\r" + Dir + "/FR_t.wav\n\rIs a directory";
  Driver->expectMessage(text);
  Form->SepEXTChns1Click(nullptr);
  Driver->verify();
  EXPECT_EQ(Driver->Messages.back().Text, text);
  // The FL file, which comes before FR, is not left behind either.
  EXPECT_FALSE(FileExists(Dir + "/FL_t.wav"));
}
