// The layout check on a combo box: every item, not only the one shown, measured against the
// room the style leaves beside the arrow.
#include <gtest/gtest.h>

#include <QApplication>

#include "Forms.h"
#include "LayoutCheck.h"
#include "StdCtrls.h"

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
