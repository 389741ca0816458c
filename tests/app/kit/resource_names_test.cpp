#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unordered_set>

#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/localization_key_raw.hpp"
#include "platform/localization/localization.hpp"

namespace korvane {
namespace {

const std::filesystem::path kResources = std::filesystem::path(KORVANE_SOURCE_DIR) / "resources";

TEST(LocalizationKeyTest, EveryKeyHasAnEnglishTextInTheShippedTable) {
  const auto table = platform::LocalizationTable::load(kResources / "localizable.json");
  ASSERT_TRUE(table) << table.error();
  for (LocalizationKey key : allLocalizationKeys()) {
    EXPECT_TRUE(table->contains(rawValue(key))) << rawValue(key);
    EXPECT_FALSE(table->localized(rawValue(key)).empty()) << rawValue(key);
  }
  // No stray texts: every entry of the table belongs to a key.
  EXPECT_EQ(table->size(), allLocalizationKeys().size());
}

// Code that names a key by its text, not through the enumeration, must name one that exists, or
// its screen shows "Not__found".
TEST(LocalizationKeyTest, EveryKeyTextInTheSourcesHasAnEnglishText) {
  const auto table = platform::LocalizationTable::load(kResources / "localizable.json");
  ASSERT_TRUE(table) << table.error();
  const std::regex keyText(R"re("([A-Z][A-Za-z]*__[A-Za-z/]+)")re");
  const std::filesystem::path root(KORVANE_SOURCE_DIR);
  std::size_t found = 0;
  for (const char* folder : {"app", "programs", "tracking"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const auto extension = entry.path().extension();
      if (extension != ".cpp" && extension != ".hpp") continue;
      std::ifstream file(entry.path());
      for (std::string line; std::getline(file, line);) {
        if (line.find_first_not_of(" \t") == line.find("//")) continue;  // a comment line
        for (std::sregex_iterator match(line.begin(), line.end(), keyText), end; match != end;
             ++match) {
          const std::string key = (*match)[1];
          if (key == "Not__found") continue;  // the text of a missing key
          ++found;
          EXPECT_TRUE(table->contains(key)) << key << " in " << entry.path();
        }
      }
    }
  }
  // The scan reached the key table at least.
  std::size_t keyTexts = 0;
  for (LocalizationKey key : allLocalizationKeys()) {
    keyTexts += rawValue(key).find("__") != std::string_view::npos;
  }
  EXPECT_GE(found, keyTexts);
}

TEST(LocalizationKeyTest, RawValuesRoundTripAndAreUnique) {
  std::unordered_set<std::string_view> seen;
  for (LocalizationKey key : allLocalizationKeys()) {
    EXPECT_TRUE(seen.insert(rawValue(key)).second) << rawValue(key);
    EXPECT_EQ(localizationKeyFromRawValue(rawValue(key)), key);
  }
  EXPECT_EQ(rawValue(LocalizationKey::gpsSignalStatusSignalOff), "GPSSignalStatus_SignalOff");
  EXPECT_EQ(rawValue(LocalizationKey::compassDirectionsNA), "CompassDirections__N/A");
  EXPECT_EQ(localizationKeyFromRawValue("common__StartInfo"), std::nullopt);  // case-sensitive
}

TEST(LocalizationKeyTest, LookupGoesThroughTheMainTable) {
  // The test runner points KORVANE_RESOURCES at the source tree's resources.
  EXPECT_EQ(localized(LocalizationKey::actionOK), "OK");
  EXPECT_EQ(platform::localizedString("RouteDefaultName__NoSuchKey"), "Not__found");
}

TEST(ImageKeysTest, FromRawValueMatchesAssetNamesExactly) {
  struct Row {
    const char* raw;
    std::optional<ImageKeys> expected;
  };
  const Row rows[] = {
      {"tabBarBackground", ImageKeys::tabBarBackground},               // same name as the case
      {"TabBarBackground", std::nullopt},                              // case-sensitive
      {"backgroundWithGradient", ImageKeys::backgroundWithGradientP},  // asset name, not case
      {"backgroundWithGradientP", std::nullopt},  // a case name is no asset name
      {"ic_active_location_arrow", ImageKeys::icUserLocation},
      {"mapFollowUserHeadingIcon", ImageKeys::isFollowUserHeading},
      {"ic_settings_Alarm", ImageKeys::icSettingsAlarm},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(imageKeyFromRawValue(row.raw), row.expected) << row.raw;
  }
}

TEST(ImageKeysTest, AssetNamesAreUniqueAndRoundTrip) {
  std::unordered_set<std::string_view> seen;
  for (ImageKeys key : allImageKeys()) {
    EXPECT_TRUE(seen.insert(rawValue(key)).second) << rawValue(key);
    EXPECT_EQ(imageKeyFromRawValue(rawValue(key)), key);
  }
  EXPECT_EQ(allImageKeys().size(), 38u);
}

TEST(ImageKeysTest, EveryKeyHasAnAssetThatDraws) {
  // A key without its SVG would stop the program the first time a screen shows it.
  for (ImageKeys key : allImageKeys()) {
    const auto image = imageNamedIfPresent(rawValue(key));
    ASSERT_NE(image, nullptr) << rawValue(key);
    EXPECT_GT(image->size().width, 0) << rawValue(key);
  }
}

}  // namespace
}  // namespace korvane
