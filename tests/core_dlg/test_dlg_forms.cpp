// The frame's small dialogs as forms: their components in order with their
// captions and help contexts, each shown through the test driver (and grabbed as a
// picture), the channel chooser's groups, the folder dialog's browse buttons, the about
// box's home-page link and the progress windows shown modeless.
#include <unistd.h>

#include <QLabel>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DlgTestSupport.h"
#include "LocalMachineKeys.h"
#include "StringList.h"
#include "U_AboutBx.h"
#include "U_AudioDev.h"
#include "U_AuxPath.h"
#include "U_ChooseEWChan.h"
#include "U_DfltDir.h"
#include "U_FileProg.h"
#include "U_FleInfo.h"
#include "U_SysInfo.h"
#include "U_Wait.h"
#include "WavBuilder.h"
#include "internal/QtBridge.h"

namespace {

// Collects the names of the components the owner holds, in ownership order, and skips unnamed
// ones, so each expected list below names only named components, in the order the form creates
// them.
std::vector<std::string> ComponentNames(const TComponent* Owner) {
  std::vector<std::string> names;
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    if (!Owner->Components(i)->Name().empty()) names.push_back(Owner->Components(i)->Name());
  }
  return names;
}

// Fills a table indexed by speaker bit from the mask, then packs the filled entries to the front.
// For example, mask 0x3 yields Front Left and Front Right as entries 0 and 1. Both arrays start
// value-initialised, so entries past the packed ones stay empty.
TExtensChansArray ChanTable(Cardinal Mask) {
  TExtensChansArray byBit{}, packed{};
  BuildChanTable(Mask, byBit);
  PackChanTable(byBit, packed);
  return packed;
}

// Copies a radio group's item strings in order; an empty group gives an empty vector, which the
// hidden bottom-group check relies on.
std::vector<std::string> Items(TRadioGroup* Group) {
  std::vector<std::string> items;
  for (int i = 0; i < Group->Items()->Count(); ++i) items.push_back(Group->Items()->Strings(i));
  return items;
}

}  // namespace

// The dialogs that need no main window: captions, component order, help contexts.
TEST(CoreDialogs, ComponentsInOrderWithCaptionsAndHelp) {
  // Built outside the cases because the chooser's factory captures it by reference and passes its
  // address, so it must outlive every call to make.
  TExtensChansArray stereo = ChanTable(0x3);
  struct Case {
    const char* caption;
    std::function<TForm*()> make;
    int help;
    std::vector<std::string> names;
  };
  // Each case gives the expected caption, a factory for the dialog, its help context and its named
  // components in ownership order.
  const Case cases[] = {
      {"File Operation.....", [] { return new TFileProg(nullptr); }, 0, {"StaticText1", "ProgressBar1"}},
      {"Processing...",
       [] { return new TWaitDlg1(nullptr); },
       0,
       {"WaitStatPnl1", "WaitText1", "WaitText2", "WaitText3", "ClipPnl1", "LClipInd1", "RClipInd1",
        "LClipStatTxt1", "LClipSmplStatTxt1", "RClipStatTxt1", "RClipSmplStatTxt1", "LClipCntStatTxt1",
        "RClipCntStatTxt1"}},
      {"Wave File Info",
       [] { return new TWavFileInfo(nullptr); },
       21,
       {"BitBtn1", "Edit1", "StaticText1", "StaticText2", "StaticText3", "StaticText5", "StaticText6",
        "StaticText7", "StaticText8", "StaticText9", "StaticText10", "StaticText11", "StaticText4"}},
      {"Choose Display Channels Dialog...",
       [&] { return new TChooseEWChanDlg(nullptr, &stereo, 2); },
       0,
       {"OKBtn", "CancelBtn", "TopChRGrp", "BotChRGrp", "PlayCoiceRGrp"}},
      {"Choose Default Directories Dialog",
       [] { return new TDfltDirDlg(nullptr); },
       78,
       {"OKBtn", "CancelBtn", "WrkPnl", "DfltWrkDirEdit", "DfltWrkDirBrwBtn", "StaticText1", "TmpPnl",
        "DfltTmpDirEdit", "DfltTmpDirBrwBtn", "StaticText2"}},
      {"System Info",
       [] { return new TSysInfo1(nullptr); },
       0,
       {"Button1", "OSGrBx1", "osPlatLabel1", "OSVerLabel1", "OSCSDVerLabel1", "uPGrpBx1", "VndLbl1",
        "upIDLbl1", "upNmeLbl1", "MemGrpBx1", "TPhysLabel1", "aPhysLabel1", "tPageLabel1", "tVirtLabel1",
        "aVirtLabel1", "aPageLabel1", "MemLdLabel1", "DrvGrpBx1", "DskInfoMemo1"}},
      {"About Kelvara",
       [] { return new TAboutBox1(nullptr); },
       3,
       {"Image1", "AboutTitle1", "AboutInfo1", "AboutVer1", "AboutBy1", "AboutCntctST", "StaticText1",
        "StaticText2", "Button1"}},
  };
  // Each form is owned by a unique_ptr, so it is deleted at the end of its own iteration, before
  // the next one is built.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<TForm> form(c.make());
    EXPECT_EQ(form->Caption(), c.caption);
    EXPECT_EQ(form->HelpContext(), c.help);
    // Only the Wave File Info dialog, the one case with help context 21, is expected to centre on
    // the main form; every other case centres on the screen.
    EXPECT_EQ(form->Position(), c.help == 21 ? poMainFormCenter : poScreenCenter);
    EXPECT_EQ(ComponentNames(form.get()), c.names);
  }
}

TEST(CoreDialogs, ProgressWindowsShowModelessWithTheirTexts) {
  TestDriver driver;  // any box or modal loop would fail the test
  TFileProg prog(nullptr);
  EXPECT_EQ(prog.Hint(), "File Operation Progress");
  EXPECT_EQ(prog.StaticText1->Caption(), "Progress = 00 %");
  // As the opening of a file uses it.
  prog.SetCaption("Opening File....");
  prog.StaticText1->SetCaption("Creating Memory Streams.....Please Wait...");
  prog.Show();
  // The label is repainted at once so the picture grabbed next shows the new text rather than the
  // initial progress text.
  prog.StaticText1->Repaint();
  EXPECT_TRUE(prog.Visible());
  // Show opened the window modeless; Modal stays false, unlike a ShowModal run.
  EXPECT_FALSE(prog.Modal());
  KvSaveShot(&prog, "FileProg");

  TWaitDlg1 wait(nullptr);
  EXPECT_EQ(wait.Hint(), "Progress Dialog");
  EXPECT_EQ(wait.WaitStatPnl1->Hint(), "Progress indicator");
  EXPECT_EQ(wait.ClipPnl1->Hint(), "Clipping indicator");
  // Both clip counts start at "0" before any processing updates them.
  EXPECT_EQ(wait.LClipCntStatTxt1->Caption(), "0");
  EXPECT_EQ(wait.RClipCntStatTxt1->Caption(), "0");
  wait.Show();
  // A loop that clipped on the left paints its indicator and count and repaints at once.
  wait.LClipInd1->Brush()->SetColor(clRed);
  wait.LClipInd1->Repaint();
  wait.LClipCntStatTxt1->SetCaption("12");
  wait.LClipCntStatTxt1->Repaint();
  EXPECT_FALSE(wait.Modal());
  KvSaveShot(&wait, "WaitDlg1");
}

TEST(CoreDialogs, FileInfoClosesWithOkOnlyAndHasItsHelpTopic) {
  TestDriver driver;
  TWavFileInfo info(nullptr);
  // The captions describe one consistent 16-bit stereo 44100 Hz file. Block align is 2 channels ×
  // 2 bytes = 4, and 44100 × 4 = 176400 per second. 1764044 bytes are 44 header bytes plus 1764000
  // data bytes, and 1764000 / 176400 gives the 10-second duration.
  info.Edit1->SetText("take1.wav");
  info.StaticText2->SetCaption("File Size = 1764044");
  info.StaticText3->SetCaption("File Hdr Type = RIFF");
  info.StaticText5->SetCaption("File Data Type = WAVE");
  info.StaticText6->SetCaption("File Format = PCM");
  info.StaticText7->SetCaption("Channels = Stereo");
  info.StaticText8->SetCaption("Sample Rate = 44100");
  info.StaticText9->SetCaption("Bits / Sample = 16");
  info.StaticText10->SetCaption("Avg Bits/Sec = 176400");
  info.StaticText11->SetCaption("Block Align = 4");
  info.StaticText4->SetCaption("Duration = 0:10.0");
  // The sentinel -1 shows whether the handler ran: if it did, the value is overwritten with the
  // result read after Esc, which must be mrNone.
  TModalResult afterEsc = -1;
  driver.expectModal<TWavFileInfo>([&](ModalHandle& h) {
    KvSaveShot(h.form(), "WavFileInfo");
    // F1 must produce exactly one HELP_CONTEXT call carrying the form's context 21, as checked
    // after the dialog closes.
    h.pressKey(VK_F1);
    h.pressKey(VK_ESCAPE);  // no Cancel button: Esc does nothing
    afterEsc = h.form()->ModalResult();
    h.click(h.form<TWavFileInfo>()->BitBtn1);
  });
  // ShowModal runs the scripted handler; only the click on BitBtn1 ends the loop, with mrOk.
  EXPECT_EQ(info.ShowModal(), mrOk);
  EXPECT_EQ(afterEsc, mrNone);
  ASSERT_EQ(driver.HelpCalls.size(), 1u);
  EXPECT_EQ(driver.HelpCalls[0].Command, HELP_CONTEXT);
  EXPECT_EQ(driver.HelpCalls[0].Data, 21);
}

TEST(CoreDialogs, ChannelChooserListsNamedChannelsOfItsOwnCopy) {
  struct Case {
    const char* name;
    Cardinal mask;
    Integer numChan;
    std::vector<std::string> items;
    bool bottom;
  };
  const Case cases[] = {
      {"5.1",
       0x3F,
       6,
       {"Front Left", "Front Right", "Front Center", "Low Freq. Subwoofer", "Back Left", "Back Right"},
       true},
      {"sides", 0x603, 4, {"Front Left", "Front Right", "Side Left", "Side Right"}, true},
      {"mono", 0x4, 1, {"Front Center"}, false},
      // Fewer named channels than the header counts (the user went on after the warning).
      {"mask short of the count", 0x3, 4, {"Front Left", "Front Right"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh table per case; it is changed after the dialog is built to show that the dialog
    // keeps its own copy in InpChansArr.
    TExtensChansArray table = ChanTable(c.mask);
    TChooseEWChanDlg dlg(nullptr, &table, c.numChan);
    table[0].ChanTxt = "changed by the caller";
    EXPECT_EQ(dlg.InpChansArr[0].ChanTxt, c.items[0]);
    EXPECT_EQ(dlg.NumChan, c.numChan);
    // The string list counts the named channels, not NumChan. In the "mask short of the count"
    // case, mask 0x3 with a count of 4 gives 2 entries.
    EXPECT_EQ(dlg.InpStrLst->Count(), static_cast<Integer>(c.items.size()));
    EXPECT_EQ(Items(dlg.TopChRGrp), c.items);
    EXPECT_EQ(dlg.TopChRGrp->ItemIndex(), 0);
    EXPECT_EQ(dlg.TopChRGrp->Columns(), 3);
    // Among these cases, only mono has the bottom group hidden and disabled; with it empty, its
    // ItemIndex is -1.
    EXPECT_EQ(dlg.BotChRGrp->Visible(), c.bottom);
    EXPECT_EQ(dlg.BotChRGrp->Enabled(), c.bottom);
    EXPECT_EQ(Items(dlg.BotChRGrp), c.bottom ? c.items : std::vector<std::string>{});
    // When shown, the bottom group starts on the second channel while the top group starts on the
    // first, so the two displays begin on different channels.
    EXPECT_EQ(dlg.BotChRGrp->ItemIndex(), c.bottom ? 1 : -1);
    EXPECT_EQ(Items(dlg.PlayCoiceRGrp),
              (std::vector<std::string>{"\"Hear What You See\" (Selected Channels Above)",
                                        "Direct Sound (Full Multi-Channel - If Supported/Configured)"}));
    EXPECT_EQ(dlg.PlayCoiceRGrp->ItemIndex(), 0);
  }
}

TEST(CoreDialogs, ChannelChooserReturnsTheChosenItemsOnOkAndCancelsOnEsc) {
  TestDriver driver;
  // The mask 0x3FFFF sets 18 bits, one per speaker, so every packed entry is filled.
  TExtensChansArray table = ChanTable(0x3FFFF);  // all 18 speakers, in three columns
  {
    // Each dialog lives in its own block, so it is destroyed before the next one is built from the
    // same table.
    TChooseEWChanDlg dlg(nullptr, &table, 18);
    driver.expectModal<TChooseEWChanDlg>([](ModalHandle& h) {
      auto* d = h.form<TChooseEWChanDlg>();
      d->TopChRGrp->SetItemIndex(3);
      d->BotChRGrp->SetItemIndex(17);
      d->PlayCoiceRGrp->SetItemIndex(1);
      KvSaveShot(d, "ChooseEWChanDlg");
      h.click(d->OKBtn);
    });
    // The chosen indices are still readable after OK closes the dialog.
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.TopChRGrp->ItemIndex(), 3);
    EXPECT_EQ(dlg.BotChRGrp->ItemIndex(), 17);
    EXPECT_EQ(dlg.PlayCoiceRGrp->ItemIndex(), 1);
  }
  {
    // The same 18-entry table with a count of 1 gives the mono layout; Esc ends it with mrCancel.
    TChooseEWChanDlg dlg(nullptr, &table, 1);
    driver.expectModal<TChooseEWChanDlg>([](ModalHandle& h) {
      KvSaveShot(h.form(), "ChooseEWChanDlg_mono");
      h.pressKey(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
  }
  // Neither run pressed F1, so no help call may have been made.
  EXPECT_TRUE(driver.HelpCalls.empty());
}

TEST(CoreDialogs, FolderBrowseStartsFromNothingAndMayCreateTheFolder) {
  TestDriver driver;
  const std::string dir = KvMakeTempSubdir("dflt");
  // Two levels below a fresh temporary folder, so the path does not exist until the dialog creates
  // it.
  const std::string fresh = dir + "/new/wavs";
  TDfltDirDlg dlg(nullptr);
  dlg.DfltWrkDirEdit->SetText("/old/work");
  dlg.DfltTmpDirEdit->SetText("/old/tmp");
  // The two browse clicks use the driver's queued answers in order. The first folder request
  // returns the new path and its "does not exist" box is answered Yes, which creates it. The
  // second request is cancelled, so the temporary-folder edit keeps its text.
  driver.expectModal<TDfltDirDlg>([&](ModalHandle& h) {
    auto* d = h.form<TDfltDirDlg>();
    h.click(d->DfltWrkDirBrwBtn);
    h.click(d->DfltTmpDirBrwBtn);
    KvSaveShot(d, "DfltDirDlg");
    h.click(d->OKBtn);
  });
  driver.expectDirectory(fresh);
  driver.expectMessage("does not exist", mrYes);
  driver.expectDirectoryCancel();
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(dlg.DfltWrkDirEdit->Text(), fresh);
  EXPECT_TRUE(DirectoryExists(fresh));
  EXPECT_EQ(dlg.DfltTmpDirEdit->Text(), "/old/tmp");
  ASSERT_EQ(driver.Directories.size(), 2u);
  // Both requests start from an empty folder and allow creating one, whatever text the edits held.
  for (const TDirectoryRequest& r : driver.Directories) {
    EXPECT_EQ(r.Directory, "");
    EXPECT_TRUE(r.Options.Contains(sdAllowCreate));
  }
}

TEST(CoreDialogs, FolderBrowseDeclinedCreationLeavesTheEdit) {
  TestDriver driver;
  const std::string fresh = KvMakeTempSubdir("dflt") + "/not-made";
  TDfltDirDlg dlg(nullptr);
  dlg.DfltWrkDirEdit->SetText("/old/work");
  driver.expectModal<TDfltDirDlg>([&](ModalHandle& h) {
    h.click(h.form<TDfltDirDlg>()->DfltWrkDirBrwBtn);
    h.pressKey(VK_ESCAPE);
  });
  driver.expectDirectory(fresh);
  // Answering No leaves the folder uncreated and the edit's old text in place.
  driver.expectMessage("does not exist", mrNo);
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_EQ(dlg.DfltWrkDirEdit->Text(), "/old/work");
  EXPECT_FALSE(DirectoryExists(fresh));
}

// Through the main window's commands: what each one fills and takes back.
using CoreDialogsMain = DlgMainFormTest;

TEST_F(CoreDialogsMain, DefaultFoldersTakeTheTextsBackOnOkOnly) {
  // A copy of the main window's work folder before the command, to check how the dialog is filled.
  const String work = Form->gfDfltWrkDir;
  Driver->expectModal<TDfltDirDlg>([&](ModalHandle& h) {
    auto* d = h.form<TDfltDirDlg>();
    EXPECT_EQ(d->DfltWrkDirEdit->Text(), work);
    d->DfltWrkDirEdit->SetText("/no/such/folder");  // accepted as it stands
    d->DfltTmpDirEdit->SetText("/tmp/kv");
    h.click(d->OKBtn);
  });
  // Runs the scripted dialog; OK copies both edit texts back into the main window's fields.
  Form->DfltDirsClick(nullptr);
  EXPECT_EQ(Form->gfDfltWrkDir, "/no/such/folder");
  EXPECT_EQ(Form->gfDfltTmpDir, "/tmp/kv");

  Driver->expectModal<TDfltDirDlg>([&](ModalHandle& h) {
    h.form<TDfltDirDlg>()->DfltWrkDirEdit->SetText("/other");
    h.click(h.form<TDfltDirDlg>()->CancelBtn);
  });
  // Cancel takes nothing back, so the value written by the first run stays.
  Form->DfltDirsClick(nullptr);
  EXPECT_EQ(Form->gfDfltWrkDir, "/no/such/folder");
}

TEST_F(CoreDialogsMain, AboutBoxShowsTheVersionAndOpensTheHomePage) {
  Driver->expectModal<TAboutBox1>([&](ModalHandle& h) {
    auto* d = h.form<TAboutBox1>();
    EXPECT_EQ(d->AboutVer1->Caption(), "Ver 1.0.7");
    EXPECT_EQ(d->Image1->Canvas()->Pixels(1, 1), clNavy);  // the picture was drawn
    KvSaveShot(d, "AboutBox1");
    // Clicking StaticText2 must issue exactly one shell "Open" of the home page, and F1 one help
    // call with context 3.
    h.click(d->StaticText2);
    h.pressKey(VK_F1);
    h.click(d->Button1);
  });
  Form->About1Click(nullptr);
  ASSERT_EQ(Driver->ShellCalls.size(), 1u);
  EXPECT_EQ(Driver->ShellCalls[0].Operation, "Open");
  EXPECT_EQ(Driver->ShellCalls[0].File, kAboutHomePage);
  ASSERT_EQ(Driver->HelpCalls.size(), 1u);
  EXPECT_EQ(Driver->HelpCalls[0].Data, 3);
}

TEST_F(CoreDialogsMain, SystemInfoShowsThisMachine) {
  RegisterLocalMachineKeys();
  Driver->expectModal<TSysInfo1>([&](ModalHandle& h) {
    auto* d = h.form<TSysInfo1>();
    // rfind with position 0 returning 0 is a starts-with test; only the prefixes are fixed,
    // because the values depend on the machine.
    EXPECT_EQ(d->osPlatLabel1->Caption().rfind("Platform : ", 0), 0u);
    EXPECT_EQ(d->TPhysLabel1->Caption().rfind("Total Physical Memory : ", 0), 0u);
    EXPECT_GT(d->DskInfoMemo1->Lines()->Count(), 0);
    EXPECT_TRUE(d->DskInfoMemo1->ReadOnly());
    KvSaveShot(d, "SysInfo1");
    d->DskInfoMemo1->SetFocus();
    // With the memo focused, F1 must give help context 22, although the form's own context is 0 in
    // the table above.
    h.pressKey(VK_F1);
    h.click(d->Button1);
  });
  Form->SystemInfo1Click(nullptr);
  ASSERT_EQ(Driver->HelpCalls.size(), 1u);
  EXPECT_EQ(Driver->HelpCalls[0].Data, 22);
}

namespace {

// Texts are measured in the font the control shows them in.
int DlgTextWidth(const TControl* Control, const String& Text) {
  // A separate canvas takes the control's font so the caption is measured as the control draws it.
  TCanvas measure;
  measure.Font()->Assign(*Control->Font());
  return measure.TextWidth(Text);
}

}  // namespace

TEST(CoreDialogs, AudioPlaybackLabelsFitBesideTheirLists) {
  TestDriver driver;
  TStringList names;
  names.Add("Primary Sound Driver");
  names.Add("Null Output");
  TAudioDevDlg dlg(nullptr, &names, 1, 2);
  struct Row {
    TStaticText* label;
    TComboBox* list;
    TGroupBox* group;
  };
  for (const Row& r :
       {Row{dlg.STxt1, dlg.PCM_CmbBx, dlg.PCMGrpBx}, Row{dlg.STxt2, dlg.EXT_CmbBx, dlg.ExtGrpBx}}) {
    SCOPED_TRACE(r.label->Name());
    EXPECT_EQ(r.label->Caption(), "Choose Direct Sound Device:");
    // The label must be wide enough for its caption and end before its list starts, and the list
    // must end inside its group box.
    EXPECT_GE(r.label->Width(), DlgTextWidth(r.label, r.label->Caption()));
    EXPECT_LT(r.label->Left() + r.label->Width(), r.list->Left());
    EXPECT_LE(r.list->Left() + r.list->Width(), r.group->Width());
    EXPECT_GE(r.list->Width(), 200);  // still room for a device name
  }
  driver.expectModal<TAudioDevDlg>([](ModalHandle& h) {
    KvSaveShot(h.form(), "AudioDevDlg");
    h.pressKey(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST_F(CoreDialogsMain, StatusPanelsFitTheTextsOfA100MBFile) {
  // 100 << 20 is 104857600 bytes. The data-size field is that minus the 44-byte header.
  constexpr std::uint32_t kSize = 100u << 20;
  kvtest::WavSpec spec = kvtest::WavSpec::Pcm(2, 16);
  spec.dataSizeField = kSize - 44;
  const std::string path = Dir + "/big.wav";
  kvtest::WriteFile(path, kvtest::BuildWav(spec));
  ASSERT_EQ(truncate(path.c_str(), kSize), 0);  // sparse: the header walk reads the header only
  ASSERT_EQ(Form->GetFleHdrInfo(path), 1);
  // The size panel shows the full byte count, the longest text a 100 MB file puts there.
  EXPECT_EQ(Panel(2), "104857600 bytes");
  // Panel 0 is given text too, so it is among the labels measured below.
  Form->StatusBar1->Panels()->Items(0)->SetText("Modified");
  Form->Show();
  KvPump();
  // Each panel shows its whole text inside its frame, and the last one ends in the window.
  QWidget* bar = vclq::WidgetOf(Form->StatusBar1);
  int shown = 0;
  // Only labels with text are checked. Each must show its whole text, and all must end within the
  // bar's width; eight labels are expected to have text.
  for (QLabel* l : bar->findChildren<QLabel*>()) {
    if (l->text().isEmpty()) continue;
    SCOPED_TRACE(l->text().toStdString());
    EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()));
    EXPECT_LE(l->geometry().right(), bar->width());
    ++shown;
  }
  EXPECT_EQ(shown, 8);
  KvSaveShot(Form, "MainForm_100MB");
}
