// The main of every test executable without widgets.
#include <gtest/gtest.h>

#include "TestEnv.h"

int main(int argc, char** argv) {
  KvSetUpTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
