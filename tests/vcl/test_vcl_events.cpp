// Change events fired from code as the class library fires them, keys (Esc, Enter,
// KeyPress swallowing and replacing) and focus (OnEnter/OnExit within a form only).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QWindow>
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "GraphCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestDriver.h"
#include "internal/QtBridge.h"

namespace {

// A small dialog built in code as the units build theirs.
class EvForm : public TForm {
 public:
  // The constructor builds the layout before calling DoCreate last, once every control exists.
  // Edit1 and Edit2 sit inside Panel, while Edit3 and both buttons sit directly on the form, so
  // focus moving from Edit2 to Edit3 leaves a container; the focus tests rely on that.
  explicit EvForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Events");
    SetBounds(100, 100, 320, 240);
    // Each control is created with the form as Owner even when its parent is Panel, since owner
    // and parent are set by separate calls.
    Panel = new TPanel(this);
    Panel->SetParent(this);
    Panel->SetBounds(0, 0, 320, 80);
    Edit1 = new TEdit(this);
    Edit1->SetParent(Panel);
    Edit1->SetBounds(8, 8, 120, 21);
    Edit2 = new TEdit(this);
    Edit2->SetParent(Panel);
    Edit2->SetBounds(8, 40, 120, 21);
    Edit3 = new TEdit(this);
    Edit3->SetParent(this);
    Edit3->SetBounds(8, 90, 120, 21);
    // OK and Cancel start with neither Default nor Cancel set, so the key tests can check the
    // behaviour both before and after they set those flags.
    OKBtn = new TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetCaption("OK");
    OKBtn->SetBounds(150, 200, 75, 25);
    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetBounds(235, 200, 75, 25);
    DoCreate();
  }
  TPanel* Panel;
  TEdit* Edit1;
  TEdit* Edit2;
  TEdit* Edit3;
  TButton* OKBtn;
  TButton* CancelBtn;
};

// Each test gets a freshly shown EvForm and an empty Log. Note builds handlers that append a tag
// to Log, so a test checks both which events fired and their order against one expected list.
class VclEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<EvForm>(nullptr);
    Form->Show();
    // Pumping after Show lets pending events, such as the window's showing, be handled before the
    // test acts on the form.
    KvPump();
  }
  void TearDown() override {
    // The form is destroyed before pumping, so events queued by its deletion are handled within
    // this test and do not reach the next one.
    Form.reset();
    KvPump();
  }
  std::unique_ptr<EvForm> Form;
  std::vector<std::string> Log;
  // The tag is captured by value because the handler outlives this call; a reference to the
  // argument would dangle.
  TNotifyEvent Note(const std::string& what) {
    return [this, what](TObject*) { Log.push_back(what); };
  }
};

TEST_F(VclEvents, CheckBoxCheckedFromCodeFiresOnClickOnlyOnChange) {
  auto* box = new TCheckBox(Form.get());
  box->SetParent(Form.get());
  box->OnClick = Note("click");
  // Of the two SetChecked(true) calls only the first changes the state and fires.
  // SetChecked(false) changes it again, so three calls give two clicks.
  box->SetChecked(true);
  box->SetChecked(true);
  box->SetChecked(false);
  EXPECT_EQ(Log, (std::vector<std::string>{"click", "click"}));
  // The box is unchecked at this point, so the click checks it and adds the third entry.
  KvClick(box);  // the user's click toggles and fires once more
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(Log.size(), 3u);
}

TEST_F(VclEvents, RadioGroupItemIndexFiresOnClickComboItemIndexFiresNothing) {
  auto* group = new TRadioGroup(Form.get());
  group->SetParent(Form.get());
  group->Items()->Add("640 x 480");
  group->Items()->Add("800 x 600");
  group->OnClick = Note("group");
  EXPECT_EQ(group->ItemIndex(), -1);
  // The repeated SetItemIndex(1) equals the current index, so only one "group" entry is logged.
  group->SetItemIndex(1);
  group->SetItemIndex(1);
  EXPECT_EQ(Log, std::vector<std::string>{"group"});

  Log.clear();
  auto* combo = new TComboBox(Form.get());
  combo->SetParent(Form.get());
  combo->SetStyle(csDropDownList);
  combo->OnChange = Note("change");
  combo->OnClick = Note("click");
  combo->OnSelect = Note("select");
  combo->Items()->Add("Wave Out");
  combo->Items()->Add("DirectSound");
  EXPECT_EQ(combo->ItemIndex(), -1);  // adding items selects nothing
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "DirectSound");
  // None of OnChange, OnClick or OnSelect fires for an index set from code.
  EXPECT_TRUE(Log.empty());
  // The user's pick: OnClick, then OnSelect (OnChange only when there is no OnSelect).
  auto* qt = static_cast<QComboBox*>(vclq::WidgetOf(combo));
  // Setting the Qt index and then emitting activated drives the same signal that a user's pick
  // sends.
  qt->setCurrentIndex(0);
  emit qt->activated(0);
  EXPECT_EQ(Log, (std::vector<std::string>{"click", "select"}));
  // With OnSelect cleared, the next activation fires OnChange in its place, still after OnClick.
  combo->OnSelect = nullptr;
  emit qt->activated(0);
  EXPECT_EQ(Log, (std::vector<std::string>{"click", "select", "click", "change"}));
  // Clearing the items resets ItemIndex to -1.
  combo->Items()->Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(VclEvents, EditTextFromCodeFiresOnChangeWhenItDiffers) {
  Form->Edit1->OnChange = Note("change");
  // The second "abc" matches the current text and fires nothing; "" differs again, so three calls
  // give two changes.
  Form->Edit1->SetText("abc");
  Form->Edit1->SetText("abc");
  Form->Edit1->SetText("");
  EXPECT_EQ(Log, (std::vector<std::string>{"change", "change"}));
}

TEST_F(VclEvents, KeyPressCanSwallowAndReplaceCharacters) {
  Form->Edit1->SetFocus();
  // Setting Key to 0 drops the character, and any other value is inserted instead. Typing "axcx1"
  // gives b for a, drops both x, and keeps c and 1, which leaves "bc1".
  Form->Edit1->OnKeyPress = [](TObject*, char& Key) {
    if (Key == 'x') Key = 0;         // swallowed
    if (Key == 'a') Key = 'b';       // replaced
  };
  KvTypeText(Form.get(), "axcx1");
  EXPECT_EQ(Form->Edit1->Text(), "bc1");
}

TEST_F(VclEvents, KeyPreviewSeesKeysFirst) {
  // With KeyPreview the form's OnKeyPress runs before the edit's. The form zeroes 'q', so the edit
  // never logs it and only "w" reaches the text.
  Form->SetKeyPreview(true);
  Form->Edit1->SetFocus();
  Form->OnKeyPress = [this](TObject*, char& Key) {
    Log.push_back(std::string("form ") + Key);
    if (Key == 'q') Key = 0;
  };
  Form->Edit1->OnKeyPress = [this](TObject*, char& Key) { Log.push_back(std::string("edit ") + Key); };
  KvTypeText(Form.get(), "qw");
  EXPECT_EQ(Log, (std::vector<std::string>{"form q", "form w", "edit w"}));
  EXPECT_EQ(Form->Edit1->Text(), "w");
}

TEST_F(VclEvents, EscClicksOnlyTheCancelButton) {
  Form->Edit1->SetFocus();
  Form->CancelBtn->OnClick = Note("cancel");
  std::vector<char> pressed;
  Form->Edit1->OnKeyPress = [&](TObject*, char& Key) { pressed.push_back(Key); };
  KvPressKey(Form.get(), VK_ESCAPE);  // no Cancel button yet: nothing but the key itself
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(Form->Visible());
  // The edit received Esc as character 27, because no button claimed it.
  EXPECT_EQ(pressed, std::vector<char>{27});

  // Once a button is marked Cancel, Esc clicks it and no longer reaches the edit's OnKeyPress.
  Form->CancelBtn->SetCancel(true);
  KvPressKey(Form.get(), VK_ESCAPE);
  EXPECT_EQ(Log, std::vector<std::string>{"cancel"});
  EXPECT_EQ(pressed.size(), 1u);  // the Cancel button took the key
  EXPECT_TRUE(Form->Visible());   // and nothing else happened
}

TEST_F(VclEvents, EnterClicksDefaultButtonOrTheFocusedButton) {
  Form->OKBtn->OnClick = Note("ok");
  Form->CancelBtn->OnClick = Note("cancel");
  Form->Edit1->SetFocus();
  KvPressKey(Form.get(), VK_RETURN);  // no Default button: no auto-default
  EXPECT_TRUE(Log.empty());
  Form->OKBtn->SetDefault(true);
  KvPressKey(Form.get(), VK_RETURN);
  EXPECT_EQ(Log, std::vector<std::string>{"ok"});
  // A focused button takes Enter itself, ahead of the Default button.
  Form->CancelBtn->SetFocus();
  KvPressKey(Form.get(), VK_RETURN);
  EXPECT_EQ(Log, (std::vector<std::string>{"ok", "cancel"}));
  Form->OKBtn->SetEnabled(false);
  Form->Edit2->SetFocus();
  KvPressKey(Form.get(), VK_RETURN);  // a disabled Default button is not clicked
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(VclEvents, ExitAndEnterFollowFocusWithinTheFormIncludingContainers) {
  // Focus is placed before the handlers are attached, so this first SetFocus logs nothing.
  Form->Edit1->SetFocus();
  Form->Edit1->OnExit = Note("exit edit1");
  Form->Edit2->OnEnter = Note("enter edit2");
  Form->Edit2->OnExit = Note("exit edit2");
  Form->Panel->OnExit = Note("exit panel");
  Form->Panel->OnEnter = Note("enter panel");
  Form->Edit3->OnEnter = Note("enter edit3");
  // Moving from Edit1 to Edit2 stays inside Panel, so neither of Panel's handlers fires.
  Form->Edit2->SetFocus();
  EXPECT_EQ(Log, (std::vector<std::string>{"exit edit1", "enter edit2"}));
  Log.clear();
  // Leaving Panel fires Edit2's OnExit before Panel's OnExit, then Edit3's OnEnter.
  Form->Edit3->SetFocus();
  EXPECT_EQ(Log, (std::vector<std::string>{"exit edit2", "exit panel", "enter edit3"}));
  EXPECT_TRUE(Form->Edit3->Focused());
}

TEST_F(VclEvents, ExitNeverFiresWhenTheWindowLosesActivation) {
  Form->Edit1->SetFocus();
  Form->Edit1->OnExit = Note("exit");
  // A second form takes focus and then hides. Activation leaving Form and coming back must not
  // fire Edit1's OnExit, and Edit1 stays the ActiveControl.
  TForm other(nullptr);
  auto* e = new TEdit(&other);
  e->SetParent(&other);
  other.Show();
  e->SetFocus();
  KvPump();
  other.Hide();
  Form->SetFocus();
  KvPump();
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Form->ActiveControl(), Form->Edit1);
}

TEST_F(VclEvents, ExitHandlerMovingFocusWins) {
  Form->Edit1->SetFocus();
  // This OnExit handler puts focus back on Edit1 during the change, so Edit2's OnEnter never fires
  // and Edit1 remains active.
  Form->Edit1->OnExit = [this](TObject*) { Form->Edit1->SetFocus(); };
  Form->Edit2->OnEnter = Note("enter edit2");
  Form->Edit2->SetFocus();
  KvPump();
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Form->ActiveControl(), Form->Edit1);
}

TEST_F(VclEvents, SpeedButtonGroupsAndProgressBarSteps) {
  auto* a = new TSpeedButton(Form.get());
  auto* b = new TSpeedButton(Form.get());
  // Both buttons share GroupIndex 1, so pressing one releases the other.
  for (TSpeedButton* s : {a, b}) {
    s->SetParent(Form.get());
    s->SetGroupIndex(1);
  }
  a->OnClick = Note("a");
  KvClick(a);
  EXPECT_TRUE(a->Down());
  KvClick(b);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  KvClick(b);  // without AllowAllUp a down button stays down
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  KvClick(b);
  EXPECT_FALSE(b->Down());
  a->SetDown(true);  // from code: no OnClick
  EXPECT_EQ(Log, std::vector<std::string>{"a"});

  // Ten steps of 10 reach 100, and one more step wraps to 10 rather than stopping there.
  // SetPosition(500) is clamped to 100.
  TProgressBar bar(nullptr);
  bar.SetStep(10);
  for (int i = 0; i < 10; ++i) bar.StepIt();
  EXPECT_EQ(bar.Position(), 100);
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 10);
  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 100);
}

TEST_F(VclEvents, F1AsksForTheHelpContextOfTheFocusedControlOrItsParents) {
  // The driver records each help request in HelpCalls, with its Command and Data.
  TestDriver driver;
  Form->SetHelpContext(99);
  Form->Panel->SetHelpContext(8);
  Form->Edit3->SetHelpContext(21);
  // Edit1 has no help context of its own, so F1 there reports Panel's 8 rather than the form's 99.
  // Edit3 reports its own 21.
  Form->Edit1->SetFocus();
  KvPressKey(Form.get(), VK_F1);
  Form->Edit3->SetFocus();
  KvPressKey(Form.get(), VK_F1);
  ASSERT_EQ(driver.HelpCalls.size(), 2u);
  EXPECT_EQ(driver.HelpCalls[0].Data, 8);
  EXPECT_EQ(driver.HelpCalls[1].Data, 21);
  EXPECT_EQ(driver.HelpCalls[1].Command, HELP_CONTEXT);
}

TEST_F(VclEvents, ExceptionInAHandlerGoesToOnExceptionAndTheLoopGoesOn) {
  std::string caught;
  // The exception thrown in the click handler reaches Application->OnException. The handler is
  // cleared right after, so the lambda capturing caught is not left installed past this test.
  Application->OnException = [&](TObject*, Exception& E) { caught = E.Message(); };
  Form->OKBtn->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
  KvClick(Form->OKBtn);
  Application->OnException = nullptr;
  EXPECT_EQ(caught, "'x' is not a valid integer value");
}

TEST_F(VclEvents, ParentFontFollowsUntilTheControlSetsItsOwn) {
  auto* title = new TLabel(Form.get());
  title->SetParent(Form->Panel);
  Form->SetFont(nullptr);
  // Edit1 gets the form's size through Panel, because neither of them sets a font of its own.
  Form->Font()->SetSize(12);
  EXPECT_EQ(Form->Edit1->Font()->Size(), 12);  // through the panel
  EXPECT_EQ(title->Font()->Size(), 12);
  // Changing any property of the label's font, here its style, clears ParentFont, so the later
  // size of 9 no longer reaches it.
  title->Font()->SetStyle(TFontStyles() << fsBold);
  EXPECT_FALSE(title->ParentFont());
  Form->Font()->SetSize(9);
  EXPECT_EQ(title->Font()->Size(), 12);
  EXPECT_EQ(Form->Edit3->Font()->Size(), 9);
}

// Moves with no button held reach the control under the pointer, and only that control.
TEST_F(VclEvents, MouseMovesWithoutAButtonReachTheControlUnderThePointer) {
  auto* box = new TPaintBox(Form.get());
  box->SetParent(Form->Panel);
  box->SetBounds(150, 10, 100, 50);
  auto* image = new TImage(Form.get());
  image->SetParent(Form.get());
  image->SetBounds(150, 100, 60, 40);
  Form->Show();
  KvPump();
  // The handler logs the control's tag and the local X,Y, and adds " held" whenever the shift
  // state is non-empty.
  auto track = [this](const std::string& who) {
    return [this, who](TObject*, TShiftState Shift, int X, int Y) {
      Log.push_back(who + " " + std::to_string(X) + "," + std::to_string(Y) + (Shift.Empty() ? "" : " held"));
    };
  };
  box->OnMouseMove = track("box");
  image->OnMouseMove = track("image");
  Form->Panel->OnMouseMove = track("panel");
  Form->OnMouseMove = track("form");
  KvHoverMouse(box, 30, 20);
  KvHoverMouse(image, 5, 6);
  KvHoverMouse(Form->Panel, 140, 70);
  KvHoverMouse(Form->Edit1, 3, 3);  // a control without a handler passes nothing on
  EXPECT_EQ(Log, (std::vector<std::string>{"box 30,20", "image 5,6", "panel 140,70"}));
  // A drag still reports its button.
  Log.clear();
  QWidget* w = vclq::WidgetOf(box);
  // A move event with the left button in its buttons argument makes a drag. The handler then sees
  // a non-empty shift state, while the local point stays 4,5.
  QMouseEvent drag(QEvent::MouseMove, QPointF(4, 5), w->mapToGlobal(QPointF(4, 5)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &drag);
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.front(), "box 4,5 held");
}

// Border icons and the form style of a shown form change in place: the same native window,
// still exposed, so what is painted before the event loop runs again reaches the screen.
TEST_F(VclEvents, ShownFormChangesItsBorderIconsInPlace) {
  QWidget* w = vclq::WidgetOf(Form.get());
  ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());
  // The native id and the window handle are saved to show that the later changes do not recreate
  // the window.
  const WId id = w->winId();
  QWindow* native = w->windowHandle();
  // Empty border icons remove the close-button hint, and fsStayOnTop sets the stay-on-top hint on
  // both the widget and its native window.
  Form->SetBorderIcons({});
  Form->SetFormStyle(fsStayOnTop);
  EXPECT_EQ(w->winId(), id);
  EXPECT_EQ(w->windowHandle(), native);
  EXPECT_TRUE(w->windowHandle()->isExposed());
  EXPECT_TRUE(w->testAttribute(Qt::WA_Mapped));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  // A hidden form takes them at its next showing.
  Form->Hide();
  Form->SetBorderIcons({biSystemMenu});
  Form->Show();
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(VclEvents, StatusBarPanelsAndLabelTexts) {
  auto* bar = new TStatusBar(Form.get());
  bar->SetParent(Form.get());
  // Three panels of width 60 each; the labels checked below are their shown counterparts, one per
  // panel.
  for (int i = 0; i < 3; ++i) bar->Panels()->Add()->SetWidth(60);
  bar->Panels()->Items(1)->SetText("0 smpl");
  EXPECT_EQ(bar->Panels()->Items(1)->Text(), "0 smpl");
  EXPECT_EQ(bar->Top() + bar->Height(), Form->ClientHeight());  // aligned to the bottom

  // A text wider than its panel widens the panel as shown; the property keeps its value.
  bar->Panels()->Items(0)->SetText("104857600 bytes");
  const QList<QLabel*> labels = vclq::WidgetOf(bar)->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 3);
  // The first label is at least as wide as its text, so the long text shows whole, and the second
  // label starts right of the first label's edge.
  EXPECT_GE(labels[0]->contentsRect().width(), labels[0]->fontMetrics().horizontalAdvance(labels[0]->text()));
  EXPECT_GT(labels[1]->x(), labels[0]->geometry().right());
  EXPECT_EQ(bar->Panels()->Items(0)->Width(), 60);
  EXPECT_EQ(labels[1]->width(), 58);  // a panel whose text fits keeps its width (less the gap)
}

}  // namespace
