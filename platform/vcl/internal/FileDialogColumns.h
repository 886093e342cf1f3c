// The file list of a Qt file dialog with every column fitted to its texts. Header-only and
// Qt-only, so the encoder library's window, which may not link the class library, fits its
// file dialogs with this same code.
#pragma once
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace filedlg {

// Every column of the list takes the width its header and the shown folder's texts need; when
// they are wider than the list the dialog grows (within the screen) until they all show whole,
// and the last column keeps what is left over. The dialog never shrinks.
inline void FitColumnsNow(QFileDialog& Dlg, QTreeView& View) {
  QHeaderView* h = View.header();
  const QAbstractItemView& asView = View;  // sizeHintForColumn is public there
  const int gap = View.fontMetrics().averageCharWidth();  // between one column's text and the next
  int need = 0;
  for (int c = 0; c < h->count(); ++c) {
    if (h->isSectionHidden(c)) continue;
    const int w = std::max({h->sectionSizeHint(c), asView.sizeHintForColumn(c) + gap,
                            c == 0 ? h->sectionSize(0) : 0});
    h->resizeSection(c, w);
    need += w;
  }
  const int shortBy = need - View.viewport()->width();
  if (shortBy <= 0) return;
  const int room = Dlg.screen() ? Dlg.screen()->availableGeometry().width() : Dlg.width() + shortBy;
  Dlg.resize(std::min(Dlg.width() + shortBy, room), Dlg.height());
}

// Fits the columns each time a folder is shown: when the dialog opens, when it enters another
// folder (by a click, the path box or a typed path; a folder read before shows at once) and
// when the folder's entries arrive. The causes are gathered into one fit after they settle.
inline void FitFileDialogColumns(QFileDialog& Dlg) {
  auto* view = Dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = Dlg.findChild<QFileSystemModel*>();
  if (view == nullptr || model == nullptr) return;
  auto* pending = new QTimer(&Dlg);
  pending->setSingleShot(true);
  pending->setInterval(0);
  QObject::connect(pending, &QTimer::timeout, &Dlg, [&Dlg, view] { FitColumnsNow(Dlg, *view); });
  auto refit = [pending] { pending->start(); };
  QObject::connect(model, &QFileSystemModel::directoryLoaded, pending, refit);
  QObject::connect(model, &QFileSystemModel::rootPathChanged, pending, refit);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, pending, refit);
  QObject::connect(model, &QAbstractItemModel::dataChanged, pending, refit);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, pending, refit);
  QObject::connect(&Dlg, &QFileDialog::directoryEntered, pending, refit);
  refit();
}

}  // namespace filedlg
