/*
 * Runs the app's settings facade over a real defaults file in a temporary folder, with mocked
 * analytics and a recording log. Building the facade stands for a launch: it may choose a speed
 * unit and replace an old map type, and the tests check what that stores, reports and logs. The
 * setters are then checked for storing their value and for reporting it where a user property
 * belongs to it. Values are read back through a newly built store, so that they have to come from
 * the file and not from an object still in memory.
 */
#include "app/storage/app_user_settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/localization/localization.hpp"
#include "tests/support/recording_log_writer.hpp"

namespace korvane {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::StrictMock;
using trellium::Units;

// Tests wrap this in StrictMock where an unexpected call must fail, and in NiceMock where the
// calls do not matter.
class MockAnalyticsLogger : public IAnalyticsLogger {
 public:
  MOCK_METHOD(void, logRouteStart, (TripOrigin), (override));
  MOCK_METHOD(void, logRouteStartShortcut, (), (override));
  MOCK_METHOD(void, logRouteEnded, (const trellium::Route&, TripEnding, TripOrigin), (override));
  MOCK_METHOD(void, logRouteDeleted, (const trellium::Route&), (override));
  MOCK_METHOD(void, logRecordedRoutesOnce, (std::span<const trellium::RoutePtr>), (override));
  MOCK_METHOD(void, logExportTrip, (std::string_view), (override));
  MOCK_METHOD(void, logShareTrip, (), (override));
  MOCK_METHOD(void, logRateAction, (), (override));
  MOCK_METHOD(void, logReviewPrompt, (), (override));
  MOCK_METHOD(void, logAlertNoDataImpression, (), (override));
  MOCK_METHOD(void, logAlertNoDataResume, (), (override));
  MOCK_METHOD(void, logAlertNoDataDelete, (), (override));
  MOCK_METHOD(void, setSpeedometerView, (SpeedometerType), (override));
  MOCK_METHOD(void, setOdometerView, (OdometerType), (override));
  MOCK_METHOD(void, setDigitalSpeedView, (bool), (override));
  MOCK_METHOD(void, setSpeedometerScale, (SpeedometerScaleEnum), (override));
  MOCK_METHOD(void, setMeasurementSystem, (Units), (override));
  MOCK_METHOD(void, setAverageSpeedType, (SettingsAverageSpeedType), (override));
  MOCK_METHOD(void, setICloud, (bool), (override));
  MOCK_METHOD(void, setStatistics, (const trellium::RoutesStatistics&), (override));
  MOCK_METHOD(void, setAppearanceProperties, (const trellium::RoutesStatistics&), (override));
};

// Each test has a folder of its own, while all launches within a test share the file in it and one
// log.
class AppUserSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::files::makeTemporaryDirectory("user-settings").value();
    logger_ = std::make_shared<korvane::testing_support::RecordingLogWriter>();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The store as a launch builds it, over the same file every time.
  std::shared_ptr<DefaultsStorage> launchStore() const {
    // Each call builds a new UserDefaults, so a value set through one store shows up in the next
    // only if it reached the file.
    return std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder_ / "standard.json"));
  }

  // The template takes a pointer to either kind of mock as it is. The default locale is a metric
  // one, so a first launch without a locale argument chooses km.
  template <class Analytics>
  std::unique_ptr<AppUserSettings> makeSettings(std::shared_ptr<IDefaultsStorage> store,
                                                std::shared_ptr<Analytics> analytics,
                                                const char* locale = "de_DE") {
    return std::make_unique<AppUserSettings>(std::move(store), std::move(analytics), logger_,
                                             platform::Locale(locale));
  }

  std::filesystem::path folder_;
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> logger_;
};

TEST_F(AppUserSettingsTest, FirstLaunchChoosesTheUnitByTheLocale) {
  struct Case {
    const char* locale;
    Units expected;
    const char* system;
  };
  const Case cases[] = {
      {"de_DE", Units::km, "metric"},
      {"en_US", Units::miles, "english"},  // the US measurement system
      {"es_US", Units::miles, "english"},
      {"en_GB", Units::km, "metric"},  // the UK's mixed system counts as metric
      {"ja_JP", Units::km, "metric"},
  };
  for (const Case& c : cases) {
    // Without this only the first case would be a first launch: en_US would find the km that de_DE
    // left in the file and keep it.
    std::filesystem::remove(folder_ / "standard.json");
    logger_->clear();
    auto store = launchStore();
    auto analytics = std::make_shared<StrictMock<MockAnalyticsLogger>>();
    // The action runs inside the analytics call, so it sees the store as it is at that moment and
    // proves the order, which a check after the launch could not.
    EXPECT_CALL(*analytics, setMeasurementSystem(c.expected)).WillOnce([&] {
      EXPECT_EQ(store->speedUnitType(), c.expected) << "stored before analytics";
    });
    auto settings = makeSettings(store, analytics, c.locale);
    EXPECT_EQ(settings->speedUnitType(), c.expected) << c.locale;
    EXPECT_EQ(launchStore()->speedUnitType(), c.expected) << c.locale << ": stored";
    const auto lines = logger_->lines();
    // One line also means that the map type step logged nothing, as the default needs no change.
    // The assertion guards the access to the first line below.
    ASSERT_EQ(lines.size(), 1u) << c.locale;
    const auto& line = lines[0];
    EXPECT_EQ(line.priority, LogPriority::debug);
    EXPECT_EQ(line.message, std::string("Initial setup ") + c.system + " based on " + c.locale);
    EXPECT_EQ(line.function, "updateSpeedUnitTypeIfNeeded()");
    // Only the end is compared, as the folders before it depend on where the source was built.
    EXPECT_TRUE(line.file.ends_with("app_user_settings.cpp")) << line.file;
  }
}

TEST_F(AppUserSettingsTest, AChosenUnitIsLeftAloneAndSiIsReplacedAtTheNextLaunch) {
  launchStore()->setSpeedUnitType(Units::knots);
  // The locale would give miles, so a launch that ignored the stored knots would call analytics
  // and fail here.
  auto quiet = std::make_shared<StrictMock<MockAnalyticsLogger>>();  // no call expected
  auto settings = makeSettings(launchStore(), quiet, "en_US");
  EXPECT_EQ(settings->speedUnitType(), Units::knots);
  EXPECT_TRUE(logger_->lines().empty());

  // A stored si does not count as a choice: the same locale that left knots alone now replaces it
  // with miles.
  launchStore()->setSpeedUnitType(Units::si);  // as if stored explicitly
  auto analytics = std::make_shared<StrictMock<MockAnalyticsLogger>>();
  EXPECT_CALL(*analytics, setMeasurementSystem(Units::miles));
  settings = makeSettings(launchStore(), analytics, "en_US");
  EXPECT_EQ(settings->speedUnitType(), Units::miles);
}

TEST_F(AppUserSettingsTest, StandardMapTypeBecomesMutedStandard) {
  struct Case {
    std::optional<MapTypeRawValue> stored;  // nothing: first launch
    MapTypeRawValue expected;
    bool logged;
  };
  const Case cases[] = {
      {0, 5, true},              // the old standard map
      {std::nullopt, 5, false},  // the registered default is already 5
      {1, 1, false},
      {9, 9, false},  // above 5, even naming no map type: left alone
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder_ / "standard.json");
    logger_->clear();
    if (c.stored) {
      auto store = launchStore();
      // Stored before the facade is built, because the replacement happens while it is being
      // built: 0 must read as 5 straight afterwards.
      store->setMapType(*c.stored);
      store->setSpeedUnitType(Units::km);  // keeps the unit step out of the log
    }
    // The case with nothing stored still has its unit chosen and reported, which a strict mock
    // would reject.
    auto settings = makeSettings(launchStore(), std::make_shared<NiceMock<MockAnalyticsLogger>>());
    EXPECT_EQ(settings->mapType(), c.expected);
    EXPECT_EQ(launchStore()->mapType(), c.expected);
    const auto lines = logger_->lines();
    // With nothing stored the log is not empty, as it holds the line about the unit, so the
    // message itself has to be compared. The test for emptiness comes first because back() needs
    // an element.
    const bool logged = !lines.empty() && lines.back().message == "Updated MapType";
    // 999 only stands for "nothing stored" in the failure text.
    EXPECT_EQ(logged, c.logged) << "stored " << c.stored.value_or(999);
    if (logged) {
      EXPECT_EQ(lines.back().function, "updateMapTypeIfNeeded()");
    }
  }
}

TEST_F(AppUserSettingsTest, AssignmentsStoreThenSetTheirUserProperty) {
  auto store = launchStore();
  auto analytics = std::make_shared<StrictMock<MockAnalyticsLogger>>();
  // The file is still empty, so building the facade reports the unit chosen for de_DE before any
  // setter runs.
  EXPECT_CALL(*analytics, setMeasurementSystem(Units::km));  // first launch
  auto settings = makeSettings(store, analytics);

  EXPECT_CALL(*analytics, setMeasurementSystem(Units::knots));
  settings->setSpeedUnitType(Units::knots);
  EXPECT_CALL(*analytics, setAverageSpeedType(SettingsAverageSpeedType::overall));
  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  // As with the unit at first launch, the check inside the call shows that the value is stored
  // before it is reported.
  EXPECT_CALL(*analytics, setSpeedometerView(SpeedometerType::digital)).WillOnce([&] {
    EXPECT_EQ(store->speedometerType(), SpeedometerType::digital);
  });
  settings->setSpeedometerType(SpeedometerType::digital);
  // Both odometer settings report through setOdometerView, so they get different values, all and
  // off, to tell one call from the other.
  EXPECT_CALL(*analytics, setOdometerView(OdometerType::all));
  settings->setAnalogSpeedometerOdometerType(OdometerType::all);
  EXPECT_CALL(*analytics, setOdometerView(OdometerType::off));
  settings->setDigitalSpeedometerOdometerType(OdometerType::off);
  EXPECT_CALL(*analytics, setDigitalSpeedView(true));
  settings->setShowSpeedometerDigitalSpeed(true);
  EXPECT_CALL(*analytics, setSpeedometerScale(SpeedometerScaleEnum::walking)).WillOnce([&] {
    EXPECT_EQ(store->speedometerScale(), SpeedometerScaleEnum::walking);
  });
  settings->setSpeedometerScale(SpeedometerScaleEnum::walking);
  EXPECT_CALL(*analytics, setICloud(true));
  settings->setIsICloudSyncEnabled(true);

  // These only store (the strict mock fails on any call).
  settings->setLocationType(SettingsLocationType::coordinates);
  settings->setOrientationLockType(OrientationLockType::horizontal);
  settings->setMaxSpeedIndicatorIsOn(true);
  settings->setAvgSpeedIndicatorIsOn(true);
  settings->setShowSpeedDecimalPointIsOn(true);
  // A 0 here would come back as 5, since the next launch replaces it; 2 is left alone.
  settings->setMapType(2);
  settings->setIsPrivacyPolicyConsent(true);
  settings->setIsOnboardingShowed(true);
  settings->setDontShowHUDAlertAgain(true);

  // Every value reads back through a new launch's store and facade.
  auto again = makeSettings(launchStore(), std::make_shared<StrictMock<MockAnalyticsLogger>>());
  // This launch has a strict mock with no expectations, so finding knots stored it must neither
  // choose a unit nor report one.
  EXPECT_EQ(again->speedUnitType(), Units::knots);
  EXPECT_EQ(again->averageSpeedType(), SettingsAverageSpeedType::overall);
  EXPECT_EQ(again->speedometerType(), SpeedometerType::digital);
  EXPECT_EQ(again->analogSpeedometerOdometerType(), OdometerType::all);
  EXPECT_EQ(again->digitalSpeedometerOdometerType(), OdometerType::off);
  EXPECT_TRUE(again->showSpeedometerDigitalSpeed());
  EXPECT_EQ(again->speedometerScale(), SpeedometerScaleEnum::walking);
  EXPECT_TRUE(again->isICloudSyncEnabled());
  EXPECT_EQ(again->locationType(), SettingsLocationType::coordinates);
  EXPECT_EQ(again->orientationLockType(), OrientationLockType::horizontal);
  EXPECT_TRUE(again->maxSpeedIndicatorIsOn());
  EXPECT_TRUE(again->avgSpeedIndicatorIsOn());
  EXPECT_TRUE(again->showSpeedDecimalPointIsOn());
  EXPECT_EQ(again->mapType(), 2u);
  EXPECT_TRUE(again->isPrivacyPolicyConsent());
  EXPECT_TRUE(again->isOnboardingShowed());
  EXPECT_TRUE(again->dontShowHUDAlertAgain());
}

TEST_F(AppUserSettingsTest, TheUnitProviderReadsTheFacade) {
  // Shared because the provider is handed the settings too, and the test changes them later
  // through its own pointer.
  auto settings = std::shared_ptr<AppUserSettings>(
      makeSettings(launchStore(), std::make_shared<NiceMock<MockAnalyticsLogger>>()));
  // The provider's locale is a US one while the settings chose km for de_DE, so the text below
  // shows that the unit comes from the settings.
  trellium::UnitsProvider provider(
      settings, platform::Locale("en_US"),
      platform::LocalizationTable({{"Units__SpeedKm", "km/h"}, {"Units__SpeedKnots", "kn"}}));
  // The speed is in metres per second: 10 times 3.6 is 36.0 km/h, with one decimal.
  EXPECT_EQ(provider.speedText(10, 1, " "), "36.0 km/h");
  // The provider is not rebuilt, so it has to ask the settings again: 10 times 3600 / 1852 is
  // 19.44, shown as 19.4 knots.
  settings->setSpeedUnitType(Units::knots);
  EXPECT_EQ(provider.speedText(10, 1, " "), "19.4 kn");
}

}  // namespace
}  // namespace korvane
