// Hormat2: the MP3 encoder library's entry points. efDoEnc runs on the program's user-interface
// thread; without a QApplication (a program without Qt) it makes one for the call.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <memory>
#include <string>

#include "CodecContract.h"
#include "EncoderWindow.h"
#include "FileDialogColumns.h"
#include "FileDialogIcons.h"
#include "TestAnswers.h"

#define HORMAT2_API extern "C" __attribute__((visibility("default")))

namespace hormat2 {
namespace {

// A file dialog of the encoder's own: the same Qt dialog as the programs show, its columns
// fitted to every folder shown, its icons found by name (no file is read to pick them). Start
// is a file to propose (its folder opens), or a folder, or empty for the current folder. Empty
// when cancelled.
QString AskFile(QFileDialog::AcceptMode Mode, const QString& Title, const QString& Start, const QString& Filter) {
  QFileDialog dlg(nullptr, Title, QString(), Filter);
  filedlg::UseNameOnlyIcons(dlg);
  const filedlg::LeaveRootAsLastFolder leaveRoot(dlg);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(Mode);
  dlg.setFileMode(Mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QFileInfo start(Start);
  if (!Start.isEmpty()) {
    dlg.setDirectory(start.isDir() ? start.absoluteFilePath() : start.absolutePath());
    if (!start.isDir()) dlg.selectFile(start.fileName());
  }
  filedlg::FitFileDialogColumns(dlg);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().front();
}

// Modes 0 and 1: the user picks the wave file and the MP3 name; false when either is cancelled.
bool AskNames(bool fromLast, const std::optional<TestAnswers>& answers, std::string& src, std::string& dst) {
  if (answers) {
    if (!answers->Source || !answers->Dest) return false;
    src = *answers->Source;
    dst = *answers->Dest;
    return !src.empty() && !dst.empty();
  }
  EncoderMemory& mem = Memory();
  const QString start = fromLast ? QString::fromStdString(mem.LastSource) : QString();
  const QString s = AskFile(QFileDialog::AcceptOpen, "Choose the wave file to encode", start,
                            "Wave Sound (*.wav);;All files (*)");
  if (s.isEmpty()) return false;
  QString proposed = fromLast && !mem.LastDest.empty()
                         ? QFileInfo(QString::fromStdString(mem.LastDest)).path() + "/"
                         : QFileInfo(s).path() + "/";
  proposed += QFileInfo(s).completeBaseName() + ".mp3";
  const QString d = AskFile(QFileDialog::AcceptSave, "Save the MP3 file as", proposed, "MP3 Sound (*.mp3)");
  if (d.isEmpty()) return false;
  src = s.toStdString();
  dst = d.toStdString();
  return true;
}

std::int32_t RunEncoder(std::int32_t mode, const TCodecName* srcName, const TCodecName* dstName) {
  const std::optional<TestAnswers> answers = ReadTestAnswers();
  std::string src, dst;
  const bool namesGiven = GetCodecName(srcName, src) && GetCodecName(dstName, dst);
  if (mode == 2) {
    // The window reports a name it cannot take; none is ever cut short.
    if (!namesGiven || src.empty() || dst.empty()) {
      EncoderWindow::ShowError(nullptr, answers,
                               "The file names given to the encoder are empty or too long.");
      return kEncError;
    }
  } else if (!AskNames(mode == 1, answers, src, dst)) {
    return kEncCancelled;
  }
  Memory().LastSource = src;
  Memory().LastDest = dst;
  EncoderWindow window(src, dst, mode == 2, answers);
  return window.Run();
}

}  // namespace
}  // namespace hormat2

HORMAT2_API std::int32_t efGetEncVer(std::uint32_t* w1, std::uint32_t* w2, std::uint32_t* w3,
                                     std::uint32_t* w4) {
  std::uint32_t* w[4] = {w1, w2, w3, w4};
  for (int i = 0; i < 4; ++i)
    if (w[i] != nullptr) *w[i] = kEncIdWords[i];
  return kEncVersion;
}

HORMAT2_API std::int32_t efDoEnc(std::int32_t mode, const TCodecName* src, const TCodecName* dst) {
  std::unique_ptr<QApplication> own;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "Hormat2";
    static char* argv[] = {arg0, nullptr};
    own = std::make_unique<QApplication>(argc, argv);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return kEncError;  // a program without widgets cannot show the window
  }
  return hormat2::RunEncoder(mode, src, dst);
}
