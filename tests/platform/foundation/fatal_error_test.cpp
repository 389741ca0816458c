/*
 * Checks in a child process that fatalError prints its message and dies.
 */
#include "platform/foundation/fatal_error.hpp"

#include <gtest/gtest.h>

TEST(FatalErrorDeathTest, PrintsTheMessageAndAborts) {
  EXPECT_DEATH(platform::fatalError("Call load method firstly"), "Call load method firstly");
}
