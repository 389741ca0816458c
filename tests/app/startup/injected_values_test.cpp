// The dependency container: the key table's slots, read through InjectedValues and Injected
// fields; and what the service assembly registers in it.

#include "app/startup/injected_values.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "app/bridge/watch_session.hpp"
#include "app/core/app_log_writer.hpp"
#include "app/services/advertisement_service.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/store_review_helper.hpp"
#include "app/startup/injected.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {
namespace {

/// Two unrelated users of one key, as the composition root's classes declare them.
class TripScreenMaker {
 public:
  void log() { _logger->write(LogPriority::info, "screen"); }
  Injected<InjectedValues::logger> _logger;
};

class StoreLoader {
 public:
  void log() { _logger->write(LogPriority::info, "store"); }
  Injected<InjectedValues::logger> _logger;
};

TEST(InjectedValuesDeathTest, ARequiredKeyReadBeforeTheAssemblyStopsTheProgram) {
  // Run in a fresh process, where no test has assembled the services yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(InjectedValues::storeReview.get(), "InjectedValues.storeReview was read before");
  EXPECT_DEATH(
      Injected<InjectedValues::settings> {} -> isICloudSyncEnabled(), "InjectedValues.settings");
  EXPECT_DEATH(TripScreenMaker{}.log(), "InjectedValues.logger");
}

TEST(InjectedValuesTest, FieldsOverOneKeySeeOneObjectAndReadItOnEveryUse) {
  auto first = std::make_shared<testing_support::RecordingLogWriter>();
  InjectedValues::logger.set(first);
  TripScreenMaker screen;
  StoreLoader store;
  EXPECT_EQ(screen._logger.get(), store._logger.get());
  screen.log();
  store.log();
  EXPECT_EQ(first->lines().size(), 2u);

  // A value stored through one field is what the other reads next: nothing is cached.
  auto second = std::make_shared<testing_support::RecordingLogWriter>();
  screen._logger.set(second);
  store.log();
  EXPECT_EQ(second->lines().size(), 1u);
  EXPECT_EQ(first->lines().size(), 2u);
  EXPECT_EQ(InjectedValues::logger.get(), second);
}

class ContainerAfterLaunchTest : public shell_test::ShellFixture {};

TEST_F(ContainerAfterLaunchTest, TheAssemblyRegistersEveryServiceItMadeAndNothingForTheRest) {
  launch();
  const AssembledServices& made = services();
  EXPECT_EQ(InjectedValues::logger.get(), made.logger);
  EXPECT_EQ(InjectedValues::databaseProvider.get(), made.databaseProvider);
  EXPECT_EQ(InjectedValues::settings.get(), made.settings);
  EXPECT_EQ(InjectedValues::unitsProvider.get(), made.unitsProvider);
  EXPECT_EQ(InjectedValues::routesService.get(), made.routesService);
  EXPECT_EQ(InjectedValues::routeRecorder.get(), made.routeRecorder);
  EXPECT_EQ(InjectedValues::locationService.get(), made.locationService);
  EXPECT_EQ(InjectedValues::watchSession.get(), made.watchSession);
  EXPECT_EQ(InjectedValues::adService.get(), made.adService);
  EXPECT_EQ(InjectedValues::analytics.get(), made.analytics);
  EXPECT_EQ(InjectedValues::storeReview.get(), made.storeReview);
  EXPECT_EQ(InjectedValues::defaults.get(), made.defaults);
  // No service of the app implements these: every read finds nothing.
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(InjectedValues::userConsentService.get(), nullptr);
    EXPECT_EQ(InjectedValues::notificationsService.get(), nullptr);
    EXPECT_EQ(InjectedValues::realtimeDatabase.get(), nullptr);
  }
}

}  // namespace
}  // namespace korvane
