// A real Qt file dialog as the user sees it, in tests of the real dialog path (the programs'
// dialogs with the test driver's service taken away, and the encoder library's own).
#pragma once
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

// Runs Answer on the modal widget Qt shows next, from the modal loop that shows it.
void KvAnswerNextModal(std::function<void(QWidget*)> Answer);

// Serves events until the list shows Rows entries of the dialog's folder (the folder is read on
// a thread of the dialog's own) and then until the dialog settles; the rows it shows.
int KvWaitFileDialogRows(QFileDialog* Dlg, int Rows);

// What the user cannot read in the dialog's file list: the title of every column narrower than
// its header or the shown texts, or standing beyond the list's right edge, and "sideways
// scroll" when the list scrolls sideways. Empty when everything shows whole.
std::vector<std::string> KvFileDialogCutColumns(QFileDialog* Dlg);

// Types Text into the dialog's file name box and presses Enter, as the user types a path.
void KvTypeIntoFileDialog(QFileDialog* Dlg, const std::string& Text);

// Grabs a widget into <build folder>/shots/<Name>.png, written aside and renamed into place;
// false when it could not be written.
bool KvSaveWidgetShot(QWidget* Widget, const std::string& Name);
