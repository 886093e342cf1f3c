// Icons and type texts of a Qt file dialog's entries from their names only. Qt's own provider
// reads the first bytes of a regular file whose name tells no type, on the GUI thread as the
// folder's entries arrive, and such a read blocks for ever on /proc/kmsg (taking the kernel's
// messages as it goes). Header-only and Qt-only, as FileDialogColumns.h.
#pragma once
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>
#include <new>

namespace filedlg {

class NameOnlyIcons : public QAbstractFileIconProvider {
 public:
  // A folder (stat says which) or a file; a name whose type the names' table knows shows that
  // type's themed icon. Runs on the dialog's folder reader too: nothing may escape from here.
  QIcon icon(const QFileInfo& Info) const override {
    try {
      if (Info.isDir()) return icon(Folder);
      const QIcon themed = QIcon::fromTheme(ByName(Info).iconName());
      return themed.isNull() ? icon(File) : themed;
    } catch (const std::bad_alloc&) {
      return {};  // the list draws the plain file or folder icon
    }
  }
  QIcon icon(IconType Type) const override {
    try {
      if (QApplication::style() == nullptr) return {};
      return QApplication::style()->standardIcon(Type == Folder || Type == Drive ? QStyle::SP_DirIcon
                                                 : Type == Computer              ? QStyle::SP_ComputerIcon
                                                                                 : QStyle::SP_FileIcon);
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  QString type(const QFileInfo& Info) const override {
    try {
      if (Info.isDir()) return QStringLiteral("Folder");
      if (!Info.isFile() && Info.exists()) return QStringLiteral("Special file");  // FIFO, device, socket
      const QMimeType m = ByName(Info);
      return m.comment().isEmpty() ? m.name() : m.comment();
    } catch (const std::bad_alloc&) {
      return {};
    }
  }

 private:
  QMimeType ByName(const QFileInfo& Info) const {
    return QMimeDatabase().mimeTypeForFile(Info.fileName(), QMimeDatabase::MatchExtension);
  }
};

// Gives the dialog (its list, its folder box and its sidebar all take the model's icons) the
// name-only icons; called as soon as it is made. One provider serves every dialog and
// outlives them all, their folder readers included.
inline void UseNameOnlyIcons(QFileDialog& Dlg) {
  static NameOnlyIcons* const icons = new NameOnlyIcons;
  Dlg.setIconProvider(icons);
}

// Qt makes each new dialog in the folder the last one showed, and starts reading it with its
// own provider before UseNameOnlyIcons can be called: a dialog that showed /proc would leave
// the next one stuck there. So each dialog, once answered, leaves the root folder as the last.
class LeaveRootAsLastFolder {
 public:
  explicit LeaveRootAsLastFolder(QFileDialog& Dlg) : FDlg(Dlg) {}
  ~LeaveRootAsLastFolder() {
    try {
      FDlg.setDirectory(QDir::rootPath());
    } catch (const std::bad_alloc&) {
      // the next dialog starts where this one was
    }
  }
  LeaveRootAsLastFolder(const LeaveRootAsLastFolder&) = delete;
  LeaveRootAsLastFolder& operator=(const LeaveRootAsLastFolder&) = delete;

 private:
  QFileDialog& FDlg;
};

}  // namespace filedlg
