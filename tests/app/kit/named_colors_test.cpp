/*
 * Holds the named colours in code against the shipped colour table, so that a name without an
 * asset, or a gradient step out of order, is caught. The table is loaded afresh in each test and
 * compared with what the lookup functions return. The last test also makes two threads ask for the
 * speed gradient at once.
 */
#include "app/kit/named_colors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/graphics/color_asset_table.hpp"

namespace korvane {
namespace {

using platform::ColorAssetTable;

// Built from the source directory, so the tests do not depend on the working directory.
const std::filesystem::path kColors =
    std::filesystem::path(KORVANE_SOURCE_DIR) / "resources" / "colors.json";

TEST(ColorAssetTableTest, ShippedTableHoldsEveryNamedColourAndGradientStep) {
  const auto table = platform::ColorAssetTable::load(kColors);
  ASSERT_TRUE(table) << table.error();
  for (NamedColor name : allNamedColors()) {
    EXPECT_NE(table->find(rawValue(name)), nullptr) << rawValue(name);
  }
  for (int step = 1; step <= 5; ++step) {
    EXPECT_NE(table->find("speedGradient" + std::to_string(step)), nullptr) << step;
    EXPECT_NE(table->find("altitudeGradient" + std::to_string(step)), nullptr) << step;
  }
}

TEST(NamedColorsTest, NamesMapToTheirAssets) {
  EXPECT_EQ(rawValue(NamedColor::kvDarkGray), "kv_darkGray");
  EXPECT_EQ(namedColorFromRawValue("plashBgColor"), NamedColor::plashBgColor);
  // Lookup goes by the asset's name, "kv_darkGray", so the enumerator's own spelling finds
  // nothing.
  EXPECT_EQ(namedColorFromRawValue("kvDarkGray"), std::nullopt);
  const auto table = platform::ColorAssetTable::load(kColors);
  ASSERT_TRUE(table);
  EXPECT_EQ(color(NamedColor::gpsNoSignalColor), *table->find("gpsNoSignalColor"));
  EXPECT_EQ(kSignalBarBorderColor, (platform::Color{48 / 255.0, 48 / 255.0, 48 / 255.0, 1}));
}

TEST(NamedColorsTest, GradientsAreTheFiveStepsInOrderAndSafeToReadFromTwoThreads) {
  const auto table = platform::ColorAssetTable::load(kColors);
  ASSERT_TRUE(table);
  // The map preview renderer reads the speed gradient off the main thread while the main thread
  // may make it first.
  const std::array<platform::DynamicColor, 5>* fromWorker = nullptr;
  std::thread worker([&] { fromWorker = &speedGradientColors(); });
  const auto& speed = speedGradientColors();
  // The worker's result may be read only after the join, which makes its write visible here.
  worker.join();
  // Equal addresses show that both threads got the same array.
  EXPECT_EQ(fromWorker, &speed);
  const auto& altitude = altitudeGradientColors();
  for (std::size_t i = 0; i < 5; ++i) {
    // Indices start at 0 and asset names at 1, so speed[0] must be "speedGradient1".
    EXPECT_EQ(speed[i], *table->find("speedGradient" + std::to_string(i + 1)));
    EXPECT_EQ(altitude[i], *table->find("altitudeGradient" + std::to_string(i + 1)));
  }
}

}  // namespace
}  // namespace korvane
