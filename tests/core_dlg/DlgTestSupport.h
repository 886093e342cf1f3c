// The dialog tests' main window: the shared main-window fixture with the form created.
#pragma once
#include "MainFormFixture.h"

class DlgMainFormTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    CreateForm();
  }
};
