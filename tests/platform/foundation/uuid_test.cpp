#include "platform/foundation/uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace platform {
namespace {

TEST(UUIDTest, IsUpperCaseVersion4Text) {
  // 8-4-4-4-12 upper-case hex; version nibble 4; variant bits 10xx (8, 9, A or B).
  const std::regex layout("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  for (int i = 0; i < 200; ++i) {
    const std::string text = makeUUIDString();
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
  }
}

TEST(UUIDTest, SuccessiveValuesDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) seen.insert(makeUUIDString());
  EXPECT_EQ(seen.size(), 10000u);
}

}  // namespace
}  // namespace platform
