/*
 * Checks how typed settings are kept in a key-value file: what a first launch reads, how stored
 * objects of the wrong kind are treated, which keys survive, and how key texts and raw values map
 * to cases. Most tests build a DefaultsStorage over a UserDefaults, act through one and look
 * through the other, or open a second UserDefaults on the same path to see what reached the file.
 * Building the store is itself a step under test, because it registers defaults and removes stale
 * keys, so objects that must exist beforehand are set first. The scale, raw-value and settings-row
 * tests at the end touch no file.
 */
#include "app/storage/defaults_storage.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/storage/settings_option.hpp"
#include "app/storage/speedometer_appearance_option.hpp"
#include "platform/foundation/files.hpp"

namespace korvane {
namespace {

using platform::DefaultsValue;
using trellium::Units;

// Gives each test its own temporary folder, so nothing stored by one test can be read by the next.
class DefaultsStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = platform::files::makeTemporaryDirectory("settings").value(); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A fresh object over the same file, as at the next launch.
  std::shared_ptr<platform::UserDefaults> openDefaults() const {
    // Registered defaults live only in the object they were registered with. Two objects from here
    // share just what was written to standard.json, which is how the tests tell memory from file.
    return std::make_shared<platform::UserDefaults>(folder_ / "standard.json");
  }

  std::filesystem::path folder_;
};

TEST_F(DefaultsStorageTest, FirstLaunchReadsEveryDefault) {
  DefaultsStorage store(openDefaults());
  EXPECT_EQ(store.appLaunches(), 0);
  EXPECT_FALSE(store.wasConsentAsked());
  EXPECT_EQ(store.speedometerType(), SpeedometerType::analog);
  EXPECT_EQ(store.analogSpeedometerOdometerType(), OdometerType::current);
  EXPECT_EQ(store.digitalSpeedometerOdometerType(), OdometerType::current);
  EXPECT_FALSE(store.maxSpeedIndicatorIsOn());
  EXPECT_FALSE(store.avgSpeedIndicatorIsOn());
  EXPECT_FALSE(store.showSpeedometerDigitalSpeed());
  EXPECT_EQ(store.speedometerScale(), SpeedometerScaleEnum::defaultCar);
  EXPECT_FALSE(store.showSpeedDecimalPointIsOn());
  EXPECT_EQ(store.mapType(), 5u);
  EXPECT_EQ(store.speedUnitType(), Units::si);  // until the settings facade chooses
  EXPECT_EQ(store.avgSpeedType(), SettingsAverageSpeedType::moving);
  EXPECT_EQ(store.locationType(), SettingsLocationType::address);
  EXPECT_FALSE(store.isPrivacyPolicyConsent());
  EXPECT_FALSE(store.isOnboardingShowed());
  EXPECT_FALSE(store.isAnalyticsMigrationPerformed());
  EXPECT_FALSE(store.dontShowHUDAlertAgain());
  EXPECT_EQ(store.orientationLockType(), OrientationLockType::auto_);
  EXPECT_FALSE(store.isICloudSyncEnabled());
  // The versions have no default at all, so an absent key reads as no value rather than as an
  // empty text.
  EXPECT_EQ(store.appVersionAtPreviousLaunch(), std::nullopt);
  EXPECT_EQ(store.appVersionAtCurrentLaunch(), std::nullopt);
}

TEST_F(DefaultsStorageTest, RegistersDefaultsWithTheirKindsInMemoryOnly) {
  auto defaults = openDefaults();
  DefaultsStorage store(defaults);
  const auto visible = defaults->dictionaryRepresentation();
  // The key table has 22 entries and three of them register nothing: 22 - 3 = 19. A new key with a
  // default changes this number and the 22 in KeyTextsAndExactLookup.
  EXPECT_EQ(visible.size(), 19u);  // every key but the speed unit and the two versions
  EXPECT_EQ(visible.at("kMapType"), DefaultsValue(std::uint64_t{5}));          // unsigned
  // Raw value 3 is defaultCar, the preset that the getter returns on a first launch.
  EXPECT_EQ(visible.at("kSpeedometerScale"), DefaultsValue(std::int64_t{3}));  // raw value
  EXPECT_EQ(visible.at("kAppLaunches"), DefaultsValue(std::int64_t{0}));
  EXPECT_EQ(visible.at("kWasConsentAsked"), DefaultsValue(false));
  EXPECT_EQ(visible.count("kSpeedUnitType"), 0u);
  EXPECT_EQ(visible.count("kAppVersionAtPreviousLaunch"), 0u);
  EXPECT_EQ(openDefaults()->dictionaryRepresentation().size(), 0u);  // nothing was written
}

// Each row stores an object under a key, then reads the setting through a fresh store.
TEST_F(DefaultsStorageTest, StoredObjectsOfTheWrongKindReadAsTheDefault) {
  // One row of the table below; `what` is printed when the row fails, since all rows share the
  // same two checks.
  struct Case {
    const char* what;
    const char* key;
    DefaultsValue stored;
    // Each lambda has a type of its own; std::function lets them all sit in one array.
    std::function<bool(const DefaultsStorage&)> readsAsExpected;
  };
  // An enum setting needs a signed raw value that names a case: the scales run from 0 to 8, so 9
  // falls back. A flag accepts only a boolean, and a count accepts whole numbers of either sign
  // kind but neither true nor 2.0. Rows that expect 77, 2, 7 or overall hold acceptable objects,
  // and show that the getters do not simply answer with the default.
  const Case cases[] = {
      {"scale 9 is no preset", "kSpeedometerScale", std::int64_t{9},
       [](const auto& s) { return s.speedometerScale() == SpeedometerScaleEnum::defaultCar; }},
      {"speedometer type 2", "kSpeedometerType", std::int64_t{2},
       [](const auto& s) { return s.speedometerType() == SpeedometerType::analog; }},
      {"orientation -1", "kOrientationLockType", std::int64_t{-1},
       [](const auto& s) { return s.orientationLockType() == OrientationLockType::auto_; }},
      {"a string where a flag is due", "kAvgSpeedIndicatorIsOn", "yes",
       [](const auto& s) { return !s.avgSpeedIndicatorIsOn(); }},
      {"1 is not true", "kIsICloudSyncEnabled", std::int64_t{1},
       [](const auto& s) { return !s.isICloudSyncEnabled(); }},
      {"negative map type", "kMapType", std::int64_t{-1},
       [](const auto& s) { return s.mapType() == 5u; }},
      {"map type as text", "kMapType", "3", [](const auto& s) { return s.mapType() == 5u; }},
      {"any unsigned map type is kept", "kMapType", std::uint64_t{77},
       [](const auto& s) { return s.mapType() == 77u; }},
      {"a non-negative signed map type", "kMapType", std::int64_t{2},
       [](const auto& s) { return s.mapType() == 2u; }},
      {"a flag where a count is due", "kAppLaunches", true,
       [](const auto& s) { return s.appLaunches() == 0; }},
      {"a fraction where a count is due", "kAppLaunches", 2.0,
       [](const auto& s) { return s.appLaunches() == 0; }},
      {"an unsigned count", "kAppLaunches", std::uint64_t{7},
       [](const auto& s) { return s.appLaunches() == 7; }},
      {"unit 4", "kSpeedUnitType", std::int64_t{4},
       [](const auto& s) { return s.speedUnitType() == Units::si; }},
      {"a number where a version is due", "kAppVersionAtPreviousLaunch", std::int64_t{12},
       [](const auto& s) { return s.appVersionAtPreviousLaunch() == std::nullopt; }},
      {"average speed 1", "kAvgSpeedType", std::int64_t{1},
       [](const auto& s) { return s.avgSpeedType() == SettingsAverageSpeedType::overall; }},
  };
  for (const Case& c : cases) {
    // Each row starts without a file, so objects stored by earlier rows are gone.
    std::filesystem::remove(folder_ / "standard.json");
    auto defaults = openDefaults();
    // The object goes in before the store is built, so registration and key removal both meet it.
    defaults->set(c.stored, c.key);
    DefaultsStorage store(defaults);
    EXPECT_TRUE(c.readsAsExpected(store)) << c.what;
    // Falling back happens on reading only: the unusable object is neither replaced by the default
    // nor removed.
    EXPECT_EQ(defaults->object(c.key), c.stored) << c.what << ": the stored object stays";
  }
}

TEST_F(DefaultsStorageTest, WritesKeepKindsAndSurviveARestart) {
  {
    // This store ends with the block and the checks below open a second UserDefaults, so the
    // values they see have come through the file.
    DefaultsStorage store(openDefaults());
    store.setAppLaunches(3);
    store.setSpeedometerScale(SpeedometerScaleEnum::ferrari);
    store.setMapType(7);
    store.setSpeedUnitType(Units::knots);
    store.setIsICloudSyncEnabled(true);
    store.setAppVersionAtCurrentLaunch("2.4.1");
    store.setAppVersionAtPreviousLaunch("2.4.0");
  }
  auto defaults = openDefaults();
  // The kind has to survive the file as well as the number: 7 returns as unsigned, while the
  // scale's raw value 4 returns as signed.
  EXPECT_EQ(defaults->object("kMapType"), DefaultsValue(std::uint64_t{7}));
  EXPECT_EQ(defaults->object("kSpeedometerScale"), DefaultsValue(std::int64_t{4}));
  EXPECT_EQ(defaults->object("kIsICloudSyncEnabled"), DefaultsValue(true));
  EXPECT_EQ(defaults->object("kAppVersionAtCurrentLaunch"), DefaultsValue("2.4.1"));

  DefaultsStorage store(defaults);
  EXPECT_EQ(store.appLaunches(), 3);
  EXPECT_EQ(store.speedometerScale(), SpeedometerScaleEnum::ferrari);
  EXPECT_EQ(store.mapType(), 7u);
  EXPECT_EQ(store.speedUnitType(), Units::knots);
  EXPECT_TRUE(store.isICloudSyncEnabled());
  EXPECT_EQ(store.appVersionAtPreviousLaunch(), "2.4.0");

  store.setAppVersionAtPreviousLaunch(std::nullopt);  // no value removes the key
  // With no default registered for this key, nothing shows through once the stored version is
  // gone.
  EXPECT_EQ(defaults->object("kAppVersionAtPreviousLaunch"), std::nullopt);
  EXPECT_EQ(store.appVersionAtPreviousLaunch(), std::nullopt);
}

TEST_F(DefaultsStorageTest, RegistrationNeverOverwritesAStoredValue) {
  auto defaults = openDefaults();
  // A stored false equals what an absent flag reads as, so the object is checked too. The type 1
  // is digital, unlike the default analog, so reading digital proves that the stored value won.
  defaults->set(false, "kIsICloudSyncEnabled");
  defaults->set(std::int64_t{1}, "kSpeedometerType");
  DefaultsStorage store(defaults);
  EXPECT_FALSE(store.isICloudSyncEnabled());
  EXPECT_EQ(defaults->object("kIsICloudSyncEnabled"), DefaultsValue(false));
  EXPECT_EQ(store.speedometerType(), SpeedometerType::digital);

  // Later launches register again; the stored values still win.
  DefaultsStorage again(openDefaults());
  EXPECT_EQ(again.speedometerType(), SpeedometerType::digital);
  // Analog is also the default. Writing it must still displace the stored 1, or the object opened
  // next would read digital.
  again.setSpeedometerType(SpeedometerType::analog);
  EXPECT_EQ(DefaultsStorage(openDefaults()).speedometerType(), SpeedometerType::analog);
}

TEST_F(DefaultsStorageTest, RemovesOnlyUnknownKeysThatBeginWithLowercaseK) {
  {
    // These objects are written through a separate UserDefaults, so the store below finds them in
    // the file as leftovers of an earlier run.
    auto defaults = openDefaults();
    defaults->set(true, "kOldFeatureFlag");           // left by an older version: removed
    defaults->set(std::int64_t{1}, "k");              // "k" itself qualifies
    defaults->set(true, "KOldFeatureFlag");           // capital K: stays
    defaults->set(std::int64_t{42}, "currentRoute");  // read by the store migration: stays
    defaults->set("en", "AppleLanguages");            // the platform's own: stays
    defaults->set(true, "kspeedometerType");          // a table key in the wrong case: removed
    defaults->set("garbage", "kMapType");             // table keys stay whatever they hold
    defaults->set(std::int64_t{9}, "kSpeedometerScale");
  }
  auto defaults = openDefaults();
  // The constructor does the removal; no further call is needed before the checks.
  DefaultsStorage store(defaults);
  EXPECT_EQ(defaults->object("kOldFeatureFlag"), std::nullopt);
  EXPECT_EQ(defaults->object("k"), std::nullopt);
  EXPECT_EQ(defaults->object("kspeedometerType"), std::nullopt);
  EXPECT_EQ(defaults->object("KOldFeatureFlag"), DefaultsValue(true));
  EXPECT_EQ(defaults->object("currentRoute"), DefaultsValue(std::int64_t{42}));
  EXPECT_EQ(defaults->object("AppleLanguages"), DefaultsValue("en"));
  // The text cannot be read as a map type, yet the key is in the table, and removal goes by the
  // key alone.
  EXPECT_EQ(defaults->object("kMapType"), DefaultsValue("garbage"));
  EXPECT_EQ(defaults->object("kSpeedometerScale"), DefaultsValue(std::int64_t{9}));
  // The first object is still open here, so the removal reached the file without waiting for it to
  // be destroyed.
  EXPECT_EQ(openDefaults()->object("kOldFeatureFlag"), std::nullopt);  // removed from the file
}

TEST(DefaultsStorageKeyTest, KeyTextsAndExactLookup) {
  ASSERT_EQ(kAllDefaultsStorageKeys.size(), 22u);
  for (const DefaultsStorageKey key : kAllDefaultsStorageKeys) {
    const std::string_view text = keyString(key);
    // Removal looks only at keys with a lowercase k. A text with another first letter would stay
    // in the file for good once its key left the table.
    EXPECT_TRUE(text.starts_with('k')) << text;
    EXPECT_EQ(defaultsStorageKey(text), key) << text;
  }
  // The stored text is not always built from the case name. Changing a text would cut users off
  // from the value saved under the old one.
  EXPECT_EQ(keyString(DefaultsStorageKey::isAnalyticsMigrationPerformed), "kAnalyticsMigration");
  EXPECT_EQ(keyString(DefaultsStorageKey::dontShowHUDAlertAgain), "kDontShowHUDAlertAgain");
  EXPECT_EQ(defaultsStorageKey("kIsAnalyticsMigrationPerformed"), std::nullopt);
  EXPECT_EQ(defaultsStorageKey("KMapType"), std::nullopt);
}

TEST(StorageTest, ReadModifyWriteAndOptionalData) {
  const auto folder = platform::files::makeTemporaryDirectory("storage").value();
  auto defaults = std::make_shared<platform::UserDefaults>(folder / "suite.json");
  // No default is registered here; the 0 is what get() and modify() start from while the key is
  // absent.
  Storage<std::int64_t> launches("kAppLaunches", 0, defaults);
  // modify() hands the current value to the function by reference and stores the result, so two
  // calls go 0, 1, 2.
  launches.modify([](std::int64_t& value) { ++value; });
  launches.modify([](std::int64_t& value) { ++value; });
  EXPECT_EQ(launches.get(), 2);

  Storage<std::optional<platform::Data>> payload("kLastTrip", std::nullopt, defaults,
                                                 RegistersDefault::yes);
  EXPECT_EQ(payload.get(), std::nullopt);
  EXPECT_EQ(defaults->object("kLastTrip"), std::nullopt);  // "no value" registers nothing
  payload.set(platform::Data{1, 2, 3});
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(payload.get(), (platform::Data{1, 2, 3}));
  payload.set(std::nullopt);
  EXPECT_EQ(defaults->object("kLastTrip"), std::nullopt);
  // There is no fixture here, so the test removes its own folder; failed EXPECT checks do not stop
  // it from getting this far.
  std::filesystem::remove_all(folder);
}

TEST(SpeedometerTypesTest, ScaleMaximaByUnitFamily) {
  // Rows: the nine presets in raw-value order; columns: si, km, miles, knots.
  const int expected[9][4] = {
      {24, 24, 24, 24},         {60, 60, 48, 48},       {120, 120, 96, 96},
      {240, 240, 120, 120},     {360, 360, 240, 240},   {480, 480, 300, 300},
      {600, 600, 420, 420},     {1200, 1200, 840, 720},  // sound speed: knots differ from miles
      {3600, 3600, 2400, 2400},
  };
  const auto presets = allCases<SpeedometerScaleEnum>();
  // An ASSERT, because the loop uses the preset's position as a row of `expected`, and a tenth
  // preset would read past the table.
  ASSERT_EQ(presets.size(), 9u);
  EXPECT_EQ(presets.front(), SpeedometerScaleEnum::walking);
  EXPECT_EQ(presets.back(), SpeedometerScaleEnum::fastestPlane);
  for (std::size_t row = 0; row < presets.size(); ++row) {
    for (std::size_t column = 0; column < trellium::kAllUnits.size(); ++column) {
      // The columns follow the order of kAllUnits. Row 3, defaultCar, gives 240 for km and 120 for
      // miles.
      const int top = maxValue(presets[row], trellium::kAllUnits[column]);
      EXPECT_EQ(top, expected[row][column])
          << caseName(presets[row]) << " in " << trellium::caseName(trellium::kAllUnits[column]);
      // For example 420 / 12 = 35 and 300 / 12 = 25; a maximum such as 250 would give a fractional
      // step.
      EXPECT_EQ(top % 12, 0);  // the dial's twelve steps are whole numbers
    }
  }
}

TEST(SpeedometerTypesTest, RawValuesOutsideTheCasesGiveNothing) {
  // Nine presets take the raw values 0 to 8, so 8 is the last valid one and 9 the first outside.
  EXPECT_EQ(fromRawValue<SpeedometerScaleEnum>(8), SpeedometerScaleEnum::fastestPlane);
  EXPECT_EQ(fromRawValue<SpeedometerScaleEnum>(9), std::nullopt);
  EXPECT_EQ(fromRawValue<SpeedometerScaleEnum>(-1), std::nullopt);
  EXPECT_EQ(fromRawValue<OdometerType>(3), std::nullopt);
  EXPECT_EQ(fromRawValue<OrientationLockType>(2), OrientationLockType::horizontal);
  EXPECT_EQ(fromRawValue<SettingsLocationType>(2), std::nullopt);
  // The enumerator needs its underscore because auto is a C++ keyword; the name given out has
  // none.
  EXPECT_EQ(caseName(OrientationLockType::auto_), "auto");
  EXPECT_EQ(caseName(SettingsAverageSpeedType::overall), "overall");
}

TEST(SpeedometerTypesDeathTest, APresetOutsideTheTableStops) {
  // fromRawValue() answers 9 with no value, but maxValue() ends the process, so raw numbers must
  // be converted before they get here. EXPECT_DEATH runs the call in a child process and matches
  // its error output.
  EXPECT_DEATH(maxValue(static_cast<SpeedometerScaleEnum>(9), trellium::Units::km),
               "Missed scale value");
}

TEST(SettingsOptionTest, PlainRowsAreTheOnesWithoutAValue) {
  EXPECT_TRUE(SettingsOption{SettingsOption::RateUs{}}.isPlainRow());
  EXPECT_TRUE(SettingsOption{SettingsOption::Orientation{}}.isPlainRow());
  EXPECT_FALSE(SettingsOption{SettingsOption::ICloudSync{true}}.isPlainRow());
  // The outer Units is the row type nested in SettingsOption, the inner one the trellium enum. The
  // same row with another value is unequal.
  EXPECT_NE(SettingsOption{SettingsOption::Units{Units::km}},
            SettingsOption{SettingsOption::Units{Units::miles}});
  // The reverse case: both hold true, but they are different rows, so equality must compare the
  // row as well as its value.
  EXPECT_NE(SpeedometerAppearanceOption{SpeedometerAppearanceOption::Odometer{true}},
            SpeedometerAppearanceOption{SpeedometerAppearanceOption::DecimalPoint{true}});
}

}  // namespace
}  // namespace korvane
