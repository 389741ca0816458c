#include "platform/foundation/system_version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(SystemVersionTest, TheVariableNamesTheVersionAndAnythingElseKeepsTheDefault) {
  const struct {
    const char* text;  // nullptr: the variable is not set
    SystemVersion expected;
  } rows[] = {
      {nullptr, SystemVersion{17, 0}},  {"16", SystemVersion{16, 0}},
      {"15.4", SystemVersion{15, 4}},   {"13.0", SystemVersion{13, 0}},
      {"", SystemVersion{17, 0}},        // empty
      {"16.", SystemVersion{17, 0}},     // no minor after the dot
      {"16.4.1", SystemVersion{17, 0}},  // three parts
      {"-16", SystemVersion{17, 0}},    {"sixteen", SystemVersion{17, 0}},
      {" 16", SystemVersion{17, 0}},
  };
  for (const auto& row : rows) {
    const SystemVersion version = SystemVersion::current([&](const char*) { return row.text; });
    EXPECT_EQ(version, row.expected) << (row.text ? row.text : "unset");
  }
}

TEST(SystemVersionTest, AtLeastComparesMajorThenMinor) {
  EXPECT_TRUE((SystemVersion{17, 0}).atLeast(17));
  EXPECT_TRUE((SystemVersion{16, 4}).atLeast(16, 4));
  EXPECT_FALSE((SystemVersion{16, 4}).atLeast(16, 5));
  EXPECT_FALSE((SystemVersion{15, 9}).atLeast(16));
  EXPECT_TRUE((SystemVersion{14, 0}).atLeast(14));
  EXPECT_FALSE((SystemVersion{13, 7}).atLeast(14));
}

}  // namespace
}  // namespace platform
