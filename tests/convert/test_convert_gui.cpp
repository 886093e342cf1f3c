// Format conversion through the main window: the dialog driven like a user, the worker, the
// save and the offer to open; the refusals and the worker's failure.
#include <filesystem>

#include "MainFormFixture.h"
#include "U_Cnvrt.h"

namespace convert_gui {

// Builds a 16-bit stereo PCM spec with Frames frames. Left starts at -20000 and rises 64 per
// frame; right starts at 0 and falls 32 per frame. For example, frame 4 is left -19744, right
// -128.
kvtest::WavSpec Stereo16(std::size_t Frames, std::uint32_t Rate = 44100) {
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16, Rate);
  std::vector<std::int32_t> v;
  for (std::size_t i = 0; i < Frames; ++i) {
    v.push_back(static_cast<std::int32_t>(i * 64) - 20000);
    v.push_back(-static_cast<std::int32_t>(i * 32));
  }
  s.SetSamples(v);
  return s;
}

// Adds nothing to MainFormTest. CreateForm, OpenWav, Driver, Dir and Form all come from that
// fixture.
class ConvertGuiTest : public MainFormTest {};

}  // namespace convert_gui

using namespace convert_gui;

TEST_F(ConvertGuiTest, StereoToEightBitMonoAtHalfRateSavedAndOpened) {
  CreateForm();
  OpenWav("src.wav", Stereo16(1000));
  const std::string out = Dir + "/mono8.wav";
  // Each expectation is queued before Form->Cnvrt1Click runs the conversion. The lambda acts on
  // the dialog once it is shown modally.
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    EXPECT_EQ(d->Edit1->Text(), "src.wav");
    EXPECT_EQ(d->Edit2->Text(), "44100hz,   16bit,   Stereo");
    EXPECT_EQ(d->FrmtLbl->Caption(), "Using Wave_Format_PCM Format");
    EXPECT_FALSE(d->MonoSrcRGrp->Enabled());
    KvSaveShot(d, "convert_dialog_pcm");
    // Source index 4 gives the 22050 rate asserted below, bit index 0 gives 8 bits, and channel
    // index 0 gives mono. After mono is picked, the mono-source group reads index 2.
    d->SRRGrp->SetItemIndex(4);
    d->BitRGrp->SetItemIndex(0);
    d->ChanRGrp->SetItemIndex(0);
    EXPECT_EQ(d->MonoSrcRGrp->ItemIndex(), 2);
    h.click(d->OKBtn);
  });
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Do You Wish To Open The New File ?", mrYes);
  Driver->expectOpenDialog(out);
  Form->Cnvrt1Click(nullptr);
  ASSERT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfWavFileName, out);
  EXPECT_EQ(Form->gfOrigHdr.NumChannels, 1);
  EXPECT_EQ(Form->gfOrigHdr.BitsSample, 8);
  EXPECT_EQ(Form->gfOrigHdr.SampleRate, 22050u);
  const auto bytes = kvtest::ReadFile(out);
  // Half the rate keeps 500 of the 1000 frames, one byte each in 8-bit mono, after a 44-byte
  // header.
  ASSERT_EQ(bytes.size(), 44u + 500);
  // Frame 2 (source frame 4): left -19744, right -128: (-78 + 127 + ... ) the bytes average.
  const int l8 = (-20000 + 4 * 64) / 256 + 128, r8 = (-4 * 32) / 256 + 128;
  // l8 = -19744 / 256 + 128 = -77 + 128 = 51, because integer division truncates. r8 = 0 + 128 =
  // 128. The expected byte is (51 + 128) / 2 = 89.
  EXPECT_EQ(bytes[44 + 2], (l8 + r8) / 2);
}

TEST_F(ConvertGuiTest, StereoToSixChannel24BitExtensibleAt96k) {
  CreateForm();
  OpenWav("src.wav", Stereo16(100));
  const std::string out = Dir + "/six.wav";
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    h.click(d->ExtPCMBtn);
    EXPECT_EQ(d->ExtPCMBtn->Caption(), "Reset to Wave_Format_PCM");
    EXPECT_TRUE(d->DstPnl->Visible());
    // Extended index 2 gives 96000 Hz and extended bit index 1 gives 24 bits, as the header checks
    // confirm.
    d->SRExtRGrp->SetItemIndex(2);
    d->BitExtRGrp->SetItemIndex(1);
    // Slots 2 to 5 alternate between items 1 and 2. The change handler is called for each slot,
    // filling out six channels (mask 0x3F).
    for (int s = 2; s < 6; ++s) {
      d->CmbBx[static_cast<std::size_t>(s)]->SetItemIndex(s % 2 + 1);
      d->CmbBxChange(s);
    }
    h.click(d->OKBtn);
  });
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Do You Wish To Open The New File ?", mrNo);
  Form->Cnvrt1Click(nullptr);
  const auto b = kvtest::ReadFile(out);
  const auto p = kvtest::ReadWavForTest(b);
  EXPECT_EQ(p.formatTag, 0xFFFE);
  EXPECT_EQ(p.channels, 6);
  EXPECT_EQ(p.sampleRate, 96000u);
  EXPECT_EQ(p.bits, 24);
  EXPECT_EQ(p.channelMask, 0x3Fu);
  // The RIFF size at offset 4 counts everything after its own 8 bytes.
  EXPECT_EQ(kvtest::Le32(b, 4), b.size() - 8);
  // After the 80-byte extensible header, each frame is 6 channels of 3 bytes, so 18 bytes.
  EXPECT_EQ((b.size() - 80) % 18, 0u);
  // The first frame: FL = left x 256, FR = right x 256, FC = left, LFE = right ...
  EXPECT_EQ(kvtest::Le16(b, 80 + 1), static_cast<std::uint16_t>((-20000 * 256) >> 8));
  // Answering mrNo leaves the source file open as the working file.
  EXPECT_TRUE(Form->gfWrkStreamOpen);
  EXPECT_EQ(Form->gfWavFileName, Dir + "/src.wav");
}

TEST_F(ConvertGuiTest, RefusalsAndQuestions) {
  CreateForm();
  // A mono Front Center file: the default map leaves every slot at "Skip"; OK stays.
  kvtest::WavSpec fc = kvtest::WavSpec::Extensible(1, 16, 0x4);
  // 40 zero bytes make 20 frames of 16-bit mono.
  fc.data.assign(40, 0);
  OpenWav("fc.wav", fc);
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    KvSaveShot(d, "convert_dialog_ext");
    h.click(d->OKBtn);
    // With no output channel, OK leaves ModalResult at mrNone, so the dialog stays open until it
    // is closed with cancel.
    EXPECT_EQ(d->ModalResult(), mrNone);
    h.close(mrCancel);
  });
  Driver->expectMessage("At least ONE Output Channel must be specified !!");
  Form->Cnvrt1Click(nullptr);

  // Nothing to change.
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    // Mapping only slot 2 reproduces the source layout, so the conversion is refused as a no-op.
    d->CmbBx[2]->SetItemIndex(1);
    d->CmbBxChange(2);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Nothing to Change !!");
  Form->Cnvrt1Click(nullptr);
  // Closes fc.wav before the mono file is opened.
  Form->Close1Click(nullptr);

  // Mono 16-bit 44.1 kHz to stereo: the stereolize question; Yes ends.
  kvtest::WavSpec m = kvtest::WavSpec::Pcm(1, 16);
  m.data.assign(40, 0);
  OpenWav("m.wav", m);
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    // Channel index 1 asks for stereo. The stereolize question is answered Yes, and no save dialog
    // follows.
    d->ChanRGrp->SetItemIndex(1);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("The Stereolize Effect can provide better results", mrYes);
  Form->Cnvrt1Click(nullptr);
}

TEST_F(ConvertGuiTest, WorkerFailureSavesNothing) {
  CreateForm();
  OpenWav("src.wav", Stereo16(100));
  // The working stream ends before the frames its header promises: a read comes up short.
  Form->gWrkStream->SetSize(Form->gWrkStream->Size() - 200);
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    // Choosing 8 bits gives the worker something to change, so it actually reads the short stream.
    d->BitRGrp->SetItemIndex(0);
    h.click(d->OKBtn);
  });
  Driver->expectMessage("Stream Creation Error - Exiting!");
  Form->Cnvrt1Click(nullptr);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");
}

TEST_F(ConvertGuiTest, ResultsOfFourGigabytesAreRefusedBeforeAnyWork) {
  CreateForm();
  OpenWav("src.wav", Stereo16(100));
  // The header as a 1 GiB stereo file would have it: 7.1 at 96 kHz in 24 bits passes 4 GiB.
  Form->gfOrigHdr.DataSize = 1u << 30;
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    h.click(d->ExtPCMBtn);
    d->SRExtRGrp->SetItemIndex(2);
    d->BitExtRGrp->SetItemIndex(1);
    for (int s = 2; s < 8; ++s) {
      d->CmbBx[static_cast<std::size_t>(s)]->SetItemIndex(1);
      d->CmbBxChange(s);
    }
    h.click(d->OKBtn);
  });
  Driver->expectMessage("The result would be larger than a wave file can hold (4 GB) !");
  Form->Cnvrt1Click(nullptr);
  EXPECT_EQ(Form->WavModeTxt1->Caption(), "STOPPED");  // the output was never closed
}

TEST_F(ConvertGuiTest, ExtensibleSourceRoundTripsTwice) {
  CreateForm();
  // Six channels at 48 kHz. 240 zero bytes give 20 frames.
  kvtest::WavSpec six = kvtest::WavSpec::Extensible(6, 16, 0x3F);
  six.sampleRate = 48000;
  six.data.assign(6 * 2 * 20, 0);
  OpenWav("six.wav", six);
  Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
    auto* d = h.form<TCnvrtDlg>();
    // Each trip switches to PCM and back. Both trips must show the same items and selections, so
    // switching is repeatable.
    for (int trip = 0; trip < 2; ++trip) {
      h.click(d->ExtPCMBtn);
      EXPECT_EQ(d->SRRGrp->Items()->Count(), 8);
      EXPECT_EQ(d->SRRGrp->ItemIndex(), 7);
      EXPECT_EQ(d->BitRGrp->Items()->Count(), 2);
      EXPECT_EQ(d->ChanRGrp->Items()->Count(), 2);
      EXPECT_EQ(d->OutLbl[0]->Caption(), "Left/Mono");
      EXPECT_FALSE(d->CmbBx[4]->Visible());
      if (trip == 0) KvSaveShot(d, "convert_dialog_ext_to_pcm");
      h.click(d->ExtPCMBtn);
      EXPECT_EQ(d->SRExtRGrp->ItemIndex(), 1);
      EXPECT_TRUE(d->CmbBx[4]->Visible());
      EXPECT_EQ(d->CmbBx[5]->ItemIndex(), 6);
    }
    h.close(mrCancel);
  });
  // The dialog is cancelled, so no save or message expectations are queued.
  Form->Cnvrt1Click(nullptr);
}

// A refused save names the file and the reason and offers the dialog again, the converted
// result kept; cancelling then discards it.
TEST_F(ConvertGuiTest, ARefusedSaveOffersTheDialogAgainWithTheResultKept) {
  CreateForm();
  OpenWav("src.wav", Stereo16(200));
  // The refused path sits in a folder that does not exist, so the save cannot create it.
  const std::string refused = Dir + "/no-such-folder/out.wav", out = Dir + "/out.wav";
  // Queues a dialog session that converts the source to mono with no other change.
  const auto convert = [this] {
    Driver->expectModal<TCnvrtDlg>([](ModalHandle& h) {
      auto* d = h.form<TCnvrtDlg>();
      d->ChanRGrp->SetItemIndex(0);
      h.click(d->OKBtn);
    });
  };
  convert();
  Driver->expectSaveDialog(refused);
  Driver->expectMessage("File Save Error!!\n\r" + refused + "\n\rNo such file or directory");
  Driver->expectSaveDialog(out);
  Driver->expectMessage("Do You Wish To Open The New File ?", mrNo);
  Form->Cnvrt1Click(nullptr);
  // The first message carries more text than the queued expectation, including the note that the
  // result is kept.
  EXPECT_NE(Driver->Messages[0].Text.find("The result is kept"), std::string::npos);
  const auto p = kvtest::ReadWavForTest(kvtest::ReadFile(out));
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.channels, 1);
  // 200 frames of 16-bit mono make 400 data bytes.
  EXPECT_EQ(p.data.size(), 400u);

  convert();
  Driver->expectSaveDialog(refused);
  Driver->expectMessage("File Save Error!!\n\r" + refused);
  // Cancelling the re-offered save dialog discards the result. The missing folder is never
  // created.
  Driver->expectSaveDialogCancel();
  Form->Cnvrt1Click(nullptr);
  EXPECT_FALSE(std::filesystem::exists(refused));
}
