// Esc at the end of an equalizer preview: a tap at the moment the last chunk runs is seen by
// the key watcher at once, while its key event reaches the dialog only after the preview has
// ended. That event stops nothing more and never cancels; a later press cancels. On an X
// display of the test's own, with the key watcher running, the taps are real key presses.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "EffectLaunch.h"
#include "EffectsFixture.h"
#include "KernelRun.h"
#include "U_EQ3_Real.h"
#include "WinShell.h"
#include "internal/QtBridge.h"

namespace {

// Real presses only on an X display of the test's own: elsewhere they reach other programs.
bool RealKeys() {
  return QGuiApplication::platformName() == "xcb" && std::getenv("KV_OWN_DISPLAY") && KvKeyWatcherRunning();
}

// A press and release of Esc from the X server; returns once the key watcher has seen it.
void PressRealEscape() {
  const unsigned long before = KvLastEscapePressTime();
  ASSERT_EQ(std::system("xdotool key Escape"), 0);
  for (int i = 0; i < 200 && KvLastEscapePressTime() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(KvLastEscapePressTime(), before);
}

// Serves the window system until the dialog has a modal result or half a second has passed.
void PumpKeys(TCustomForm* D) {
  for (int i = 0; i < 50 && D->ModalResult() == mrNone; ++i) {
    KvPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The 3-band dialog whose last preview chunk comes with a tap of Esc: before its worker runs
// (the worker stops on it) or just after (the chunk is whole, the preview ends with the data).
class TTappedEq3 : public TEQ3_Real {
 public:
  using TEQ3_Real::TEQ3_Real;
  bool TapBeforeWorker = false;
  unsigned long TapTime = 0;
  bool Tapped = false;

  // A key event as the window system delivers it: queued, handled when the loop runs.
  void PostEscape(unsigned long Time) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != vclq::WidgetOf(this)) target = vclq::WidgetOf(this);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      auto* e = new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
      e->setTimestamp(Time);
      QCoreApplication::postEvent(target, e);
    }
  }

 protected:
  bool RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) override {
    const Int64 ba = gWaveFormatExtensible.Format.nBlockAlign;
    const bool last = Preview && !Tapped && gInpStream->Size() - gInpStream->Position() - Frames * ba < ba;
    if (last && TapBeforeWorker) Tap();
    const bool done = TEQ3_Real::RunWorker(Frames, Preview, Out);
    if (last && !TapBeforeWorker) Tap();
    return done;
  }
  void PreviewEnded() override {
    TEQ3_Real::PreviewEnded();
    if (Tapped && !RealKeys()) PostEscape(TapTime);
  }

 private:
  // What the key watcher reports of the press, on its own thread, before the toolkit's event
  // (which the X server sends by itself, or the end of the preview posts).
  void Tap() {
    Tapped = true;
    if (RealKeys()) {
      PressRealEscape();
      return;
    }
    KvInjectKey(VK_ESCAPE, true, TapTime);
    KvInjectKey(VK_ESCAPE, false);
  }
};

}  // namespace

TEST_F(EffectsTest, EscTappedAsAPreviewEndsNeverClosesTheDialog) {
  if (std::getenv("KV_OWN_DISPLAY") && QGuiApplication::platformName() == "xcb") {
    ASSERT_TRUE(KvKeyWatcherRunning()) << "XInput2 raw key events are not available";
  }
  for (const Integer pcmKind : {0, 1}) {
    for (const bool before : {true, false}) {
      SCOPED_TRACE(std::string(pcmKind == 0 ? "wave output" : "DirectSound") +
                   (before ? ", worker stops on it" : ", after the last worker"));
      CreateForm(pcmKind);
      kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
      s.SetSamples(BusyInput(30000, 2, 16, 7));
      Open("tap.wav", s);
      EffectReleaseAudio(*Form);
      auto d = std::make_unique<TTappedEq3>(Form);
      d->TapBeforeWorker = before;
      d->TapTime = 50000;
      EffectFillInputs(*Form, *d);
      EffectNameChannels(*Form, *d);
      Driver->expectModal<TTappedEq3>([&](ModalHandle& h) {
        auto* dlg = h.form<TTappedEq3>();
        PreviewToEnd(h, dlg);
        PumpKeys(dlg);  // the tap's key event, handled after the end
        ASSERT_TRUE(dlg->Tapped);
        EXPECT_TRUE(dlg->RTPrvBtn->Visible());
        EXPECT_TRUE(dlg->CancelBtn->Visible());
        EXPECT_EQ(dlg->ModalResult(), mrNone) << "the tap closed the dialog";
        // A press after the end, nothing playing: Cancel.
        if (RealKeys()) {
          PressRealEscape();
        } else {
          dlg->PostEscape(dlg->TapTime + 400);
        }
        PumpKeys(dlg);
        EXPECT_EQ(dlg->ModalResult(), mrCancel);
      });
      EffectRunModal(*Form, std::move(d));
      Driver->verify();
      EXPECT_FALSE(Form->gfModified);
      DestroyForm();
    }
  }
}
