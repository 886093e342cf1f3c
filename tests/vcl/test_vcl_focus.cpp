// Tab order, focus moved by OnExit handlers, the edit's typing limit, and how disabled
// controls look: on real widgets, keys and focus delivered through the toolkit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestDriver.h"
#include "internal/QtBridge.h"

namespace {

// Two panels of two edits each, a check box, and OK/Cancel created first, so creation order,
// TabOrder and position disagree.
class FocForm : public TForm {
 public:
  explicit FocForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Focus");
    SetBounds(100, 100, 360, 260);
    OKBtn = Make<TButton>(this, 100, 220);
    OKBtn->SetCaption("OK");
    CancelBtn = Make<TButton>(this, 200, 220);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    PanelA = Make<TPanel>(this, 8, 8);
    PanelA->SetBounds(8, 8, 340, 90);
    A1 = Make<TEdit>(PanelA, 8, 8);
    A2 = Make<TEdit>(PanelA, 8, 40);
    Check = Make<TCheckBox>(PanelA, 200, 8);
    PanelB = Make<TPanel>(this, 8, 110);
    PanelB->SetBounds(8, 110, 340, 90);
    B1 = Make<TEdit>(PanelB, 8, 8);
    B2 = Make<TEdit>(PanelB, 8, 40);
    DoCreate();
  }
  template <class T>
  T* Make(TWinControl* Parent, int Left, int Top) {
    auto* c = new T(this);
    c->SetParent(Parent);
    c->SetLeft(Left);
    c->SetTop(Top);
    return c;
  }
  TButton* OKBtn;
  TButton* CancelBtn;
  TPanel* PanelA;
  TEdit* A1;
  TEdit* A2;
  TCheckBox* Check;
  TPanel* PanelB;
  TEdit* B1;
  TEdit* B2;
};

class VclFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<FocForm>(nullptr);
    Form->Show();
    KvPump();
  }
  void TearDown() override {
    Form.reset();
    KvPump();
  }
  TNotifyEvent Note(const std::string& what) {
    return [this, what](TObject*) { Log.push_back(what); };
  }
  // The control the toolkit's keyboard focus is on.
  TControl* QtFocus() const { return vclq::ControlOf(QApplication::focusWidget()); }
  std::unique_ptr<FocForm> Form;
  std::vector<std::string> Log;
};

TEST_F(VclFocus, TabAndShiftTabFollowTabOrderThroughContainers) {
  Form->A1->SetFocus();
  Form->B1->SetTabOrder(1);      // B2, B1 within panel B
  Form->PanelA->SetTabOrder(3);  // after panel B: OK, Cancel, panel B, panel A
  Form->A2->SetTabStop(false);
  Form->Check->SetEnabled(false);
  const std::vector<TWinControl*> forward = {Form->OKBtn, Form->CancelBtn, Form->B2, Form->B1, Form->A1};
  for (TWinControl* expected : forward) {
    KvPressKey(Form.get(), VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), expected) << expected->Name();
    EXPECT_EQ(QtFocus(), expected);
  }
  const std::vector<TWinControl*> backward = {Form->B1, Form->B2, Form->CancelBtn};
  for (TWinControl* expected : backward) {
    KvPressKey(Form.get(), VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(Form->ActiveControl(), expected);
  }
}

TEST_F(VclFocus, TabIsADialogKeyNotACharacter) {
  std::vector<char> pressed;
  Form->A1->OnKeyPress = [&](TObject*, char& Key) { pressed.push_back(Key); };
  Form->A1->SetFocus();
  KvPressKey(Form.get(), VK_TAB, TShiftState{ssCtrl});  // Ctrl+Tab moves nothing
  EXPECT_EQ(Form->ActiveControl(), Form->A1);
  KvPressKey(Form.get(), VK_TAB);
  EXPECT_EQ(Form->ActiveControl(), Form->A2);
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(Form->A1->Text(), "");
}

TEST_F(VclFocus, FocusMovedBackByAnExitHandlerNeverLeavesWhatWasNotEntered) {
  // Each panel refuses to be left and takes the focus back, as a path check does.
  Form->PanelA->OnExit = [this](TObject*) {
    Log.push_back("exit A");
    Form->A1->SetFocus();
  };
  Form->PanelB->OnExit = [this](TObject*) {
    Log.push_back("exit B");
    Form->B1->SetFocus();
  };
  Form->PanelA->OnEnter = Note("enter A");
  Form->PanelB->OnEnter = Note("enter B");
  Form->B1->OnEnter = Note("enter B1");
  Form->A1->OnEnter = Note("enter A1");
  Form->A2->SetFocus();
  Log.clear();

  struct Move {
    const char* how;
    std::function<void()> go;
  };
  const Move moves[] = {
      {"from code", [this] { Form->B1->SetFocus(); }},
      {"by the toolkit (a click)", [this] { vclq::WidgetOf(Form->B1)->setFocus(Qt::MouseFocusReason); }},
      {"by Tab",
       [this] {
         Form->Check->SetFocus();
         Log.clear();
         KvPressKey(Form.get(), VK_TAB);
       }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.how);
    m.go();
    KvPump();
    EXPECT_EQ(Log, (std::vector<std::string>{"exit A", "enter A", "enter A1"}));
    EXPECT_EQ(Form->ActiveControl(), Form->A1);
    EXPECT_EQ(QtFocus(), Form->A1);
    Log.clear();
  }
  // Esc still reaches the Cancel button.
  Form->CancelBtn->OnClick = Note("cancel");
  KvPressKey(Form.get(), VK_ESCAPE);
  EXPECT_EQ(Log, std::vector<std::string>{"cancel"});
}

// A panel that refuses to be left, as a path check does, never stops a click on Cancel: the
// check waits until the focus goes on from Cancel to another control.
TEST_F(VclFocus, TheCancelButtonLeavesNothingUntilTheFocusGoesOn) {
  Form->PanelA->OnExit = [this](TObject*) {
    Log.push_back("exit A");
    Form->A1->SetFocus();
  };
  Form->CancelBtn->OnEnter = Note("enter cancel");
  Form->CancelBtn->OnClick = Note("cancel");
  Form->A2->SetFocus();
  KvPump();
  KvClick(Form->CancelBtn);  // a real press and release: the press takes the focus
  KvPump();
  EXPECT_EQ(Log, std::vector<std::string>{"cancel"});
  EXPECT_EQ(Form->ActiveControl(), Form->CancelBtn);
  EXPECT_EQ(QtFocus(), Form->CancelBtn);
  Log.clear();

  Form->A1->SetFocus();  // back into the panel: it was never left
  EXPECT_TRUE(Log.empty());
  KvPressKey(Form.get(), VK_TAB, TShiftState{ssShift});  // A1 is first: Cancel comes before it
  ASSERT_EQ(Form->ActiveControl(), Form->CancelBtn);
  KvPressKey(Form.get(), VK_TAB, TShiftState{ssShift});  // on to OK: now the panel is left
  KvPump();
  EXPECT_EQ(Log, std::vector<std::string>{"exit A"});
  EXPECT_EQ(Form->ActiveControl(), Form->A1);
}

TEST_F(VclFocus, MaxLengthLimitsTypingButNeverCutsTextFromCode) {
  int changes = 0;
  Form->A1->OnChange = [&](TObject*) { ++changes; };
  Form->A1->SetMaxLength(5);
  Form->A1->SetText("123456789");
  EXPECT_EQ(Form->A1->Text(), "123456789");
  EXPECT_EQ(changes, 1);
  Form->A1->SetFocus();
  KvTypeText(Form.get(), "0");  // already over the limit: nothing is added
  EXPECT_EQ(Form->A1->Text(), "123456789");
  EXPECT_EQ(changes, 1);
  KvPressKey(Form.get(), VK_BACK);  // shortening is always allowed
  EXPECT_EQ(Form->A1->Text(), "12345678");
  EXPECT_EQ(changes, 2);

  Form->A1->SetText("123");
  changes = 0;
  KvTypeText(Form.get(), "456");
  EXPECT_EQ(Form->A1->Text(), "12345");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Form->A1->SelStart(), 5);

  Form->A1->SetMaxLength(0);  // no limit
  KvTypeText(Form.get(), "6");
  EXPECT_EQ(Form->A1->Text(), "123456");
}

// The darkest grey level of a widget's picture (0 black .. 255 white).
int FocDarkest(const TControl* c) {
  const QImage img = vclq::WidgetOf(c)->grab().toImage();
  int darkest = 255;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
  }
  return darkest;
}

TEST_F(VclFocus, DisabledControlsAreGreyedAsTheStyleGreysThem) {
  auto* label = new TStaticText(Form.get());
  auto* group = new TGroupBox(Form.get());
  auto* speed = new TSpeedButton(Form.get());
  group->SetCaption("Group");
  speed->SetCaption("Speed");
  for (TControl* c : std::initializer_list<TControl*>{label, group, speed}) c->SetParent(Form->PanelB);
  label->SetCaption("MMMMMMMM");
  label->SetBounds(150, 8, 150, 24);
  label->Font()->SetSize(14);
  KvPump();
  const int enabledDarkest = FocDarkest(label);
  const QPalette app = QApplication::palette();
  const QColor greyed = app.color(QPalette::Disabled, QPalette::WindowText);
  ASSERT_NE(greyed, app.color(QPalette::Active, QPalette::WindowText));
  const std::vector<TControl*> controls = {label, group, speed, Form->A1, Form->Check};
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(i);
    TControl* c = controls[i];
    c->SetEnabled(false);
    const QPalette p = vclq::WidgetOf(c)->palette();
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), greyed);
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::ButtonText),
              app.color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), app.color(QPalette::Disabled, QPalette::Text));
    // The font colour stays the enabled text's colour.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), vclqt::ToQColor(c->Font()->Color()));
  }
  KvPump();
  EXPECT_GT(FocDarkest(label), enabledDarkest + 40);  // drawn visibly lighter
}

}  // namespace
