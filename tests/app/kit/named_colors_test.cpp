#include "app/kit/named_colors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/kit/color_asset_table.hpp"

namespace korvane {
namespace {

const std::filesystem::path kColors =
    std::filesystem::path(KORVANE_SOURCE_DIR) / "resources" / "colors.json";

TEST(ColorAssetTableTest, ShippedTableHoldsEveryNamedColourAndGradientStep) {
  std::string error;
  const auto table = ColorAssetTable::load(kColors, &error);
  ASSERT_TRUE(table) << error;
  for (NamedColor name : allNamedColors()) {
    EXPECT_NE(table->find(rawValue(name)), nullptr) << rawValue(name);
  }
  for (int step = 1; step <= 5; ++step) {
    EXPECT_NE(table->find("speedGradient" + std::to_string(step)), nullptr) << step;
    EXPECT_NE(table->find("altitudeGradient" + std::to_string(step)), nullptr) << step;
  }
}

TEST(ColorAssetTableTest, ParsesLightAndDarkVariants) {
  const auto table =
      ColorAssetTable::parse(R"({"kv_red": {"light": "#FF000080", "dark": "#00ff00"}})");
  ASSERT_TRUE(table);
  const platform::DynamicColor* red = table->find("kv_red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->light, (platform::Color{1, 0, 0, 128 / 255.0}));
  EXPECT_EQ(red->dark, (platform::Color{0, 1, 0, 1}));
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
    std::string error;
    EXPECT_FALSE(ColorAssetTable::parse(row.json, &error)) << row.why;
    EXPECT_FALSE(error.empty()) << row.why;
  }
}

TEST(NamedColorsTest, NamesMapToTheirAssets) {
  EXPECT_EQ(rawValue(NamedColor::kvDarkGray), "kv_darkGray");
  EXPECT_EQ(namedColorFromRawValue("plashBgColor"), NamedColor::plashBgColor);
  EXPECT_EQ(namedColorFromRawValue("kvDarkGray"), std::nullopt);
  const auto table = ColorAssetTable::load(kColors);
  ASSERT_TRUE(table);
  EXPECT_EQ(color(NamedColor::gpsNoSignalColor), *table->find("gpsNoSignalColor"));
  EXPECT_EQ(kSignalBarBorderColor, (platform::Color{48 / 255.0, 48 / 255.0, 48 / 255.0, 1}));
}

TEST(NamedColorsTest, GradientsAreTheFiveStepsInOrderAndSafeToReadFromTwoThreads) {
  const auto table = ColorAssetTable::load(kColors);
  ASSERT_TRUE(table);
  // The map preview renderer reads the speed gradient off the main thread while the main thread
  // may make it first.
  const std::array<platform::DynamicColor, 5>* fromWorker = nullptr;
  std::thread worker([&] { fromWorker = &speedGradientColors(); });
  const auto& speed = speedGradientColors();
  worker.join();
  EXPECT_EQ(fromWorker, &speed);
  const auto& altitude = altitudeGradientColors();
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(speed[i], *table->find("speedGradient" + std::to_string(i + 1)));
    EXPECT_EQ(altitude[i], *table->find("altitudeGradient" + std::to_string(i + 1)));
  }
}

TEST(NamedColorsDeathTest, MissingAssetStopsTheProgramNamingIt) {
  const ColorAssetTable empty;
  EXPECT_DEATH(empty.require("kv_gray"), "kv_gray");
}

}  // namespace
}  // namespace korvane
