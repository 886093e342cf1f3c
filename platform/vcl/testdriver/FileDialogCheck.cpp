/*
 * Drives a real Qt file dialog from a test. KvAnswerNextModal hands the callback the dialog once
 * Qt's modal loop shows it. From there the other helpers find the dialog's list view and name box
 * by their object names, wait for the list to fill, report columns whose text is cut, type a path
 * and save a picture of a widget. Waiting and typing go through KvPump, so the dialog's own work
 * runs between steps.
 */
#include "FileDialogCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>

#include "TestDriver.h"
#include "TestEnv.h"

void KvAnswerNextModal(std::function<void(QWidget*)> Answer) {
  // A zero-delay timer fires from whichever event loop is running, so the answer runs inside the
  // modal loop once that loop starts. Until a modal widget exists, the callback queues itself
  // again on each turn, with no limit.
  QTimer::singleShot(0, [Answer] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) {
      KvAnswerNextModal(Answer);  // not shown yet
      return;
    }
    Answer(w);
  });
}

namespace {

QTreeView* FileDialogList(QFileDialog* Dlg) {
  return Dlg != nullptr ? Dlg->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
}

}  // namespace

int KvWaitFileDialogRows(QFileDialog* Dlg, int Rows) {
  QTreeView* view = FileDialogList(Dlg);
  // Gives -1 for a null dialog or one with no child named treeView.
  if (view == nullptr) return -1;
  QElapsedTimer t;
  t.start();
  auto shown = [view] { return view->model()->rowCount(view->rootIndex()); };
  while (shown() < Rows && t.elapsed() < 10000) KvPump();
  KvPump();
  return shown();
}

std::vector<std::string> KvFileDialogCutColumns(QFileDialog* Dlg) {
  QTreeView* view = FileDialogList(Dlg);
  if (view == nullptr) return {"no file list"};
  std::vector<std::string> cut;
  QHeaderView* h = view->header();
  const QAbstractItemView* asView = view;  // the width the shown texts need
  for (int c = 0; c < h->count(); ++c) {
    if (h->isSectionHidden(c)) continue;
    const int need = std::max(h->sectionSizeHint(c), asView->sizeHintForColumn(c));
    // A column counts as cut when it is narrower than its header or its widest shown cell, or when
    // its right end passes the viewport's right edge.
    if (h->sectionSize(c) < need || h->sectionViewportPosition(c) + h->sectionSize(c) > view->viewport()->width())
      cut.push_back(view->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  }
  // A nonzero scroll range means some column lies out of view to the side.
  if (view->horizontalScrollBar()->maximum() > 0) cut.push_back("sideways scroll");
  return cut;
}

void KvTypeIntoFileDialog(QFileDialog* Dlg, const std::string& Text) {
  auto* box = Dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (box == nullptr) return;
  box->setFocus();
  box->setText(QString::fromStdString(Text));
  // Enter goes from the box to the dialog's default button, as a key the box leaves.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box, &press);
  QApplication::sendEvent(box, &release);
  KvPump();
}

bool KvSaveWidgetShot(QWidget* Widget, const std::string& Name) {
  const char* bin = std::getenv("KV_BINARY_DIR");
  // KV_BINARY_DIR, when set, takes the place of KvTestDir as the folder that holds shots.
  const std::string dir = std::string(bin != nullptr ? bin : KvTestDir().c_str()) + "/shots";
  std::filesystem::create_directories(dir);
  return KvSaveWidgetPng(Widget, dir + "/" + Name + ".png");
}
