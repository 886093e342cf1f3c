/*
 * An EReadError caught as EStreamError keeps its message.
 */
#include <gtest/gtest.h>

#include "SysTypes.h"

TEST(SysTypes, ExceptionKeepsItsMessage) {
  try {
    throw EReadError("Stream read error");
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
}
