// The layout check on a combo box (every item, not only the one shown, measured against the
// room the style leaves beside the arrow) and on the choices of a group.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>

#include "ExtCtrls.h"
#include "Forms.h"
#include "LayoutCheck.h"
#include "StdCtrls.h"
#include "internal/QtBridge.h"

TEST(LayoutCheck, AComboBoxItemCutByTheArrowIsAFault) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 300, 100);
  auto* combo = new TComboBox(&form);
  combo->SetName("LF_CmbBx");
  combo->SetParent(&form);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(8, 8, 120, 21);
  combo->Items()->Add("Skip");
  combo->Items()->Add("Low Freq. Subwoofer");
  combo->SetItemIndex(0);  // the long item is not the one shown
  form.Show();
  QApplication::processEvents();
  const std::vector<std::string> faults = KvLayoutFaults(&form);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("Low Freq. Subwoofer"), std::string::npos) << faults[0];
  combo->SetWidth(170);
  QApplication::processEvents();
  EXPECT_TRUE(KvLayoutFaults(&form).empty());
}

// A choice whose circle touches the line of its group's frame looks cut: a fault. The group's
// own arrangement keeps every circle clear of the frame, even with rows packed tight.
TEST(LayoutCheck, AChoiceTouchingItsGroupsFrameIsAFault) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 300, 200);
  auto* group = new TRadioGroup(&form);
  group->SetName("RateGrp");
  group->SetParent(&form);
  group->SetCaption(" Sample Rate: ");
  for (const char* s : {"8,000 hz", "11,025 hz", "12,000 hz"}) group->Items()->Add(s);
  group->SetBounds(8, 8, 150, 70);
  form.Show();
  QApplication::processEvents();
  EXPECT_TRUE(KvLayoutFaults(&form).empty());
  auto* first = vclq::WidgetOf(group)->findChildren<QRadioButton*>().value(0);
  ASSERT_NE(first, nullptr);
  first->move(first->x(), first->y() - 3);
  const std::vector<std::string> faults = KvLayoutFaults(&form);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("8,000 hz"), std::string::npos) << faults[0];
}
