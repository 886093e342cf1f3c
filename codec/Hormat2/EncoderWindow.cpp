/*
 * Builds the encoder's modal window, fills its controls from the process-wide memory of the last
 * run with any test answers laid over it, and runs EncodeWavToMp3 on a worker thread while the
 * dialog's event loop keeps going. Run arms a zero-delay start when encoding should begin unasked,
 * then enters exec. StartEncoding saves the chosen settings, disables the controls and starts the
 * thread and a 50 ms poll timer. Poll copies the shared control's permille into the progress bar;
 * once the finished flag is set, it joins the worker and turns its outcome into the value Run
 * returns. While a run is active, reject only raises the cancel flag, so the window closes through
 * Poll.
 */
#include "EncoderWindow.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "CodecContract.h"

namespace hormat2 {

namespace {
constexpr int kBitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const char* const kWindowTitle = "MP3 Encoder";

// Keeps the text after the last '/', so "/music/a.wav" shows as "a.wav"; a path with no slash is
// shown whole.
QString FileNameOnly(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}
}  // namespace

// A function-local static gives one EncoderMemory per process, built on first use, so settings and
// names outlive each window.
EncoderMemory& Memory() {
  static EncoderMemory m;
  return m;
}

EncoderWindow::EncoderWindow(std::string src, std::string dst, bool startAtOnce,
                             std::optional<TestAnswers> answers)
    : src_(std::move(src)), dst_(std::move(dst)), startAtOnce_(startAtOnce), answers_(std::move(answers)) {
  setWindowTitle(kWindowTitle);
  setObjectName("Hormat2EncoderWindow");
  auto* form = new QFormLayout;
  form->addRow("Source:", new QLabel(FileNameOnly(src_)));
  form->addRow("MP3 file:", new QLabel(FileNameOnly(dst_)));

  bitRate_ = new QComboBox;
  for (int r : kBitRates) bitRate_->addItem(QString::number(r) + " kbit/s", r);
  form->addRow("Bit rate:", bitRate_);

  cbr_ = new QRadioButton("Constant");
  vbr_ = new QRadioButton("Variable");
  auto* rateKind = new QHBoxLayout;
  rateKind->addWidget(cbr_);
  rateKind->addWidget(vbr_);
  form->addRow("Bit rate kind:", rateKind);

  quality_ = new QComboBox;
  for (int q = 0; q <= 9; ++q)
    quality_->addItem(q == 0 ? "0 (best, slowest)" : q == 9 ? "9 (fastest)" : QString::number(q), q);
  form->addRow("Quality:", quality_);

  channels_ = new QComboBox;
  channels_->addItem("Joint stereo");
  channels_->addItem("Stereo");
  channels_->addItem("Mono");
  form->addRow("Channel mode:", channels_);

  progress_ = new QProgressBar;
  // The range 0..1000 matches the permille the worker publishes in control_.Permille.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  status_ = new QLabel(startAtOnce_ ? "Encoding..." : "Ready");

  encode_ = new QPushButton("Encode");
  cancel_ = new QPushButton("Cancel");
  encode_->setObjectName("encode");
  cancel_->setObjectName("cancel");
  encode_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  // When encoding starts unasked, Encode is hidden and is not the default. With autoDefault off on
  // both buttons, neither becomes the default just by taking focus.
  encode_->setDefault(!startAtOnce_);
  encode_->setVisible(!startAtOnce_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(encode_);
  buttons->addWidget(cancel_);

  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(progress_);
  top->addWidget(status_);
  top->addLayout(buttons);

  // Last run's settings, then whatever the test answers set.
  EncodeSettings s = Memory().Settings;
  // Each answer that is present replaces only its own setting; the Channels index follows the list
  // order, 0 joint, 1 stereo, 2 mono.
  if (answers_) {
    if (answers_->Vbr) s.Vbr = *answers_->Vbr;
    if (answers_->BitRate) s.BitRate = *answers_->BitRate;
    if (answers_->Quality) s.Quality = *answers_->Quality;
    if (answers_->Channels) s.Channels = static_cast<ChannelChoice>(*answers_->Channels);
  }
  const int rateIndex = bitRate_->findData(s.BitRate);
  // A remembered rate that is not in the list falls back to 128 kbit/s; for example, 100 is not
  // found, so the index of 128 is used.
  bitRate_->setCurrentIndex(rateIndex >= 0 ? rateIndex : bitRate_->findData(128));
  (s.Vbr ? vbr_ : cbr_)->setChecked(true);
  // Items were added for 0 to 9 in order, so the index equals the quality; any value outside that
  // range selects 3.
  quality_->setCurrentIndex(s.Quality >= 0 && s.Quality <= 9 ? s.Quality : 3);
  channels_->setCurrentIndex(static_cast<int>(s.Channels));
  bitRate_->setEnabled(!s.Vbr);
  // The bit rate only matters for constant rate, and it stays disabled while a run is active.
  connect(vbr_, &QRadioButton::toggled, this, [this](bool on) { bitRate_->setEnabled(!on && !running_); });

  poll_ = new QTimer(this);
  poll_->setInterval(50);
  connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
  connect(encode_, &QPushButton::clicked, this, [this] { StartEncoding(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

EncoderWindow::~EncoderWindow() {
  // Asks the worker to stop, then waits for it, because the thread uses this window's members.
  control_.Cancel = true;
  if (worker_.joinable()) worker_.join();
}

EncodeSettings EncoderWindow::SettingsFromControls() const {
  EncodeSettings s;
  s.Vbr = vbr_->isChecked();
  s.BitRate = bitRate_->currentData().toInt();
  s.Quality = quality_->currentData().toInt();
  s.Channels = static_cast<ChannelChoice>(channels_->currentIndex());
  return s;
}

void EncoderWindow::SetControlsEnabled(bool on) {
  // Even when the controls are enabled again, the bit rate stays off under variable rate.
  bitRate_->setEnabled(on && !vbr_->isChecked());
  cbr_->setEnabled(on);
  vbr_->setEnabled(on);
  quality_->setEnabled(on);
  channels_->setEnabled(on);
  encode_->setEnabled(on);
}

int EncoderWindow::Run() {
  // Starts as cancelled, so closing the window before any run reports kEncCancelled.
  result_ = kEncCancelled;
  if (startAtOnce_) {
    // singleShot(0) defers the start until exec's loop is running, so the window is already
    // showing.
    QTimer::singleShot(0, this, [this] { StartEncoding(); });
  } else if (answers_) {
    // With test answers in modes 0 and 1, "cancel" closes at once; any other action starts
    // encoding.
    QTimer::singleShot(0, this, [this] { answers_->Action == "cancel" ? reject() : StartEncoding(); });
  }
  exec();
  return result_;
}

void EncoderWindow::StartEncoding() {
  if (running_) return;
  const EncodeSettings settings = SettingsFromControls();
  // Saved before the run, so a run that is cancelled or fails is still remembered for next time.
  Memory().Settings = settings;
  running_ = true;
  SetControlsEnabled(false);
  status_->setText("Encoding...");
  finished_ = false;
  // The worker writes outcome_ and why_ before it sets the atomic finished_, so Poll reads them
  // only after it sees true.
  control_.Cancel = false;
  worker_ = std::thread([this, settings] {
    outcome_ = EncodeWavToMp3(src_, dst_, settings, control_, why_);
    finished_ = true;
  });
  // The "cancel-during" test raises the flag right after the thread has started.
  if (answers_ && answers_->Action == "cancel-during") control_.Cancel = true;
  poll_->start();
}

void EncoderWindow::Poll() {
  progress_->setValue(control_.Permille.load());
  if (!finished_) return;
  poll_->stop();
  // finished_ is the worker's last store, so this join returns almost at once.
  worker_.join();
  running_ = false;
  switch (outcome_) {
    case EncodeOutcome::Done:
      result_ = kEncDone;
      accept();
      return;
    case EncodeOutcome::Cancelled:
      result_ = kEncCancelled;
      // result_ is already set, so the base reject closes the window directly.
      QDialog::reject();
      return;
    case EncodeOutcome::Failed:
      status_->setText("Encoding failed");
      ShowError(this, answers_, QString::fromStdString(why_));
      result_ = kEncError;
      QDialog::reject();
      return;
  }
}

void EncoderWindow::reject() {
  // Cancel, Esc and the window's close all end here; a running encoding stops first.
  if (running_) {
    control_.Cancel = true;
    status_->setText("Cancelling...");
    return;
  }
  result_ = kEncCancelled;
  QDialog::reject();
}

void EncoderWindow::ShowError(QWidget* parent, const std::optional<TestAnswers>& answers,
                              const QString& text) {
  // Without test answers, a message box is shown; with answers but no log, the text goes to
  // stderr; otherwise one line is appended to the log, and the text is dropped if the file won't
  // open.
  if (!answers) {
    QMessageBox::critical(parent, kWindowTitle, text);
    return;
  }
  if (answers->Log.empty()) {
    std::fprintf(stderr, "Hormat2: %s\n", text.toUtf8().constData());
    return;
  }
  QFile log(QString::fromStdString(answers->Log));
  if (log.open(QIODevice::Append | QIODevice::Text)) log.write(text.toUtf8() + "\n");
}

}  // namespace hormat2
