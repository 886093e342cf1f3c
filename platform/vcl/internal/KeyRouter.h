// The application-wide key and focus routing of the class library (see Forms.h).
#pragma once
class QKeyEvent;
class QWidget;

namespace vclkeys {
// Installs the key filter and the focus tracker on the QApplication (once).
void Install();
// Routes one key event of a widget as the class library would; true when consumed.
bool Route(QWidget* Target, QKeyEvent* Event);
}  // namespace vclkeys
