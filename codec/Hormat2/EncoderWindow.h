// The encoder's own window (Qt, inside the library): the settings (bit rate, constant or variable,
// quality, channel mode), a progress bar and Cancel. It runs the encoding on a worker thread and
// keeps its modal loop going meanwhile.
#pragma once

#include <QDialog>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "EncodeJob.h"
#include "TestAnswers.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace hormat2 {

// The settings and names of the last run in this process.
struct EncoderMemory {
  EncodeSettings Settings;
  std::string LastSource, LastDest;
};
EncoderMemory& Memory();

class EncoderWindow : public QDialog {
 public:
  // startAtOnce: the names came from the program; encoding starts as soon as the window shows.
  EncoderWindow(std::string src, std::string dst, bool startAtOnce, std::optional<TestAnswers> answers);
  ~EncoderWindow() override;

  // Shows the window modally; kEncDone, kEncCancelled or kEncError.
  int Run();

  // A message box over the window, or the test log when answers say so.
  static void ShowError(QWidget* parent, const std::optional<TestAnswers>& answers, const QString& text);

 protected:
  void reject() override;

 private:
  void StartEncoding();
  void Poll();
  EncodeSettings SettingsFromControls() const;
  void SetControlsEnabled(bool on);

  std::string src_, dst_;
  bool startAtOnce_;
  std::optional<TestAnswers> answers_;

  QComboBox* bitRate_ = nullptr;
  QRadioButton* cbr_ = nullptr;
  QRadioButton* vbr_ = nullptr;
  QComboBox* quality_ = nullptr;
  QComboBox* channels_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* encode_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* poll_ = nullptr;

  std::thread worker_;
  EncodeControl control_;
  std::atomic<bool> finished_{false};
  EncodeOutcome outcome_ = EncodeOutcome::Cancelled;
  std::string why_;
  bool running_ = false;
  int result_ = 0;
};

}  // namespace hormat2
