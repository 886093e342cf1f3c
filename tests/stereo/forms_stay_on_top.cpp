// A form of style fsStayOnTop asks the window manager to keep it above the others; the
// style can be set before or after the form is shown, and taken back.
#include <gtest/gtest.h>

#include <QWidget>

#include "Forms.h"
#include "internal/QtBridge.h"

namespace {

bool FsOnTop(const TForm& f) { return vclq::WidgetOf(&f)->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

TEST(StayOnTopForms, StyleSetsTheWindowManagerHint) {
  TForm form(nullptr);
  form.SetBorderStyle(bsDialog);
  EXPECT_FALSE(FsOnTop(form));
  form.SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(FsOnTop(form));
  form.Show();
  EXPECT_TRUE(vclq::WidgetOf(&form)->isVisible());
  form.SetBorderStyle(bsSingle);  // other window changes keep it
  EXPECT_TRUE(FsOnTop(form));
  EXPECT_TRUE(vclq::WidgetOf(&form)->isVisible());
  form.SetFormStyle(fsNormal);
  EXPECT_FALSE(FsOnTop(form));
  form.Hide();
}

}  // namespace
