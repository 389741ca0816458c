/*
 * Checks that a JSON table of named colours parses into light and dark variants, that malformed
 * input yields an error text instead of a table, and how lookups treat an unknown name: find()
 * returns null, while require() ends the program.
 */
#include "platform/graphics/color_asset_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ColorAssetTableTest, ParsesLightAndDarkVariants) {
  const auto table =
      ColorAssetTable::parse(R"({"kv_red": {"light": "#FF000080", "dark": "#00ff00"}})");
  ASSERT_TRUE(table);
  const DynamicColor* red = table->find("kv_red");
  ASSERT_NE(red, nullptr);
  // The last two of eight digits are alpha, 0x80 = 128 of 255; with six digits, as in the dark
  // variant, alpha is 1. Lower-case digits are accepted, but names are case-sensitive.
  EXPECT_EQ(red->light, (Color{1, 0, 0, 128 / 255.0}));
  EXPECT_EQ(red->dark, (Color{0, 1, 0, 1}));
  EXPECT_EQ(table->find("kv_Red"), nullptr);
}

TEST(ColorAssetTableTest, MalformedTablesAreRejectedWithAReason) {
  const struct {
    const char* json;
    const char* why;
  } rows[] = {
      {R"({"a": {"light": "#FFF", "dark": "#000000"}})", "short hex"},
      {R"({"a": {"light": "FF0000", "dark": "#000000"}})", "no leading #"},
      {R"({"a": {"light": "#GG0000", "dark": "#000000"}})", "not hex"},
      {R"({"a": {"light": "#FF0000"}})", "dark variant missing"},
      {R"({"a": {"light": 16711680, "dark": "#000000"}})", "a number, not a text"},
      {R"(["#FF0000"])", "not an object"},
      {R"({"a": )", "truncated file"},
  };
  for (const auto& row : rows) {
    const auto table = ColorAssetTable::parse(row.json);
    // Stops here if parsing succeeded, since the error is read next.
    ASSERT_FALSE(table) << row.why;
    EXPECT_FALSE(table.error().empty()) << row.why;
  }
}

TEST(ColorAssetTableDeathTest, MissingAssetStopsTheProgramNamingIt) {
  const ColorAssetTable empty;
  EXPECT_DEATH(empty.require("kv_gray"), "kv_gray");
}

}  // namespace
}  // namespace platform
