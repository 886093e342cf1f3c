// The real dialog path (Qt boxes and file dialogs, answered from a timer as a user would)
// and the application's main loop: it survives a hidden main window and ends when the main
// form closes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CheckLst.h"
#include "Dialogs.h"
#include "FileDialogCheck.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestDriver.h"
#include "TestEnv.h"

namespace {

class AppRealDialogs : public ::testing::Test {
 protected:
  void SetUp() override { SetDialogService(nullptr); }
  void TearDown() override { KvInstallStrictTestHooks(); }
};

TEST_F(AppRealDialogs, MessageBoxShowsLineBreaksOnceAndReturnsTheButton) {
  QString shown;
  KvAnswerNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageDlg("Data has been Modified !    \n\rDo you wish to save it ?    ", mtConfirmation,
                       TMsgDlgButtons{mbYes, mbNo}, 0),
            mrNo);
  EXPECT_EQ(shown, QStringLiteral("Data has been Modified !    \nDo you wish to save it ?    "));
}

// The lines of a box's label as its word wrap lays them out at the label's width.
QStringList AppLaidOutLines(const QLabel* Label) {
  QStringList lines;
  const int width = Label->wordWrap() ? Label->contentsRect().width() : 1 << 20;
  for (const QString& para : Label->text().split(QLatin1Char('\n'))) {
    QTextLayout layout(para, Label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines << para.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return lines;
}

// A box breaks a long line at its spaces only: a path of hyphens and slashes (a decoded file
// kept after memory was refused) stands whole on a line, in a sentence and when it is wider
// than the box would be, and the words read as written.
TEST_F(AppRealDialogs, MessageBoxNeverBreaksAPath) {
  for (const std::string path : {"/tmp/Kelvara2-mp3-JgE6f4/~song-of-the-year.wav",
                                 "/home/someone/Music/a-long-folder/Kelvara2-mp3-JgE6f4/~the-first-song-of-it.wav"}) {
    SCOPED_TRACE(path);
    const std::string text = "Not Enough Memory To Open File!\n\rAborting...\n\r/home/someone/song.mp3\n\r"
                             "Out of memory\n\rThe decoded wave file is kept as " +
                             path;
    QString shown;
    QStringList lines;
    KvAnswerNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      box->layout()->activate();
      const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      shown = label->text();
      lines = AppLaidOutLines(label);
      box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0), mrOk);
    EXPECT_TRUE(lines.contains(QString::fromStdString(path))) << lines.join(QLatin1String(" | ")).toStdString();
    // Only spaces became line breaks.
    EXPECT_EQ(shown.replace(QLatin1Char('\n'), QLatin1Char(' ')),
              QString::fromStdString(text).replace(QLatin1String("\n\r"), QLatin1String(" ")));
  }
}

TEST_F(AppRealDialogs, OpenDialogReturnsTheChosenFile) {
  const std::string dir = KvMakeTempSubdir("open");
  const std::string file = dir + "/take.wav";
  std::ofstream(file) << "RIFF";
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->selectFile(QString::fromStdString(file));
    QMetaObject::invokeMethod(dlg, "accept");
  });
  TOpenDialog open(nullptr);
  open.SetInitialDir(dir);
  open.SetFilter("Wave Sound (*.wav)|*.wav|Mpeg Audio (*.mp3)|*.mp3");
  open.SetOptions(TOpenOptions{ofFileMustExist});
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), file);
  EXPECT_EQ(open.FilterIndex(), 1);

  // A dialog given no folder (Save As proposes "*.wav") opens where that file was chosen.
  QString shownIn;
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    shownIn = dlg->directory().absolutePath();
    dlg->reject();
  });
  TSaveDialog save(nullptr);
  save.SetFileName("*.wav");
  save.SetFilter("Wave Sound (*.wav)|*.wav");
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(shownIn.toStdString(), dir);
}

TEST_F(AppRealDialogs, FileNameWithAFolderOpensThereOverInitialDir) {
  const std::string wrk = KvMakeTempSubdir("initial");
  const std::string out = KvMakeTempSubdir("written");
  std::ofstream(out + "/song.wav") << "RIFF";
  struct Case {
    const char* name;
    std::string fileName;
    std::string folder;  // where the dialog opens
  };
  const Case cases[] = {
      {"a name with a folder", out + "/song.wav", out},
      {"a bare name", "song.wav", wrk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString shownIn, selected;
    KvAnswerNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dlg, nullptr);
      shownIn = dlg->directory().absolutePath();
      selected = dlg->selectedFiles().value(0);
      dlg->reject();
    });
    TOpenDialog open(nullptr);
    open.SetInitialDir(wrk);
    open.SetFileName(c.fileName);
    open.SetFilter("Wave Sound (*.wav)|*.wav");
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(shownIn.toStdString(), c.folder);
    EXPECT_EQ(selected.toStdString(), c.folder + "/song.wav");  // Enter opens that very file
  }
}

// OK as the user presses it: the dialog's Open or Save button (it does nothing while disabled).
void AppPressFileDialogOk(QFileDialog* Dlg) {
  auto* buttons = Dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  QPushButton* ok = buttons->button(Dlg->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                 : QDialogButtonBox::Save);
  ASSERT_NE(ok, nullptr);
  ok->click();
}

// A pattern as the file name ("*.wav", as the editor presets its dialogs) stands in the name box
// in the initial folder, and OK on it chooses no file: the dialog stays, in both kinds of dialog,
// and a file chosen after it is returned. A name with * or ? is a legal file name here: where
// such a file exists, OK chooses it as any other; a new one ("new?.wav") cannot be told from a
// pattern and stays one. The save dialog asks before it replaces a file, whatever its name.
TEST_F(AppRealDialogs, APatternNameChoosesNoFileUnlessAFileHasThatName) {
  const std::string wrk = KvMakeTempSubdir("pattern");
  for (const char* f : {"take.wav", "take1.wav", "take?.wav", "a*b.wav"})
    std::ofstream(wrk + "/" + f) << "RIFF";
  struct Case {
    const char* name;
    bool open;
    bool chosen;  // OK on the name chooses it
  };
  const Case cases[] = {
      {"*.wav", true, false},     {"*.wav", false, false}, {"take?.wav", true, true},
      {"take?.wav", false, true}, {"a*b.wav", true, true}, {"a*b.wav", false, true},
      {"new?.wav", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open ? "open " : "save ") + c.name);
    QString shownIn, nameBox;
    QStringList asked;
    bool stayed = false;
    KvAnswerNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dlg, nullptr);
      auto* box = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(box, nullptr);
      shownIn = dlg->directory().absolutePath();
      nameBox = box->text();
      // Yes to each question the dialog asks; the timer goes with the dialog.
      auto* yes = new QTimer(dlg);
      QObject::connect(yes, &QTimer::timeout, [&asked] {
        auto* q = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (q == nullptr) return;
        asked << q->text();
        if (QAbstractButton* b = q->button(QMessageBox::Yes))
          b->click();
        else
          q->reject();
      });
      yes->start(0);
      AppPressFileDialogOk(dlg);
      stayed = dlg->isVisible() && dlg->result() != QDialog::Accepted;
      if (stayed) {
        dlg->selectFile(QString::fromStdString(wrk + "/take.wav"));
        AppPressFileDialogOk(dlg);
      }
      if (dlg->isVisible()) dlg->reject();
    });
    std::unique_ptr<TOpenDialog> dlg(c.open ? new TOpenDialog(nullptr) : new TSaveDialog(nullptr));
    if (!c.open) dlg->SetOptions(TOpenOptions{ofOverwritePrompt});
    dlg->SetInitialDir(wrk);
    dlg->SetFileName(c.name);
    dlg->SetFilter("Wave Sound (*.wav)|*.wav");
    const std::string chosen = c.chosen ? c.name : "take.wav";
    EXPECT_TRUE(dlg->Execute());
    EXPECT_EQ(shownIn.toStdString(), wrk);
    EXPECT_EQ(nameBox.toStdString(), c.name);
    EXPECT_EQ(stayed, !c.chosen);
    EXPECT_EQ(dlg->FileName(), wrk + "/" + chosen);
    EXPECT_EQ(asked.size(), c.open ? 0 : 1) << asked.join(QLatin1String(" | ")).toStdString();
    if (!asked.isEmpty()) {
      EXPECT_TRUE(asked[0].contains(QString::fromStdString(chosen))) << asked[0].toStdString();
    }
  }
}

TEST_F(AppRealDialogs, FilterTextsShowTheirPatternsOnce) {
  QStringList shown;
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    QMetaObject::invokeMethod(dlg, "reject");
  });
  TOpenDialog open(nullptr);
  open.SetFilter(
      "Wave Sound (*.wav),   Mpeg Audio (*.mp3)|*.wav;*.mp3|Wave Sound (*.wav)|*.wav|Executable file|*");
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(shown,
            (QStringList{QStringLiteral("Wave Sound (*.wav), Mpeg Audio (*.mp3)"),
                         QStringLiteral("Wave Sound (*.wav)"), QStringLiteral("Executable file (*)")}));

  // The chosen filter comes back by its position.
  const std::string dir = KvMakeTempSubdir("filters");
  std::ofstream(dir + "/take.mp3") << "ID3";
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->selectNameFilter(dlg->nameFilters().value(0));
    dlg->selectFile(QString::fromStdString(dir + "/take.mp3"));
    QMetaObject::invokeMethod(dlg, "accept");
  });
  open.SetFilterIndex(2);
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FilterIndex(), 1);
  EXPECT_EQ(open.FileName(), dir + "/take.mp3");
}

// The columns are fitted each time a folder shows, not only when one is read first: a dialog
// that opened in an empty folder shows a typed folder's sizes, types and dates whole without a
// sideways scroll, and so it does for a folder it read before, entered again by its path.
TEST_F(AppRealDialogs, ColumnsFitEveryFolderShown) {
  const std::string empty = KvMakeTempSubdir("nothing");
  const std::string full = KvMakeTempSubdir("lists");
  const std::string big = full + "/a much longer name of a playlist.m3u";
  std::ofstream(full + "/short.m3u") << "/music/one.mp3\r\n/music/two.mp3\r\n";
  std::ofstream(big) << "x";
  std::filesystem::resize_file(big, 123456789);  // sparse: "117.7 MiB"
  struct Step {
    std::string typed;  // "" for the folder the dialog opens in
    int rows;
    const char* shot;
  };
  const Step steps[] = {{"", 0, nullptr},
                        {full, 2, nullptr},
                        {empty, 0, nullptr},
                        {full + "/", 2, "vcl_file_dialog_typed_path"}};
  KvAnswerNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    for (const Step& s : steps) {
      SCOPED_TRACE(s.typed.empty() ? "the folder it opens in" : "typed " + s.typed);
      if (!s.typed.empty()) KvTypeIntoFileDialog(dlg, s.typed);
      EXPECT_EQ(KvWaitFileDialogRows(dlg, s.rows), s.rows);
      EXPECT_EQ(KvFileDialogCutColumns(dlg), std::vector<std::string>{});
      if (s.shot != nullptr) {
        EXPECT_TRUE(KvSaveWidgetShot(dlg, s.shot));
      }
    }
    dlg->reject();
  });
  TOpenDialog open(nullptr);
  open.SetInitialDir(empty);
  open.SetFilter("Playlist ( *.m3u )|*.m3u");
  open.SetOptions(TOpenOptions{ofPathMustExist, ofFileMustExist});
  EXPECT_FALSE(open.Execute());
}

TEST(AppLists, MemoLinesListBoxAndCheckListBoxFireOnlyForTheUser) {
  TForm form(nullptr);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->Lines()->Add("A:\\    Removable");
  memo->Lines()->Add("C:\\    Fixed Disk");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "C:\\    Fixed Disk");
  EXPECT_EQ(memo->Text(), "A:\\    Removable\r\nC:\\    Fixed Disk\r\n");
  memo->Lines()->Clear();
  EXPECT_EQ(memo->Lines()->Count(), 0);

  auto* list = new TCheckListBox(&form);
  list->SetParent(&form);
  int clicks = 0, checks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  list->OnClickCheck = [&](TObject*) { ++checks; };
  list->Items()->Add("Front Left");
  list->Items()->Add("Front Right");
  list->SetItemIndex(1);
  list->SetChecked(0, true);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_TRUE(list->Checked(0));
  EXPECT_FALSE(list->Checked(1));
  EXPECT_EQ(clicks + checks, 0);  // from code: nothing fires
  list->Items()->Delete(0);
  EXPECT_EQ(list->Items()->Count(), 1);
  EXPECT_EQ(list->Items()->Strings(0), "Front Right");
}

class AppMainForm : public TForm {
 public:
  using TForm::TForm;
};

TEST(AppLoop, HiddenMainWindowKeepsRunningClosingTheMainFormEndsRun) {
  TApplication* saved = Application;
  Application = new TApplication;
  AppMainForm* main = nullptr;
  Application->CreateForm(main);
  bool stillRunningWhileHidden = false;
  QTimer::singleShot(0, [&] { main->Hide(); });
  QTimer::singleShot(30, [&] {
    stillRunningWhileHidden = !Application->Terminated();
    main->Show();
    main->Close();
  });
  Application->Run();
  EXPECT_TRUE(stillRunningWhileHidden);
  EXPECT_TRUE(Application->Terminated());
  delete Application;  // frees the main form it owns
  Application = saved;
}

}  // namespace
