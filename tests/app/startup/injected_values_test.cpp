// The dependency container: the key table's slots, read through InjectedValues and Injected
// fields; what the service assembly registers in it; and how long the slots hold it (as long as
// the app's registration, held by the application delegate).

#include "app/startup/injected_values.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/bridge/watch_session.hpp"
#include "app/core/app_log_writer.hpp"
#include "app/services/advertisement_service.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/store_review_helper.hpp"
#include "app/startup/injected.hpp"
#include "app/startup/injected_registration.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/testing/task_environment.hpp"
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

// Runs in this process, after whatever tests ran before it: every app they launched, and every
// registration they opened, has ended and emptied the slots.
TEST(InjectedValuesDeathTest, ARequiredKeyReadBeforeTheAssemblyStopsTheProgram) {
  EXPECT_DEATH(InjectedValues::storeReview.get(),
               "InjectedValues.storeReview was read while empty");
  EXPECT_DEATH(
      Injected<InjectedValues::settings> {} -> isICloudSyncEnabled(), "InjectedValues.settings");
  EXPECT_DEATH(TripScreenMaker{}.log(), "InjectedValues.logger");
}

TEST(InjectedValuesTest, FieldsOverOneKeySeeOneObjectAndReadItOnEveryUse) {
  platform::testing::TaskEnvironment env;
  const InjectedRegistration registration = InjectedRegistration::open();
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

TEST(InjectedRegistrationTest, TheCurrentRegistrationEmptiesTheSlotsWhenItEnds) {
  platform::testing::TaskEnvironment env;
  auto logger = std::make_shared<testing_support::RecordingLogWriter>();
  std::weak_ptr<trellium::ILogWriter> held = logger;
  {
    const InjectedRegistration registration = InjectedRegistration::open();
    InjectedValues::logger.set(std::move(logger));
    InjectedValues::userConsentService.set(nullptr);
    EXPECT_FALSE(held.expired());
  }
  // Nothing of the registration is kept: the slot no longer holds the object.
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(InjectedValues::userConsentService.get(), nullptr);
}

TEST(InjectedRegistrationTest, AnOlderRegistrationEndingLeavesTheNewerOnesSlots) {
  platform::testing::TaskEnvironment env;
  InjectedRegistration older = InjectedRegistration::open();
  InjectedValues::logger.set(std::make_shared<testing_support::RecordingLogWriter>());
  InjectedRegistration newer = InjectedRegistration::open();
  EXPECT_FALSE(older.isCurrent());
  EXPECT_TRUE(newer.isCurrent());
  auto logger = std::make_shared<testing_support::RecordingLogWriter>();
  InjectedValues::logger.set(logger);

  // The app launched first is torn down after the next one started: its slots are the newer's.
  older.end();
  EXPECT_EQ(InjectedValues::logger.get(), logger);
  // A registration moved keeps being the current one; ending the moved-from one does nothing.
  InjectedRegistration held = std::move(newer);
  newer.end();
  EXPECT_EQ(InjectedValues::logger.get(), logger);
  EXPECT_TRUE(held.isCurrent());
  // The newer one ending empties every slot, the ones only the older one wrote included.
  std::weak_ptr<testing_support::RecordingLogWriter> written = logger;
  logger.reset();
  held.end();
  EXPECT_TRUE(written.expired());
  EXPECT_FALSE(held.isCurrent());
}

TEST(InjectedRegistrationDeathTest, AWriteOutsideARegistrationStopsTheProgram) {
  platform::testing::TaskEnvironment env;
  const auto write = [] {
    InjectedValues::logger.set(std::make_shared<testing_support::RecordingLogWriter>());
  };
  EXPECT_DEATH(write(), "InjectedValues.logger was written outside a registration");
  // Nor after one ended: what it would write would outlive the app.
  InjectedRegistration registration = InjectedRegistration::open();
  registration.end();
  EXPECT_DEATH(write(), "InjectedValues.logger was written outside a registration");
}

class ContainerAfterLaunchTest : public shell_test::ShellFixture {};

TEST_F(ContainerAfterLaunchTest, TheAssemblyRegistersEachServiceOfTheTableAndNothingForTheRest) {
  launch();
  EXPECT_TRUE(std::dynamic_pointer_cast<AppLogWriter>(InjectedValues::logger.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<CoreDataProvider>(InjectedValues::databaseProvider.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<AppUserSettings>(InjectedValues::settings.get()));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<trellium::UnitsProvider>(InjectedValues::unitsProvider.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<SavedRoutesService>(InjectedValues::routesService.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<RouteRecorder>(InjectedValues::routeRecorder.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<LocationService>(InjectedValues::locationService.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<WatchSession>(InjectedValues::watchSession.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<AdvertisementService>(InjectedValues::adService.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<AnalyticsLogger>(InjectedValues::analytics.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<StoreReviewHelper>(InjectedValues::storeReview.get()));
  EXPECT_TRUE(std::dynamic_pointer_cast<DefaultsStorage>(InjectedValues::defaults.get()));
  // The units provider converts with the settings the container holds.
  EXPECT_EQ(registeredAs<AppUserSettings>(InjectedValues::settings)->speedUnitType(),
            InjectedValues::unitsProvider.get()->units());
  // No service of the app implements these: every read finds nothing.
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(InjectedValues::userConsentService.get(), nullptr);
    EXPECT_EQ(InjectedValues::notificationsService.get(), nullptr);
    EXPECT_EQ(InjectedValues::realtimeDatabase.get(), nullptr);
  }
}

// The app's services, the store provider among them, end with the app: nothing of the container
// keeps them for the next launch or the end of the process.
TEST_F(ContainerAfterLaunchTest, TheServicesEndWithTheApp) {
  launchToTabs();
  const std::vector<std::weak_ptr<const void>> services = {
      InjectedValues::logger.get(),          InjectedValues::databaseProvider.get(),
      InjectedValues::settings.get(),        InjectedValues::unitsProvider.get(),
      InjectedValues::routesService.get(),   InjectedValues::routeRecorder.get(),
      InjectedValues::locationService.get(), InjectedValues::watchSession.get(),
      InjectedValues::adService.get(),       InjectedValues::analytics.get(),
      InjectedValues::storeReview.get(),     InjectedValues::defaults.get()};
  quit();
  for (std::size_t key = 0; key < services.size(); ++key) {
    EXPECT_TRUE(services[key].expired()) << "the service of key " << key + 1 << " outlived the app";
  }
}

using ContainerAfterLaunchDeathTest = ContainerAfterLaunchTest;

TEST_F(ContainerAfterLaunchDeathTest, ARequiredKeyReadAfterTheAppIsGoneStopsTheProgram) {
  launch();
  ASSERT_TRUE(InjectedValues::routesService.get());
  quit();
  EXPECT_DEATH(InjectedValues::routesService.get(),
               "InjectedValues.routesService was read while empty");
  EXPECT_DEATH(InjectedValues::databaseProvider.get(), "InjectedValues.databaseProvider");
  EXPECT_EQ(InjectedValues::realtimeDatabase.get(), nullptr);

  // The next launch fills the slots again.
  launch();
  EXPECT_TRUE(InjectedValues::routesService.get());
}

}  // namespace
}  // namespace korvane
