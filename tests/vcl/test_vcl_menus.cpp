// Menus (shortcuts, disabled items, radio groups), shortcut texts, timers, the window
// metrics registry key and message texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "TestDriver.h"
#include "internal/QtBridge.h"

namespace {

class MenuForm : public TForm {
 public:
  explicit MenuForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Menus");
    SetBounds(50, 50, 300, 200);
    MainMenu1 = new TMainMenu(this);
    File1 = Item("&File", 0);
    Edit1 = Item("&Edit", 0);
    New1 = Item("&New", TextToShortCut("Ctrl+N"));
    Copy1 = Item("&Copy", TextToShortCut("Ctrl+C"));
    Exit1 = Item("E&xit", TextToShortCut("F4"));
    MainMenu1->Items()->Add({File1, Edit1});
    File1->Add({New1, Exit1});
    Edit1->Add(Copy1);
    PosEdit1 = new TEdit(this);
    PosEdit1->SetParent(this);
    PosEdit1->SetBounds(8, 8, 100, 21);
    DoCreate();
  }
  TMenuItem* Item(const String& caption, TShortCut sc) {
    auto* i = new TMenuItem(this);
    i->SetCaption(caption);
    i->SetShortCut(sc);
    return i;
  }
  TMainMenu* MainMenu1;
  TMenuItem *File1, *Edit1, *New1, *Copy1, *Exit1;
  TEdit* PosEdit1;
};

// Ctrl+N and F4 reach their items while the edit has the focus, and neither shows up as "key ..."
// in the log: a key taken as a shortcut is not also passed to the focused control's OnKeyDown.
TEST(VclMenus, ShortcutsClickEnabledItemsOnly) {
  MenuForm form(nullptr);
  form.Show();
  KvPump();
  EXPECT_EQ(form.Menu(), form.MainMenu1);
  std::vector<std::string> log;
  form.New1->OnClick = [&](TObject*) { log.push_back("new"); };
  form.Copy1->OnClick = [&](TObject*) { log.push_back("copy"); };
  form.Exit1->OnClick = [&](TObject*) { log.push_back("exit"); };
  form.PosEdit1->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { log.push_back("key " + std::to_string(Key)); };
  form.PosEdit1->SetFocus();

  KvPressKey(&form, 'N', TShiftState{ssCtrl});
  KvPressKey(&form, VK_F4);
  EXPECT_EQ(log, (std::vector<std::string>{"new", "exit"}));

  // A disabled item ignores its shortcut, and the key goes on to the focused control.
  log.clear();
  form.New1->SetEnabled(false);
  KvPressKey(&form, 'N', TShiftState{ssCtrl});
  // 78 is the key code of 'N': with New1 disabled, Ctrl+N goes through to the edit's OnKeyDown.
  EXPECT_EQ(log, std::vector<std::string>{"key 78"});

  // So does an item under a disabled menu.
  log.clear();
  form.Edit1->SetEnabled(false);
  KvPressKey(&form, 'C', TShiftState{ssCtrl});
  // Copy1 itself is still enabled; only its parent menu Edit1 is disabled, and that alone is
  // enough for Ctrl+C (code 67) to fall through to the edit.
  EXPECT_EQ(log, std::vector<std::string>{"key 67"});

  // Chosen with the mouse, a disabled item does nothing either.
  log.clear();
  // This click on the still disabled New1 logs nothing; only the second click, after re-enabling,
  // adds "new".
  KvClickMenu(form.New1);
  form.New1->SetEnabled(true);
  KvClickMenu(form.New1);
  EXPECT_EQ(log, std::vector<std::string>{"new"});
}

TEST(VclMenus, F1OnAHighlightedItemAsksForItsHelpContext) {
  MenuForm form(nullptr);
  form.Show();
  KvPump();
  form.New1->SetHelpContext(10);
  TestDriver driver;
  QMenu* menu = vclq::MenuActionOf(form.File1)->menu();
  ASSERT_NE(menu, nullptr);
  // The File menu is popped up first, so that setActiveAction below highlights New1 in a menu on
  // the screen.
  menu->popup(QPoint(10, 10));
  KvPump();
  menu->setActiveAction(vclq::MenuActionOf(form.New1));
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // sendEvent delivers F1 at once, so the help request has already been made when HelpCalls is
  // checked after close.
  QApplication::sendEvent(menu, &f1);
  menu->close();
  ASSERT_EQ(driver.HelpCalls.size(), 1u);
  EXPECT_EQ(driver.HelpCalls[0].Data, 10);
}

TEST(VclMenus, CheckedNeverChangesByItselfAndRadioItemsExcludeEachOther) {
  MenuForm form(nullptr);
  auto* a = form.Item("640 x 480", 0);
  auto* b = form.Item("800 x 600", 0);
  auto* other = form.Item("Always On Top", 0);
  for (TMenuItem* i : {a, b}) {
    i->SetRadioItem(true);
    i->SetGroupIndex(1);
  }
  form.File1->Add({a, b, other});
  // a and b are radio items in group 1, so checking b must uncheck a, whatever order the calls
  // come in.
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  other->OnClick = [&](TObject*) { other->SetChecked(!other->Checked()); };
  KvClickMenu(other);
  EXPECT_TRUE(other->Checked());  // toggled once by the handler, not also by the toolkit
  // a has no OnClick, so a click alone leaves it unchecked: no item changes Checked by itself, not
  // even a radio item.
  KvClickMenu(a);
  EXPECT_FALSE(a->Checked());
}

TEST(VclMenus, ShortCutTextsRoundTrip) {
  struct Case {
    const char* text;
    TShortCut value;
  };
  const Case cases[] = {
      {"Ctrl+N", static_cast<TShortCut>(scCtrl | 'N')},
      {"Ctrl+Alt+M", static_cast<TShortCut>(scCtrl | scAlt | 'M')},
      {"Shift+Del", static_cast<TShortCut>(scShift | VK_DELETE)},
      {"Ctrl+Del", static_cast<TShortCut>(scCtrl | VK_DELETE)},
      {"F4", static_cast<TShortCut>(VK_F4)},
      {"Ctrl+F3", static_cast<TShortCut>(scCtrl | VK_F3)},
  };
  // Each case goes both ways: text to value and value back to the same text, so the spelling of
  // the modifiers ("Ctrl+Alt", "Del") is fixed too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.value);
    EXPECT_EQ(ShortCutToText(c.value), c.text);
  }
  // An unknown modifier name gives 0, not a partial shortcut.
  EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
  EXPECT_EQ(ShortCut('Z', TShiftState{ssCtrl}), TextToShortCut("Ctrl+Z"));
  // A single & marks the hotkey and is dropped, while && stands for one literal ampersand.
  EXPECT_EQ(StripHotkey("&Save && Exit"), "Save & Exit");
}

TEST(VclMenus, TimerFiresOnTheEventLoopUntilDisabled) {
  TTimer timer(nullptr);
  int fired = 0;
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    if (++fired == 2) timer.SetEnabled(false);
  };
  QElapsedTimer clock;
  clock.start();
  while (fired < 2 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(fired, 2);
  // One more round of events after the handler disabled the timer on its second tick must bring no
  // third tick.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(fired, 2);
}

TEST(VclMenus, WindowMetricsKeyHoldsTwipValues) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Control Panel\\Desktop\\WindowMetrics"));
  for (const char* name : {"CaptionHeight", "MenuHeight", "BorderWidth", "ScrollWidth"}) {
    SCOPED_TRACE(name);
    // The test requires each value to be zero or a negative multiple of 15 (15 twips to a pixel at
    // 96 dpi): a 17-pixel scroll bar, for example, reads as -255.
    const int twips = std::stoi(reg.ReadString(name));
    EXPECT_LE(twips, 0);
    EXPECT_EQ(twips % 15, 0);
  }
  EXPECT_LT(std::stoi(reg.ReadString("ScrollWidth")), 0);
}

TEST(VclMenus, MessageTextsShowEachLineBreakOnce) {
  // Each "\n\r" or "\r\n" pair becomes a single "\n", so a message box shows one line break where
  // the text has one.
  EXPECT_EQ(vclq::DisplayText("A\n\rB\r\nC"), QStringLiteral("A\nB\nC"));
  EXPECT_EQ(vclq::DisplayText("E22 - x !!!\n\rFont"), QStringLiteral("E22 - x !!!\nFont"));
}

}  // namespace
