// The main of every GUI test: a test folder of its own, an offscreen toolkit, the class
// library set up with explicit calls, strict hooks (an unexpected box fails), then the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Forms.h"
#include "TestDriver.h"
#include "TestEnv.h"

int main(int argc, char** argv) {
  KvSetUpTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  return VclMain(argc, argv, [&] {
    KvInstallStrictTestHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  });
}
