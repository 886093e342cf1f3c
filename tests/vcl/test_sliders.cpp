// Track bars, scroll bars and up-down spinners: when OnChange, OnScroll and OnClick fire,
// from code and from the widgets' own input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include "Forms.h"
#include "Sliders.h"
#include "StdCtrls.h"
#include "internal/QtBridge.h"

namespace {

template <typename W>
W* SltWidgetAs(const TControl* c) {
  // qobject_cast gives null when the widget behind the control is not a W.
  return qobject_cast<W*>(vclq::WidgetOf(c));
}

// Press and release go straight to the widget with no modifiers, so keyboard focus does not
// matter.
void SltKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

void SltClick(QWidget* w) {
  // Clicks at the widget's centre, with a press holding the left button and a release holding
  // none.
  const QPointF p = QRectF(w->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(SlidersTrackBar, PositionFromCodeFiresOnChangeOnlyWhenTheValueChanges) {
  TForm form(nullptr);
  auto* t = new TTrackBar(&form);
  t->SetParent(&form);
  std::vector<int> seen;
  t->OnChange = [&](TObject* s) {
    EXPECT_EQ(s, t);
    seen.push_back(t->Position());
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> fired;
  };
  // The clamp case shows Max is 10 before any SetMax. Moving Min below the position leaves it
  // alone. Raising Min to 5 above Max 0 raises Max to 5 and moves the position from -100 to 5,
  // firing once.
  const Step steps[] = {
      {"same position", [&] { t->SetPosition(0); }, {}},
      {"new position", [&] { t->SetPosition(7); }, {7}},
      {"clamped to Max", [&] { t->SetPosition(99); }, {10}},
      {"clamped again: no change", [&] { t->SetPosition(50); }, {}},
      {"range keeps position", [&] { t->SetMin(-300); }, {}},
      {"Max below position moves it", [&] { t->SetMax(0); }, {0}},
      {"negative range", [&] { t->SetPosition(-100); }, {-100}},
      {"Min above Max raises Max", [&] { t->SetMin(5); }, {5}},
  };
  for (const Step& s : steps) {
    // Cleared before each step, so each step sees only the OnChange calls it caused.
    seen.clear();
    s.act();
    EXPECT_EQ(seen, s.fired) << s.what;
    // The QSlider must mirror Position after every step, including steps that fired nothing.
    EXPECT_EQ(SltWidgetAs<QSlider>(t)->value(), t->Position()) << s.what;
  }
  EXPECT_EQ(t->Min(), 5);
  EXPECT_EQ(t->Max(), 5);
}

TEST(SlidersTrackBar, KeysAndPagingMoveByLineAndPageSizeAndFireOnChange) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* t = new TTrackBar(&form);
  t->SetParent(&form);
  t->SetBounds(0, 0, 200, 40);
  t->SetMax(100);
  t->SetLineSize(5);
  t->SetPageSize(10);
  t->SetPosition(80);
  std::vector<int> seen;
  t->OnChange = [&](TObject*) { seen.push_back(t->Position()); };
  form.Show();
  QSlider* w = SltWidgetAs<QSlider>(t);
  SltKey(w, Qt::Key_Left);
  SltKey(w, Qt::Key_PageDown);
  SltKey(w, Qt::Key_PageDown);
  SltKey(w, Qt::Key_PageDown);  // stops at Max
  SltKey(w, Qt::Key_Home);
  // LineSize 5 and PageSize 10 from 80: Left gives 75, then PageDown gives 85, 95, and 100 clamped
  // at Max. Home gives Min 0, and each move fires OnChange once.
  EXPECT_EQ(seen, (std::vector<int>{75, 85, 95, 100, 0}));
}

TEST(SlidersTrackBar, VerticalBarHasMinAtTheTopAndUpMovesTowardIt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 300);
  auto* t = new TTrackBar(&form);
  t->SetParent(&form);
  t->SetOrientation(trVertical);
  t->SetBounds(0, 0, 40, 200);
  // On a vertical bar, Min -15 sits at the top.
  t->SetRange(-15, 15);  // the player's band sliders: the top is -15
  t->SetPosition(-15);
  form.Show();
  QApplication::processEvents();
  QSlider* w = SltWidgetAs<QSlider>(t);
  t->SetPosition(0);
  // A click on the track above the thumb moves toward Min.
  const QPointF top(w->width() / 2.0, 4);
  QMouseEvent press(QEvent::MouseButtonPress, top, w->mapToGlobal(top), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, top, w->mapToGlobal(top), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  // A click 4 pixels from the top, above the thumb at 0, moves toward Min.
  EXPECT_LT(t->Position(), 0);
  t->SetPosition(0);
  SltKey(w, Qt::Key_Up);
  // Up moves one step toward Min, to -1. Two Downs then move to 1.
  EXPECT_EQ(t->Position(), -1);
  SltKey(w, Qt::Key_Down);
  SltKey(w, Qt::Key_Down);
  EXPECT_EQ(t->Position(), 1);
}

TEST(SlidersTrackBar, TicksFollowStyleFrequencyAndManualMarks) {
  TForm form(nullptr);
  auto* t = new TTrackBar(&form);
  t->SetRange(0, 100);
  t->SetFrequency(25);
  // Frequency 25 over 0..100 marks 0, 25, 50, 75 and 100.
  EXPECT_EQ(t->TickValues(), (std::vector<int>{0, 25, 50, 75, 100}));
  t->SetRange(-32768, 32767);
  t->SetTickStyle(tsManual);
  t->SetTick(0);
  // In manual style, only the two range ends and the ticks set by SetTick are marked.
  EXPECT_EQ(t->TickValues(), (std::vector<int>{-32768, 0, 32767}));
  t->SetTickStyle(tsNone);
  EXPECT_TRUE(t->TickValues().empty());
}

TEST(SlidersScrollBar, CodeAndUserChangesFireOnChangeOnceWithOnScrollFirst) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 100);
  auto* s = new TScrollBar(&form);
  s->SetParent(&form);
  s->SetBounds(0, 0, 300, 17);
  std::vector<std::string> log;
  s->OnChange = [&](TObject*) { log.push_back("change " + std::to_string(s->Position())); };
  s->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
    log.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos));
  };
  // The editor's start-up: position 1, minimum 1, maximum the view's width, page 1.
  s->SetPosition(1);
  s->SetMin(1);
  s->SetMax(534);
  s->SetLargeChange(1);
  s->SetPageSize(1);
  // Only the first SetPosition moves the position. The range and page changes that follow leave it
  // at 1 and fire nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"change 1"}));
  log.clear();
  s->SetMax(3);  // a short file: three edit frames
  s->SetPosition(3);
  s->SetPosition(3);
  // SetMax(3) keeps position 1. Moving to 3 fires once, and repeating the same position fires
  // nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"change 3"}));
  log.clear();

  form.Show();
  QScrollBar* w = SltWidgetAs<QScrollBar>(s);
  w->triggerAction(QAbstractSlider::SliderSingleStepSub);
  w->triggerAction(QAbstractSlider::SliderToMinimum);
  w->triggerAction(QAbstractSlider::SliderToMinimum);  // already there: scrolls, no change
  // Each user action logs OnScroll with its code and target position before OnChange. The second
  // move to the minimum logs a scroll but no change, because the position is already 1.
  EXPECT_EQ(log,
            (std::vector<std::string>{"scroll 0 2", "change 2", "scroll 6 1", "change 1", "scroll 6 1"}));
  EXPECT_EQ(w->value(), 1);
}

TEST(SlidersScrollBar, OnScrollMayRedirectTheUserAndPageSizeLimitsTheReach) {
  TForm form(nullptr);
  auto* s = new TScrollBar(&form);
  s->SetParent(&form);
  // With a page of 10 the user reaches Max - PageSize + 1 = 91.
  s->SetPageSize(10);  // 0..100 with a page of 10: the user reaches 91
  int changes = 0;
  s->OnChange = [&](TObject*) { ++changes; };
  QScrollBar* w = SltWidgetAs<QScrollBar>(s);
  w->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(s->Position(), 91);
  // OnScroll may rewrite the proposed position. The page step lands on 40, and both Position and
  // the widget take it.
  s->OnScroll = [](TObject*, TScrollCode, int& pos) { pos = 40; };
  w->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(s->Position(), 40);
  EXPECT_EQ(w->value(), 40);
  // One change for reaching 91 and one for 40.
  EXPECT_EQ(changes, 2);
  // Code is not limited by the page size and may set Max.
  s->SetPosition(100);  // code may go to Max
  EXPECT_EQ(s->Position(), 100);
}

struct SlidersUpDown : ::testing::Test {
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    ud = new TUpDown(form.get());
    ud->SetParent(form.get());
    ud->SetBounds(50, 0, 17, 22);
    // Records '+' for btNext and '-' for the other button, so the string shows each report in
    // order.
    ud->OnClick = [this](TObject*, TUDBtnType b) { clicks.push_back(b == btNext ? '+' : '-'); };
    form->Show();
  }
  // The real path: a mouse click on one of the two arrow buttons.
  void ClickArrow(bool up) {
    const auto buttons = vclq::WidgetOf(ud)->findChildren<QToolButton*>();
    // Clicks every tool button whose arrow points the requested way.
    for (QToolButton* b : buttons)
      if ((b->arrowType() == Qt::UpArrow) == up) SltClick(b);
  }
  std::unique_ptr<TForm> form;
  TUpDown* ud = nullptr;
  std::string clicks;
};

TEST_F(SlidersUpDown, EachArrowClickIsReportedOnceInItsOwnDirection) {
  ud->SetMin(1);
  ud->SetMax(32766);
  ud->SetPosition(2);
  ClickArrow(true);
  ClickArrow(false);
  ClickArrow(false);
  ClickArrow(false);  // at Min: nothing to report
  ClickArrow(true);
  // From 2: up to 3, down to 2, down to Min 1, a down at Min reports nothing, up to 2.
  EXPECT_EQ(clicks, "+--+");
  EXPECT_EQ(ud->Position(), 2);
  ud->SetPosition(32766);
  ClickArrow(true);
  EXPECT_EQ(clicks, "+--+");
  ud->SetWrap(true);
  // With wrap on, up at Max 32766 moves to Min 1 and reports a click.
  ClickArrow(true);
  EXPECT_EQ(ud->Position(), 1);
  EXPECT_EQ(clicks, "+--++");
  ud->SetWrap(false);
  ud->SetIncrement(5);
  ud->SetPosition(32763);
  // 32763 + 5 would be 32768, so the position stops at Max 32766 and the click is still reported.
  ClickArrow(true);  // a step past Max stops at Max
  EXPECT_EQ(ud->Position(), 32766);
  EXPECT_EQ(clicks, "+--+++");
}

TEST_F(SlidersUpDown, OnChangingCanRefuseAClick) {
  ud->SetPosition(5);
  std::vector<int> proposed;
  ud->OnChangingEx = [&](TObject*, bool& allow, SmallInt v, TUpDownDirection d) {
    // Directions are recorded as signed values, so up to 6 shows as 6 and a down would show as
    // negative.
    proposed.push_back(d == updUp ? v : -v);
    // Only values below 7 are allowed. The refused click leaves Position at 6 and fires no
    // OnClick.
    allow = v < 7;
  };
  ClickArrow(true);
  ClickArrow(true);
  EXPECT_EQ(proposed, (std::vector<int>{6, 7}));
  EXPECT_EQ(ud->Position(), 6);
  EXPECT_EQ(clicks, "+");
}

TEST_F(SlidersUpDown, AssociateShowsThePositionAndAClickStartsFromItsText) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  ud->SetMax(3000);
  ud->SetPosition(1999);
  ud->SetAssociate(edit);
  // With thousands on, the associate shows a separator; turning it off rewrites the text at once.
  EXPECT_EQ(edit->Text(), "1,999");
  ud->SetThousands(false);
  EXPECT_EQ(edit->Text(), "1999");
  edit->SetText("2005");
  // A click starts from the number in the edit's text, so 2005 becomes 2006.
  ClickArrow(true);
  EXPECT_EQ(ud->Position(), 2006);
  EXPECT_EQ(edit->Text(), "2006");
  edit->SetText("junk");
  // Text that is not a number makes the click start from the spinner's own position: 2006 - 1 =
  // 2005.
  ClickArrow(false);
  EXPECT_EQ(ud->Position(), 2005);
  delete edit;  // freed before the spinner: clicks must not reach it
  // With the associate freed, clicks still move the position, 2005 to 2006.
  ClickArrow(true);
  EXPECT_EQ(ud->Position(), 2006);
}
