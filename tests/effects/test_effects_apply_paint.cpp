// A long Apply shows its status while the worker runs: the progress and clip texts read back
// from the controls, painted into the window's backing store and, on an X display, onto the
// screen, with the window at its Apply size.
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "EffectLaunch.h"
#include "EffectsFixture.h"
#include "KernelRun.h"
#include "Thread.h"
#include "U_Echo_Real.h"
#include "XWindowLook.h"
#include "internal/QtBridge.h"

namespace {

// The echo dialog whose Apply runs Watch on a thread of its own beside the worker.
class TWatchedEcho : public TEcho_Real {
 public:
  using TEcho_Real::TEcho_Real;
  std::function<void(const std::atomic<bool>& Ended)> Watch;

 protected:
  bool RunWorker(Int64 Frames, bool Preview, TMemoryStream* Out) override {
    if (Preview || !Watch) return TEcho_Real::RunWorker(Frames, Preview, Out);
    std::atomic<bool> ended{false};
    std::thread watcher([&] { Watch(ended); });
    const bool done = TEcho_Real::RunWorker(Frames, Preview, Out);
    ended = true;
    watcher.join();
    return done;
  }
};

// What one look at the dialog during the run found.
struct TApplyLook {
  bool Seen = false;  // taken while the worker ran, after its first progress report
  String Caption, LabelText;
  int ClientWidth = 0, ClientHeight = 0;
  bool Exposed = false;  // the window is mapped and exposed: what is painted reaches the screen
  // Offscreen: the window's image as the screen shows it, and the colours in the rectangles
  // of the progress text and the first clip count there.
  QSize Shown;
  int TextColours[2] = {};
  KvXLook Screen[2];  // on an X display: the window and the two texts as the screen shows them
  // On an X display: the title bar's functions in the window's hints before Apply and during
  // the run, and what a running window manager then allows.
  int FunctionsBefore = -2, Functions = -2, Allowed = -2;
};

int ApColours(const QImage& Img, const QRect& R) {
  std::set<QRgb> seen;
  for (int y = R.top(); y <= R.bottom() && y < Img.height(); ++y)
    for (int x = R.left(); x <= R.right() && x < Img.width(); ++x) seen.insert(Img.pixel(x, y));
  return static_cast<int>(seen.size());
}

}  // namespace

TEST_F(EffectsTest, LongApplyPaintsItsStatusWhileTheWorkerRuns) {
  CreateForm();
  kvtest::WavSpec s = kvtest::WavSpec::Pcm(2, 16);
  s.SetSamples(BusyInput(1500000, 2, 16, 3));
  Open("long.wav", s);
  EffectReleaseAudio(*Form);
  auto d = std::make_unique<TWatchedEcho>(Form);
  EffectFillInputs(*Form, *d);
  const bool xcb = QGuiApplication::platformName() == "xcb";
  TApplyLook look;
  std::atomic<unsigned long> xid{0};
  const int noButtons = 0;
  d->Watch = [&](const std::atomic<bool>& Ended) {
    void* dpy = xcb ? KvXOpen() : nullptr;
    // The hints change on the mapped window while the worker runs; a manager answers them
    // when it has read them.
    auto hintsSeen = [&] {
      if (!dpy) return true;
      look.Functions = KvXWmFunctions(dpy, xid);
      look.Allowed = KvXAllowedActions(dpy, xid);
      return look.Functions == noButtons && (KvXWindowManager(dpy).empty() || look.Allowed == noButtons);
    };
    while (!Ended && !(look.Seen && hintsSeen())) {
      SynchronizeCall([&] {
        if (Ended || look.Seen) return;
        look.Caption = d->PrgSTxt->Caption();
        if (look.Caption.rfind("Processing Sample: ", 0) != 0 || look.Caption == "Processing Sample: 0") return;
        look.Seen = true;
        QWidget* label = vclq::WidgetOf(d->PrgSTxt);
        if (auto* l = qobject_cast<QLabel*>(label)) look.LabelText = l->text().toStdString();
        QWidget* win = vclq::WidgetOf(d.get());
        look.ClientWidth = win->width();
        look.ClientHeight = win->height();
        look.Exposed = win->windowHandle()->isExposed() && win->testAttribute(Qt::WA_Mapped);
        const QImage shown = dpy ? QImage() : win->screen()->grabWindow(win->winId()).toImage();
        look.Shown = shown.size();
        // The progress text, then the first clip count.
        for (int k = 0; k < 2; ++k) {
          QWidget* t = k == 0 ? label : vclq::WidgetOf(d->ChClipsSTxt[0]);
          const QRect r(t->mapTo(win, QPoint(0, 0)), t->size());
          if (dpy)
            look.Screen[k] = KvXLookAt(dpy, win->winId(), r.x(), r.y(), r.width(), r.height());
          else  // the offscreen screen shows the window's backing store
            look.TextColours[k] = ApColours(shown, r);
        }
        if (!dpy) KvSaveShot(d.get(), "effects_apply_running");
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    KvXClose(dpy);
  };
  Driver->expectModal<TWatchedEcho>([&](ModalHandle& h) {
    // As the user sees it: shown and painted before Apply is clicked.
    QWindow* win = vclq::WidgetOf(h.form<TWatchedEcho>())->windowHandle();
    for (int i = 0; i < 500 && !(win && win->isExposed()); ++i) {
      h.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(win && win->isExposed());
    h.pump();
    if (xcb) {
      xid = vclq::WidgetOf(h.form<TWatchedEcho>())->winId();
      void* dpy = KvXOpen();
      look.FunctionsBefore = KvXWmFunctions(dpy, xid);
      KvXClose(dpy);
    }
    h.click(h.form<TWatchedEcho>()->ApplyBtn);
  });
  EXPECT_EQ(d->ShowModal(), mrOk);
  d.reset();
  LoadDirectSound();
  Form->OpenAudioOut();
  ASSERT_TRUE(look.Seen) << "the worker ended before its first progress report was seen";
  EXPECT_EQ(look.LabelText, look.Caption);
  EXPECT_EQ(look.ClientHeight, 172 - 29);
  EXPECT_TRUE(look.Exposed);
  if (xcb) {
    // Close only before (a dialog's frame); nothing during the run, for a manager too.
    EXPECT_EQ(look.FunctionsBefore, kXFuncClose);
    EXPECT_EQ(look.Functions, noButtons);
    if (look.Allowed != -1) {
      EXPECT_EQ(look.Allowed, noButtons);
    }
  }
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "progress text" : "clip count");
    if (!xcb) {
      EXPECT_EQ(look.Shown, QSize(look.ClientWidth, look.ClientHeight));
      EXPECT_GT(look.TextColours[k], 1) << "not painted";
    } else {
      ASSERT_TRUE(look.Screen[k].Ok);
      EXPECT_EQ(look.Screen[k].Width, look.ClientWidth);
      EXPECT_EQ(look.Screen[k].Height, look.ClientHeight);
      EXPECT_GT(look.Screen[k].Colours, 1) << "not on the screen (pixel " << std::hex << look.Screen[k].Pixel << ")";
    }
  }
}
