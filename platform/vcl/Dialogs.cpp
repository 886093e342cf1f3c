// The dialog functions and components, and the default (Qt) dialog service.
#include "Dialogs.h"

#include <pthread.h>
#include <sys/mman.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "Forms.h"
#include "SysUtils.h"
#include "internal/FileDialogColumns.h"
#include "internal/FileDialogIcons.h"
#include "internal/QtBridge.h"
#include "internal/VclLoop.h"

namespace {

// A file dialog whose name box may hold a pattern ("*.wav", as a program presets it): the box
// shows it, and OK on a pattern chooses no file (the list already shows the type's files), so no
// file named "*.wav" is ever created. Such names are legal here, though: one that names an
// existing file is that file, chosen as any other (a save asks before replacing it as usual).
class PatternFileDialog : public QFileDialog {
 public:
  void accept() override {
    for (const QString& f : selectedFiles()) {
      const QString name = f.mid(f.lastIndexOf(u'/') + 1);
      if ((name.contains(u'*') || name.contains(u'?')) && !QFileInfo::exists(f)) return;
    }
    QFileDialog::accept();
  }
};

struct DlgButtonMap {
  TMsgDlgBtn Btn;
  QMessageBox::StandardButton Qt;
  int Result;
};
const DlgButtonMap kDlgButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

// "Text|*.a;*.b|Text2|*.c" as Qt's name filters. The dialog shows each filter's text with its
// patterns only when the text does not already show them ("Wave Sound (*.wav)"); the patterns
// Qt filters by follow in parentheses, hidden (HideNameFilterDetails).
struct DlgFilters {
  QStringList Qt;     // what Qt parses
  QStringList Shown;  // what the dialog shows
};

DlgFilters DlgNameFilters(const String& filter) {
  DlgFilters out;
  const QStringList parts = vclq::QStr(filter).split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString text = parts[i].trimmed();
    const QStringList pats = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool shown = !pats.isEmpty();
    for (const QString& p : pats) shown = shown && text.contains(p.trimmed());
    const QString qtPats = pats.join(QLatin1Char(' ')).simplified();
    const QString label = shown ? text : text + QLatin1String(" (") + qtPats + QLatin1Char(')');
    out.Shown << label.simplified();
    out.Qt << label + QLatin1String(" (") + qtPats + QLatin1Char(')');
  }
  return out;
}

// Why the system refused a thread. EAGAIN stands both for no room for the thread's stack and for
// a limit on processes or threads: a stack's worth of address space asked for tells which.
String ThreadRefusalReason(const std::error_code& Code) {
  if (Code.value() != EAGAIN) return Code.message();
  pthread_attr_t attr;
  std::size_t stack = std::size_t{8} << 20;
  if (::pthread_attr_init(&attr) == 0) {
    ::pthread_attr_getstacksize(&attr, &stack);
    ::pthread_attr_destroy(&attr);
  }
  void* room = ::mmap(nullptr, stack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return "Out of memory";
  ::munmap(room, stack);
  return Code.message();
}

// Qt's file dialog reads folders on a thread of its own and draws large areas on helper
// threads, and waits for ever for a thread that could not start; an allocation of its that
// fails may end the program. So that it never opens without them, as many threads as it may
// start are had here first, all at once, and let go again, and room for its own pages (its
// icons, its list, its window's image) is asked for and given back. What could not be had and
// why, "" when everything could.
String DlgRoomRefusal() {
  constexpr std::size_t kThreads = 10;                  // the folder reader and the drawing helpers
  constexpr std::size_t kRoom = std::size_t{64} << 20;  // several times what the dialog takes
  std::mutex lock;
  std::condition_variable released;
  bool go = false;
  std::vector<std::thread> held;
  String why;
  try {
    held.reserve(kThreads);
    while (held.size() < kThreads)
      held.emplace_back([&] {
        std::unique_lock<std::mutex> l(lock);
        released.wait(l, [&] { return go; });
      });
  } catch (const std::system_error& e) {
    why = "No thread could be started: " + ThreadRefusalReason(e.code());
  } catch (const std::bad_alloc&) {
    why = "No thread could be started: Out of memory";
  }
  {
    std::lock_guard<std::mutex> l(lock);
    go = true;
  }
  released.notify_all();
  for (std::thread& t : held) t.join();
  if (!why.empty()) return why;
  // Only the address space is asked for: no page is touched.
  void* room = ::mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return "Out of memory";
  ::munmap(room, kRoom);
  return "";
}

// A box's lines broken as the class library's box breaks them: at spaces only. Qt's own
// wrapping also breaks after a hyphen or a slash, which cuts a path or a file name in two. A
// line wider than Width is broken at its spaces into lines of at most Width, a word wider than
// that standing whole on a line of its own; other lines stay as written. Widest gets the width
// of the widest line.
QString DlgBreakAtSpaces(const QString& Text, const QFontMetrics& Metrics, int Width, int& Widest) {
  Widest = 0;
  QStringList out;
  const auto take = [&](const QString& Line) {
    Widest = std::max(Widest, Metrics.horizontalAdvance(Line));
    out << Line;
  };
  for (const QString& line : Text.split(QLatin1Char('\n'))) {
    if (Metrics.horizontalAdvance(line) <= Width) {
      take(line);
      continue;
    }
    QString current;
    bool started = false;
    for (const QString& word : line.split(QLatin1Char(' '))) {
      const QString joined = started ? current + QLatin1Char(' ') + word : word;
      if (!started || Metrics.horizontalAdvance(joined) <= Width || word.isEmpty()) {
        current = joined;
        started = true;
      } else {
        take(current);
        current = word;
      }
    }
    take(current);
  }
  return out.join(QLatin1Char('\n'));
}

// Puts Text into the box's label broken at spaces to the width Qt's box would take (wider when
// a word alone is, within the screen), and holds the label at least as wide as its widest line:
// Qt then breaks none of the lines again.
void DlgSetBoxText(QMessageBox& Box, const QString& Text) {
  auto* label = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (label == nullptr) {
    Box.setText(Text);
    return;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
  const int icon = Box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &Box);
  // Qt's box keeps to half the screen, at most 500 px, beside its icon and margins; no
  // line may take it past the screen.
  const int room = std::max(std::min(screenWidth / 2, 500) - icon - 60, 120);
  const int most = std::max(screenWidth - icon - 100, room);
  const QFontMetrics metrics(label->font());
  int widest = 0;
  Box.setText(DlgBreakAtSpaces(Text, metrics, room, widest));
  // A little more than the lines measure: the label's own layout may round up.
  label->setMinimumWidth(std::min(widest + metrics.averageCharWidth(), most));
}

class QtDialogService : public TDialogService {
 public:
  // Shows a file dialog through Show unless the threads it needs cannot be had. A dialog that
  // cannot be had (no thread, no memory, a failure inside it that ended it) says so, with the
  // folder or file it was to show, and counts as cancelled.
  bool ShowUnlessRefused(const String& Title, const String& Where, const std::function<bool()>& Show) {
    String why = DlgRoomRefusal();
    if (why.empty()) {
      try {
        return Show();
      } catch (const std::bad_alloc&) {
        why = "Out of memory";
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
    TMessageRequest m;
    m.Kind = TMessageRequest::kMessageDlg;
    m.Text = "Unable to show the " + Title + " dialog\n\r" + Where + "\n\r" + why;
    m.Caption = "Error";
    m.Type = mtError;
    m.Buttons = TMsgDlgButtons{mbOK};
    try {
      Message(m);
    } catch (const std::exception&) {
      // not even the box: the dialog still counts as cancelled
    }
    return false;
  }

  int Message(const TMessageRequest& r) override {
    QMessageBox box;
    box.setWindowTitle(vclq::QStr(r.Caption));
    box.setTextFormat(Qt::PlainText);
    DlgSetBoxText(box, vclq::DisplayText(r.Text));
    switch (r.Type) {
      case mtWarning: box.setIcon(QMessageBox::Warning); break;
      case mtError: box.setIcon(QMessageBox::Critical); break;
      case mtInformation: box.setIcon(QMessageBox::Information); break;
      case mtConfirmation: box.setIcon(QMessageBox::Question); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto& m : kDlgButtons) {
      if (r.Buttons.Contains(m.Btn)) buttons |= m.Qt;
    }
    if (!buttons) buttons = QMessageBox::Ok;
    box.setStandardButtons(buttons);
    if (r.Kind == TMessageRequest::kMessageBox && (r.Flags & MB_DEFBUTTON2)) {
      const auto list = box.buttons();
      if (list.size() > 1) box.setDefaultButton(static_cast<QPushButton*>(list[1]));
    }
    vclloop::ScheduleServe();
    const int pressed = vclloop::ExecDialog(box);
    for (const auto& m : kDlgButtons) {
      if (pressed == m.Qt && r.Buttons.Contains(m.Btn)) return m.Result;
    }
    if (pressed == QMessageBox::Ok) return mrOk;
    return r.Buttons.Contains(mbCancel) ? mrCancel : r.Buttons.Contains(mbNo) ? mrNo : mrCancel;
  }

  bool FileDialog(TFileDialogRequest& r) override {
    const String title = r.Title.empty() ? (r.Kind == fdOpen ? "Open" : "Save As") : r.Title;
    // A file name with a folder opens in that folder; InitialDir serves a bare name.
    const String name = ExtractFileName(r.FileName);
    const String dir = ExtractFilePath(r.FileName).empty() ? r.InitialDir : ExtractFilePath(r.FileName);
    const bool named = !name.empty() && name.find_first_of("*?") == String::npos;
    // With no folder given a dialog opens where the user last chose a file, as the system's own
    // dialogs do; before any choice, in the current folder.
    const String folder = !dir.empty() ? dir : !FLastFolder.empty() ? FLastFolder : GetCurrentDir();
    const String where =
        named ? IncludeTrailingPathDelimiter(folder) + name : ExcludeTrailingPathDelimiter(folder);
    return ShowUnlessRefused(title, where, [&] { return ShowFileDialog(r, title, folder, name); });
  }

  bool Directory(TDirectoryRequest& r) override {
    const String start = !r.Directory.empty() ? r.Directory : !r.Root.empty() ? r.Root : GetCurrentDir();
    return ShowUnlessRefused(r.Caption, ExcludeTrailingPathDelimiter(start),
                             [&] { return ShowDirectoryDialog(r, start); });
  }

  void Beep(UINT) override { QApplication::beep(); }

 private:
  String FLastFolder;  // the folder of the last file chosen in a file dialog

  bool ShowFileDialog(TFileDialogRequest& r, const String& title, const String& folder, const String& name) {
    PatternFileDialog dlg;
    filedlg::UseNameOnlyIcons(dlg);
    const filedlg::LeaveRootAsLastFolder leaveRoot(dlg);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(vclq::QStr(title));
    dlg.setAcceptMode(r.Kind == fdOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (r.Kind == fdOpen) {
      dlg.setFileMode(r.Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                      : r.Options.Contains(ofFileMustExist)   ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
    } else {
      dlg.setFileMode(QFileDialog::AnyFile);
      dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.Options.Contains(ofOverwritePrompt));
    }
    const DlgFilters dlgFilters = DlgNameFilters(r.Filter);
    const QStringList& filters = dlgFilters.Qt;
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      const int idx = std::clamp(r.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
      dlg.selectNameFilter(filters[idx]);
    }
    dlg.setDirectory(vclq::QStr(folder));
    // A pattern stands in the name box as given; a name is selected in the list too.
    if (!name.empty()) dlg.selectFile(vclq::QStr(name));
    filedlg::FitFileDialogColumns(dlg);
    vclloop::ScheduleServe();
    if (vclloop::ExecDialog(dlg) != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    r.Files.clear();
    for (const QString& f : files) r.Files.push_back(vclq::FromQ(f));
    r.FileName = r.Files.front();
    FLastFolder = ExtractFileDir(r.FileName);
    // With the details hidden the dialog may report the filter as it shows it.
    qsizetype chosen = filters.indexOf(dlg.selectedNameFilter());
    if (chosen < 0) chosen = dlgFilters.Shown.indexOf(dlg.selectedNameFilter());
    r.FilterIndex = static_cast<int>(chosen) + 1;
    return true;
  }

  bool ShowDirectoryDialog(TDirectoryRequest& r, const String& start) {
    QFileDialog dlg;
    filedlg::UseNameOnlyIcons(dlg);
    const filedlg::LeaveRootAsLastFolder leaveRoot(dlg);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(vclq::QStr(r.Caption));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setDirectory(vclq::QStr(start));
    filedlg::FitFileDialogColumns(dlg);
    vclloop::ScheduleServe();
    if (vclloop::ExecDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    r.Directory = vclq::FromQ(dlg.selectedFiles().front());
    return true;
  }
};

TDialogService* gDlgService = nullptr;

String DlgCaptionOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return Application ? Application->Title() : "";
  }
}

}  // namespace

void SetDialogService(TDialogService* Service) { gDlgService = Service; }

TDialogService& DialogService() {
  static QtDialogService qtService;
  return gDlgService ? *gDlgService : qtService;
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  TMessageRequest r;
  r.Kind = TMessageRequest::kMessageDlg;
  r.Text = Msg;
  r.Caption = DlgCaptionOf(DlgType);
  r.Type = DlgType;
  r.Buttons = Buttons;
  r.HelpCtx = HelpCtx;
  return DialogService().Message(r);
}

void ShowMessage(const String& Msg) {
  TMessageRequest r;
  r.Kind = TMessageRequest::kShowMessage;
  r.Text = Msg;
  r.Caption = Application ? Application->Title() : "";
  r.Type = mtCustom;
  r.Buttons = TMsgDlgButtons{mbOK};
  DialogService().Message(r);
}

int ShowMessageBox(const String& Text, const String& Caption, int Flags) {
  TMessageRequest r;
  r.Kind = TMessageRequest::kMessageBox;
  r.Text = Text;
  r.Caption = Caption;
  r.Flags = Flags;
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: r.Buttons = TMsgDlgButtons{mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: r.Buttons = TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: r.Buttons = TMsgDlgButtons{mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: r.Buttons = TMsgDlgButtons{mbYes, mbNo}; break;
    case MB_RETRYCANCEL: r.Buttons = TMsgDlgButtons{mbRetry, mbCancel}; break;
    default: r.Buttons = TMsgDlgButtons{mbOK}; break;
  }
  switch (Flags & 0xF0) {
    case MB_ICONHAND: r.Type = mtError; break;
    case MB_ICONQUESTION: r.Type = mtConfirmation; break;
    case MB_ICONEXCLAMATION: r.Type = mtWarning; break;
    case MB_ICONASTERISK: r.Type = mtInformation; break;
    default: r.Type = mtCustom; break;
  }
  return DialogService().Message(r);
}

void MessageBeep(UINT Type) { DialogService().Beep(Type); }
void Beep() { DialogService().Beep(0xFFFFFFFF); }

// ---------------------------------------------------------------- TOpenDialog

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), FFiles(new TStringList) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() {
  TFileDialogRequest r;
  r.Kind = FKind;
  r.Title = FTitle;
  r.InitialDir = FInitialDir;
  r.FileName = FFileName;
  r.Filter = FFilter;
  r.DefaultExt = FDefaultExt;
  r.FilterIndex = FFilterIndex;
  r.Options = FOptions;
  if (!DialogService().FileDialog(r)) return false;
  String ext = FDefaultExt;
  while (!ext.empty() && (ext[0] == '*' || ext[0] == '.')) ext.erase(0, 1);
  auto withExt = [&](const String& f) {
    return (!ext.empty() && ExtractFileExt(f).empty()) ? f + "." + ext : f;
  };
  FFiles->Clear();
  for (const String& f : r.Files) FFiles->Add(withExt(f));
  FFileName = withExt(r.FileName);
  if (FFiles->Count() == 0) FFiles->Add(FFileName);
  FFilterIndex = r.FilterIndex;
  return true;
}

// ---------------------------------------------------------------- folder picker

bool SelectDirectory(const String& Caption, const String& Root, String& Directory) {
  TDirectoryRequest r;
  r.Caption = Caption;
  r.Root = Root;
  r.Directory = Directory;
  if (!DialogService().Directory(r)) return false;
  Directory = r.Directory;
  return true;
}

bool SelectDirectory(String& Directory, TSelectDirOpts Options, int) {
  TDirectoryRequest r;
  r.Caption = "Select Directory";
  r.Directory = Directory;
  r.Options = Options;
  if (!DialogService().Directory(r)) return false;
  String chosen = r.Directory;
  if (!DirectoryExists(chosen)) {
    if (!Options.Contains(sdAllowCreate)) return false;
    if (Options.Contains(sdPerformCreate)) {
      if (Options.Contains(sdPrompt) &&
          MessageDlg("The directory " + chosen + " does not exist. Create it?", mtConfirmation,
                     TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes) {
        return false;
      }
      if (!ForceDirectories(chosen)) return false;
    }
  }
  Directory = chosen;
  return true;
}
