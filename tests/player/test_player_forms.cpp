// The player's dialogs and panels through the test driver: File Info, Tag Info with the tag
// writer, About, the equalizer; screenshots of each.
#include <cstdio>
#include <sys/stat.h>

#include <QFileDialog>
#include <filesystem>

#include "FileDialogCheck.h"
#include "Mp3Corpus.h"
#include "PlayerFixture.h"
#include "SysUtils.h"
#include "U_Brisona2About.h"
#include "U_FileInfo.h"
#include "U_TagInfo.h"
#include "WavBuilder.h"

namespace {

class PlayerFormsTest : public PlayerTest {
 protected:
  std::string WithTag(const std::string& Name, const std::string& Title) {
    const std::string plain = MakeMp3(Name + ".plain", 2, 44100, 22050);
    std::vector<std::uint8_t> b = kvtest::ReadFile(plain);
    std::vector<std::uint8_t> tag(128, ' ');
    std::memcpy(tag.data(), "TAG", 3);
    std::memcpy(tag.data() + 3, Title.data(), Title.size());
    std::memcpy(tag.data() + 93, "1999", 4);
    tag[126] = 4;
    tag[127] = 125;
    b.insert(b.end(), tag.begin(), tag.end());
    const std::string path = Dir + "/" + Name;
    kvtest::WriteFile(path, b);
    return path;
  }
};

TEST_F(PlayerFormsTest, WindowShots) {
  CreateForm();
  PlayerShot(Form, "player_compact");
  KvClick(Form->EqSpdBtn1);
  EXPECT_EQ(Form->Height(), 430);
  EXPECT_EQ(Form->TrkBr50->Ticks().size(), 9u);
  PlayerShot(Form, "player_eq");
  KvClick(Form->EqSpdBtn1);
  KvClick(Form->ShowPlaySpdBtn1);
  PlayerShot(Form, "player_playlist");
  KvClick(Form->EqSpdBtn1);
  PlayerShot(Form, "player_both");
}

TEST_F(PlayerFormsTest, EqualizerGainsAndLinking) {
  CreateForm();
  KvClick(Form->EqSpdBtn1);
  Form->TrkBrLG->SetPosition(-15);
  EXPECT_EQ(Form->EqLGEdit1->Text(), " 15");
  EXPECT_EQ(Form->EqGains[7], 8.912f);
  EXPECT_EQ(Form->TrkBrRG->Position(), -15);  // linked
  EXPECT_EQ(Form->EqGains[8], 8.912f);
  Form->TrkBrLG->SetPosition(15);
  EXPECT_EQ(Form->EqRGEdit1->Text(), "-15");
  EXPECT_EQ(Form->EqGains[8], 0.281f);
  KvClick(Form->LockBitBtn1);  // unlink
  EXPECT_FALSE(Form->LockSlider);
  EXPECT_TRUE(Form->UnlockBitBtn1->Visible());
  Form->TrkBrLG->SetPosition(0);
  Form->TrkBrRG->SetPosition(7);
  EXPECT_EQ(Form->TrkBrLG->Position(), 0);
  // Relinking with the left gain already at 0 brings the right one too.
  KvClick(Form->UnlockBitBtn1);
  EXPECT_TRUE(Form->LockSlider);
  EXPECT_EQ(Form->TrkBrRG->Position(), 0);
  EXPECT_EQ(Form->EqGains[8], 1.584f);
  Form->TrkBr23k->SetPosition(6);
  EXPECT_EQ(Form->Eq23kEdit1->Text(), " -6");
  EXPECT_EQ(Form->EqGains[4], 0.501f);
  KvClickMenu(Form->RstEq);
  EXPECT_EQ(Form->TrkBr23k->Position(), 0);
  EXPECT_EQ(Form->EqGains[4], 1.0f);
}

TEST_F(PlayerFormsTest, RestoreSetsTheLockButtons) {
  CreateForm();
  KvClick(Form->EqSpdBtn1);
  KvClickMenu(Form->SaveEqSettings1);
  KvClick(Form->LockBitBtn1);  // unlinked, stored so at close
  Form->TrkBr375->SetPosition(-4);
  DestroyForm();
  CreateForm();  // "Save Eq Settings" on: restored at start
  KvClick(Form->EqSpdBtn1);
  KvClickMenu(Form->SaveEqSettings1);
  KvClick(Form->UnlockBitBtn1);
  KvClickMenu(Form->RstEq);
  KvClickMenu(Form->RestoreEq);
  EXPECT_FALSE(Form->LockSlider);
  EXPECT_FALSE(Form->LockBitBtn1->Visible());
  EXPECT_TRUE(Form->UnlockBitBtn1->Visible());
  EXPECT_EQ(Form->TrkBr375->Position(), -4);
}

TEST_F(PlayerFormsTest, FileInfoTexts) {
  CreateForm();
  // Its whole name must fit the name field on the picture: a short place of a fixed length,
  // not the test's own folder, whose random part is wider on some runs than on others.
  const std::string mp3 = KvTestDir() + "/info.mp3";
  ASSERT_EQ(std::rename(MakeMp3("info.mp3", 2, 44100, 44100).c_str(), mp3.c_str()), 0);
  OpenThroughDialog(mp3);
  Driver->expectModal<TFilePropDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TFilePropDlg1>();
    EXPECT_EQ(d->NmEdit1->Text(), mp3);
    EXPECT_EQ(d->SzEdit1->Text(), IntToStr(static_cast<Integer>(FileSizeOf(mp3))) + " bytes");
    EXPECT_EQ(d->MpEdit1->Text(), "Mpeg 1 Layer 3");
    EXPECT_EQ(d->SrEdit1->Text(), "44100 Hz");
    EXPECT_EQ(d->BrEdit1->Text(), "128 kbs");
    EXPECT_EQ(d->MdEdit1->Text(), "Joint Stereo");
    EXPECT_EQ(d->AttrEdit1->Text(), "");
    EXPECT_FALSE(d->DtEdit1->Text().empty());
    EXPECT_EQ(d->CwLbl1->Caption(), "NOT Copyrighted");
    PlayerShot(d, "player_fileinfo");
    h.click(d->CloseBtn1);
  });
  KvClickMenu(Form->FileInfo1);
}

// A file of a 16 kHz mono part, then 44.1 kHz stereo, plays as 44.1 kHz stereo: the window and
// File Info say so, with the version and mode of the part it plays at (never a pair of a version
// and a rate that cannot go together), and with its bytes x 8 over its duration as the bit rate (a
// mean over its frames, whose lengths differ, would say 87 for the first row). The second part's
// info frame (lame without -t) is no audio: counted, the rows would say 80 and 112.
TEST_F(PlayerFormsTest, AFileOfTwoPartsShowsTheStreamAsItPlays) {
  CreateForm();
  struct Row {
    std::string monoKbps, stereoKbps;
    bool infoFrames;
    int kbps;
  };
  for (const Row& row : {Row{"32", "128", true, 79}, Row{"64", "160", true, 111}, Row{"64", "160", false, 111}}) {
    const std::string name = row.monoKbps + "-" + row.stereoKbps + (row.infoFrames ? "" : "-t");
    SCOPED_TRACE(name);
    const std::vector<std::string> noInfo = row.infoFrames ? std::vector<std::string>{} : std::vector<std::string>{"-t"};
    std::vector<std::string> monoArgs = {"--resample", "16", "-m", "m", "-b", row.monoKbps};
    std::vector<std::string> stereoArgs = {"--resample", "44.1", "-b", row.stereoKbps};
    monoArgs.insert(monoArgs.end(), noInfo.begin(), noInfo.end());
    stereoArgs.insert(stereoArgs.end(), noInfo.begin(), noInfo.end());
    std::vector<std::uint8_t> bytes = kvtest::ReadFile(kvtest::LameFile(Dir, "mono16-" + name, 16000, 1, 2, monoArgs));
    const std::vector<std::uint8_t> stereo =
        kvtest::ReadFile(kvtest::LameFile(Dir, "joint44-" + name, 44100, 2, 2, stereoArgs));
    bytes.insert(bytes.end(), stereo.begin(), stereo.end());
    const std::string mp3 = Dir + "/two-parts-" + name + ".mp3";
    kvtest::WriteFile(mp3, bytes);
    OpenThroughDialog(mp3);
    ASSERT_TRUE(Form->IsOpen);
    ASSERT_EQ(kvtest::AudioKbps(kvtest::WalkMp3Frames(bytes)), row.kbps);
    const std::string kbs = std::to_string(row.kbps) + " kbs";
    EXPECT_EQ(Form->StreamEdit1->Text(), "44100 Hz. Joint Stereo " + kbs + ".");
    EXPECT_EQ(Form->pDecGfp->Channels, 2);
    Driver->expectModal<TFilePropDlg1>([&](ModalHandle& h) {
      auto* d = h.form<TFilePropDlg1>();
      EXPECT_EQ(d->MpEdit1->Text(), "Mpeg 1 Layer 3");
      EXPECT_EQ(d->SrEdit1->Text(), "44100 Hz");
      EXPECT_EQ(d->MdEdit1->Text(), "Joint Stereo");
      EXPECT_EQ(d->BrEdit1->Text(), kbs);
      h.click(d->CloseBtn1);
    });
    KvClickMenu(Form->FileInfo1);
    Driver->verify();
    KvClick(Form->CloseSpdBtn1);
  }
}

// The tag goes after the audio of a file without one, even when the file before it had a tag
// (whose id the record still held), and over its own block the second time.
// A frame of 48 kHz stereo at 128 kbit/s alone in junk between 16 kHz mono parts at 32 is no
// audio: the window and File Info state the parts' rate, mode and bit rate.
TEST_F(PlayerFormsTest, AFrameAloneInJunkAddsNothingToTheStreamShown) {
  CreateForm();
  OpenThroughDialog(kvtest::BuildFramesAloneInJunk(Dir, false));
  ASSERT_TRUE(Form->IsOpen);
  EXPECT_EQ(Form->StreamEdit1->Text(), "16000 Hz. Mono 32 kbs.");
  Driver->expectModal<TFilePropDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TFilePropDlg1>();
    EXPECT_EQ(d->SrEdit1->Text(), "16000 Hz");
    EXPECT_EQ(d->BrEdit1->Text(), "32 kbs");
    h.click(d->CloseBtn1);
  });
  KvClickMenu(Form->FileInfo1);
}

TEST_F(PlayerFormsTest, TagSavedToAnUntaggedFileIsAppendedThenReplaced) {
  CreateForm();
  const std::string tagged = WithTag("tagged.mp3", "Old Title");
  const std::string plain = MakeMp3("plain.mp3", 2, 44100, 22050);
  OpenThroughDialog(tagged);
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    EXPECT_EQ(d->HdrEdit1->Text(), "TAG");
    EXPECT_EQ(d->TitleEdit1->Text(), "Old Title");
    EXPECT_EQ(d->YearEdit1->Text(), "1999");
    EXPECT_EQ(d->TrkEdit1->Text(), "4");
    EXPECT_EQ(d->GnrEdit1->Text(), "Dance Hall");
    PlayerShot(d, "player_taginfo_read");
    h.click(d->CloseBtn1);
  });
  KvClickMenu(Form->TagInfo1);
  KvClick(Form->CloseSpdBtn1);
  const std::vector<std::uint8_t> before = kvtest::ReadFile(plain);
  OpenThroughDialog(plain);
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    h.click(d->EditBtn1);
    EXPECT_TRUE(d->TagEditPnl1->Visible());
    d->TitleEdit2->SetText("Caf\xC3\xA9 \xE2\x82\xAC");
    d->YearEdit2->SetText("2004");
    PlayerShot(d, "player_taginfo_edit");
    h.click(d->SaveBtn1);
  });
  KvClickMenu(Form->TagInfo1);
  EXPECT_TRUE(Form->IsOpen);  // opened again with the new tag
  std::vector<std::uint8_t> after = kvtest::ReadFile(plain);
  ASSERT_EQ(after.size(), before.size() + 128);
  EXPECT_TRUE(kvtest::SameBytes(after, 0, before, 0, before.size()));
  EXPECT_EQ(std::string(after.end() - 128, after.end() - 125), "TAG");
  EXPECT_EQ(std::string(after.end() - 125, after.end() - 119), "Caf\xE9 ?");
  EXPECT_EQ(std::string(after.end() - 35, after.end() - 31), "2004");
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    EXPECT_EQ(d->TitleEdit1->Text(), "Caf\xC3\xA9 ?");
    h.click(d->EditBtn1);
    d->TitleEdit2->SetText("Again");
    h.click(d->SaveBtn1);
  });
  KvClickMenu(Form->TagInfo1);
  after = kvtest::ReadFile(plain);
  ASSERT_EQ(after.size(), before.size() + 128);
  EXPECT_EQ(std::string(after.end() - 125, after.end() - 120), "Again");
  // The reopen after the save took the file without the dialog; the next open asks again.
  KvClick(Form->CloseSpdBtn1);
  OpenThroughDialog(tagged);
  EXPECT_EQ(Form->MP3PlayerFileName, tagged);
  EXPECT_TRUE(Form->IsOpen);
}

// A year the tag cannot hold, or a track outside the field's and its spinner's 1 to 99, is
// refused at "Save", which leaves the dialog open; an empty year is written blank.
TEST_F(PlayerFormsTest, YearOrTrackTheTagCannotHoldIsRefused) {
  CreateForm();
  const std::string mp3 = WithTag("y.mp3", "Title");
  const std::vector<std::uint8_t> before = kvtest::ReadFile(mp3);
  OpenThroughDialog(mp3);
  const String year = "Year must be a number from 1900 to 2100 !";
  const String track = "Track must be a number from 1 to 99 !";
  struct Refused {
    const char *Year, *Track;
    const String& Message;
  };
  const Refused refused[] = {{"20ab", "4", year}, {"19 9", "4", year}, {"1899", "4", year}, {"2101", "4", year},
                             {"19", "4", year},   {"2000", "ab", track}, {"2000", "", track},
                             {"2000", "-1", track}, {"2000", " 7", track}, {"2000", "0", track},
                             {"2000", "00", track}};
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    h.click(d->EditBtn1);
    for (const Refused& r : refused) {
      d->YearEdit2->SetText(r.Year);
      d->TrkEdit2->SetText(r.Track);
      h.click(d->SaveBtn1);
      EXPECT_EQ(d->ModalResult(), mrNone) << r.Year << " " << r.Track;
    }
    h.click(d->CancelBtn1);
  });
  for (const Refused& r : refused) Driver->expectMessage(r.Message, mrOk);
  KvClickMenu(Form->TagInfo1);
  EXPECT_EQ(kvtest::ReadFile(mp3), before);
  struct Saved {
    const char *Year, *Track, *YearBytes;
    std::uint8_t TrackByte;
  };
  for (const Saved& s : {Saved{"", "1", "    ", 1}, Saved{"2100", "99", "2100", 99}}) {
    Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
      auto* d = h.form<TTagInfoDlg1>();
      h.click(d->EditBtn1);
      d->YearEdit2->SetText(s.Year);
      d->TrkEdit2->SetText(s.Track);
      h.click(d->SaveBtn1);
    });
    KvClickMenu(Form->TagInfo1);
    const std::vector<std::uint8_t> after = kvtest::ReadFile(mp3);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::string(after.end() - 35, after.end() - 31), s.YearBytes);
    EXPECT_EQ(after[after.size() - 2], s.TrackByte);
  }
}

// Read-only follows the mode's write bits, also for a user who may write anything.
TEST_F(PlayerFormsTest, ReadOnlyFileKeepsItsTag) {
  CreateForm();
  const std::string plain = MakeMp3("ro.mp3", 2, 44100, 22050);
  chmod(plain.c_str(), 0444);
  const auto size = FileSizeOf(plain);
  OpenThroughDialog(plain);
  Driver->expectModal<TFilePropDlg1>([&](ModalHandle& h) {
    EXPECT_EQ(h.form<TFilePropDlg1>()->AttrEdit1->Text(), " RO ");
    h.click(h.form<TFilePropDlg1>()->CloseBtn1);
  });
  KvClickMenu(Form->FileInfo1);
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    EXPECT_EQ(d->HdrEdit1->Text(), "NO TAG FOUND");
    EXPECT_EQ(d->TitleEdit2->Text(), "None");
    EXPECT_EQ(d->YearEdit1->Text(), "2006");
    EXPECT_EQ(d->GnrEdit1->Text(), "INVALID");
    h.click(d->EditBtn1);
    h.click(d->SaveBtn1);
  });
  Driver->expectMessage("File is READ ONLY !!\n\rCan not Save Data !!\n\r" + plain + ": Permission denied",
                        mrOk);
  KvClickMenu(Form->TagInfo1);
  EXPECT_EQ(FileSizeOf(plain), size);
  EXPECT_TRUE(Form->IsOpen);
}

TEST_F(PlayerFormsTest, EditRefusedWhilePlaying) {
  CreateForm();
  OpenThroughDialog(MakeMp3("p.mp3", 2, 44100, 88200));
  KvClick(Form->PlayBitBtn1);
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    EXPECT_TRUE(d->IsPlaying);
    h.click(d->EditBtn1);
    EXPECT_TRUE(d->TagInfoPnl1->Visible());
    h.click(d->CloseBtn1);
  });
  Driver->expectMessage("Must Stop Playback Before Editing!", mrOk);
  Form->TagInfo1Click(nullptr);
  KvClick(Form->StopBitBtn1);
  Settle();
}

TEST_F(PlayerFormsTest, AboutShowsItsPictureAndOpensTheHomePage) {
  Install(RealLibrary("Hordel2.so"), "Hordel2.so");
  Install(RealLibrary("Hormat2.so"), "Hormat2.so");
  Install(RealLibrary("Brisona2About.jpg"), "Brisona2About.jpg");
  CreateForm();
  Driver->expectModal<TAboutDlg>([&](ModalHandle& h) {
    auto* d = h.form<TAboutDlg>();
    EXPECT_EQ(d->Image1->Picture()->Width(), 96);
    EXPECT_NE(d->Label9->Caption().find("example.org"), String::npos);
    EXPECT_NE(d->Label8->Caption().find("example.org"), String::npos);
    PlayerShot(d, "player_about");
    d->Label9Click(nullptr);
    h.click(d->OKButton);
  });
  KvClickMenu(Form->About1);
  ASSERT_EQ(Driver->ShellCalls.size(), 1u);
  EXPECT_EQ(Driver->ShellCalls[0].File, kPlayerHomePage);
}

TEST_F(PlayerFormsTest, DamagedAboutPictureLeavesThePlaceEmpty) {
  InstallRealLibraries();
  const std::string bad = InstallDir + "/Brisona2/Brisona2About.jpg";
  const std::vector<std::uint8_t> junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3};
  kvtest::WriteFile(bad, junk);
  CreateForm();
  Driver->expectModal<TAboutDlg>([&](ModalHandle& h) {
    EXPECT_EQ(h.form<TAboutDlg>()->Image1->Picture()->Width(), 0);  // no picture, and the box shows
    h.click(h.form<TAboutDlg>()->OKButton);
  });
  KvClickMenu(Form->About1);
}

// A year the decoder stored that is not a number shows as "0000", and the spinner stays in range.
TEST_F(PlayerFormsTest, NonNumericYearShowsAsZeros) {
  CreateForm();
  OpenThroughDialog(WithTag("year.mp3", "Y"));
  std::memcpy(Form->pDecGfp->Year.Chars, "19a9", 4);  // as a decoder might leave it
  Form->pDecGfp->Year.Len = 4;
  Driver->expectModal<TTagInfoDlg1>([&](ModalHandle& h) {
    auto* d = h.form<TTagInfoDlg1>();
    EXPECT_EQ(d->YearEdit1->Text(), "0000");
    EXPECT_EQ(d->YearUpDn1->Position(), 1900);
    h.click(d->CloseBtn1);
  });
  KvClickMenu(Form->TagInfo1);
}

// "Encode .wav to .mp3" runs the encoder library's own dialog (answered through its test
// answers, as the library is out of the driver's reach); a cancel is reported.
TEST_F(PlayerFormsTest, EncodeThroughTheLibrarysDialog) {
  CreateForm();
  ASSERT_TRUE(Form->EncSpdBtn1->Enabled());
  kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, 16, 44100);
  spec.SetSamples(kvtest::MakeSine(22050, 2, 44100, 16, 440.0, 0.3));
  const std::string wav = Dir + "/enc.wav";
  kvtest::WriteFile(wav, kvtest::BuildWav(spec));
  const std::string mp3 = Dir + "/enc.mp3";
  const std::string answers = "source=" + wav + "\ndest=" + mp3 + "\naction=encode";
  setenv("HORMAT2_TEST_ANSWERS", answers.c_str(), 1);
  KvClick(Form->EncSpdBtn1);
  EXPECT_GT(FileSizeOf(mp3), 1000);
  setenv("HORMAT2_TEST_ANSWERS", "action=cancel", 1);
  Driver->expectMessage("Encoding Cancelled!!", mrOk);
  KvClick(Form->EncSpdBtn1);
  unsetenv("HORMAT2_TEST_ANSWERS");
  EXPECT_EQ(Form->WindowState(), wsNormal);
}

// The real open dialog of "Open Mp3 " shows every column of its file list whole (name, size,
// type, date) when it opens; grabbed into the build's shots folder.
TEST_F(PlayerFormsTest, OpenDialogShowsItsColumnsWhole) {
  CreateForm();
  const std::string folder = Dir + "/songs";
  ForceDirectories(folder);
  for (const char* name : {"First Song.mp3", "second.mp3"})
    std::filesystem::rename(MakeMp3(name, 2, 44100, 44100 * 4), folder + "/" + name);
  std::vector<std::string> cut;
  int rows = 0;
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    rows = KvWaitFileDialogRows(dlg, 2);
    cut = KvFileDialogCutColumns(dlg);
    EXPECT_TRUE(KvSaveWidgetShot(dlg, "player_open_dialog"));
    dlg->reject();
  });
  SetDialogService(nullptr);  // the dialog as the user sees it
  Form->MP3PlayerFileName = folder + "/second.mp3";
  KvClick(Form->OpenSpdBtn1);
  SetDialogService(Driver.get());
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_FALSE(Form->IsOpen);
}

}  // namespace
