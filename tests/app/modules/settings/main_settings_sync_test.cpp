/*
 * Drives the cloud sync switch of the main settings screen with taps, scripted account answers and
 * store reloads, then checks that the stored flag, the switch, the alerts and the saved trips
 * agree. The asynchronous steps are released by hand: answerAccount() lets the account reply and
 * finishReload() lets the store load run, so a test can look at the loading state, or change
 * something, between the two. Tests that count or break reloads wrap the fixture's provider in a
 * ReloadFaultProvider, which has to happen after prepare() and before show().
 */
#include <gtest/gtest.h>

#include "app/kit/switch_indicator_cell.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/settings_url.hpp"
#include "tests/app/modules/settings/main_settings_test_support.hpp"
#include "tests/app/storage/forwarding_database_provider.hpp"

namespace korvane {
namespace {

using K = LocalizationKey;
using platform::CloudAccountStatus;

/// The provider as the screen sees it, with the next reloads made to fail before they start.
class ReloadFaultProvider final : public testing_support::ForwardingDatabaseProvider {
 public:
  using ForwardingDatabaseProvider::ForwardingDatabaseProvider;

  // Counts down by one with each reload that is made to fail; at zero, reloads go through to the
  // wrapped provider.
  int failingReloads = 0;
  std::vector<bool> reloads;  // the cloud flag of each reload asked for

  // The flag is recorded before the failure is decided, so failed requests are listed too. With
  // failingReloads at 1, asking for true and then false leaves {true, false}, though only the
  // second reaches the wrapped provider.
  void reloadContainer(
      bool isCloudEnabled,
      std::function<void(platform::Result<void, platform::StoreError>)> done) override {
    reloads.push_back(isCloudEnabled);
    if (failingReloads == 0)
      return ForwardingDatabaseProvider::reloadContainer(isCloudEnabled, done);
    --failingReloads;
    platform::StoreError error;
    error.code = platform::StoreError::Code::notADatabase;
    error.description = "injected";
    // Posted rather than called here, so the caller has returned before it hears of the failure.
    // The closure copies done and error because both are gone once this function returns.
    platform::DispatchQueue::main().async([done, error] { done(error); });
  }
};

// Opening is split in two so that a test can save trips or swap the provider between loading the
// store and making the screen; open() does both for tests that need neither.
class MainSettingsSyncTest : public testing::MainSettingsScreenFixture {
 protected:
  /// The screen on a store loaded with or without cloud (so with or without the local store
  /// file), after the first account answer.
  void open(bool localStoreFile, CloudAccountStatus status = CloudAccountStatus::available) {
    prepare(localStoreFile, status);
    show();
  }
  /// The store loaded with or without cloud; the screen not made yet.
  void prepare(bool localStoreFile, CloudAccountStatus status = CloudAccountStatus::available) {
    // The status must be in place before show(), which already delivers the first account answer.
    cloud->setAccountStatus(status);
    openStore(localStoreFile);
  }
  /// The screen over the store, after the first account answer.
  void show() {
    // The device comes first: mainSettingsServices() takes its environment from the installed
    // device, and install() drops the previous window and navigation.
    install(platform::DeviceProfile::phone());
    screen = MainSettingsViewController::make(mainSettingsServices(), {});
    present(screen);
    answerAccount();
  }
  /// Runs the store load the screen started and what it posts back.
  void finishReload() {
    held.runAll();
    drain();
  }
  /// A saved trip with identifier `id` and `points` points in the saved store.
  void saveTrip(std::uint64_t id, int points) {
    std::vector<trellium::LocationPointPtr> track;
    // Timestamps start at 100, so two points lie at 100 and 101.
    for (int i = 0; i < points; ++i) track.push_back(storage_test::point(100 + i));
    auto trip = storage_test::route(static_cast<double>(id), track);  // the identifier
    savedStorage->saveRoute(*trip);
    savedStorage->savePoints(trip->locationPointsArray(), id);
    drain();
  }
  // Queries the store file itself, past the app's storage classes. The result is the tool's text
  // with its line end, hence expected values such as "2\n".
  std::string sql(const std::string& query) {
    return storage_test::sqlite3Cli(provider->storeURL(), query);
  }
};

// Runs all 2 x 3 x 2 = 12 combinations of account, trip and local store file: six end with the
// no-account alert, two with the turn-later alert and four with a reload.
TEST_F(MainSettingsSyncTest, TurningSyncOnEndsAsTheAccountTheTripAndTheLocalStoreSay) {
  enum class Outcome { noAccount, turnLater, reloaded };
  struct Case {
    bool available;
    std::optional<RouteManagerState> trip;  // none: no trip
    bool localStoreFile;
    Outcome outcome;
  };
  std::vector<Case> cases;
  for (bool available : {true, false}) {
    for (auto trip :
         {std::optional<RouteManagerState>{}, std::optional{RouteManagerState::recording},
          std::optional{RouteManagerState::suspended}}) {
      for (bool local : {true, false}) {
        // The order of the conditions matters: a missing account wins over everything else. A
        // recording with neither account nor local store file expects noAccount, not turnLater.
        Outcome outcome = !available         ? Outcome::noAccount
                          : (trip && !local) ? Outcome::turnLater
                                             : Outcome::reloaded;
        cases.push_back({available, trip, local, outcome});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "available " << c.available << ", trip " << (c.trip ? rawValue(*c.trip) : -1)
                 << ", local file " << c.localStoreFile);
    open(c.localStoreFile,
         c.available ? CloudAccountStatus::available : CloudAccountStatus::noAccount);
    // The screen is already up when the trip is announced, so the case covers a trip that begins
    // while the settings are open.
    recorder->announce(c.trip ? testing::pausedTrip(2) : nullptr,
                       c.trip.value_or(RouteManagerState::readyToRecord));
    toggleSync();
    answerAccount();
    switch (c.outcome) {
      case Outcome::noAccount:
        // An assertion that ends the test, since the next line dereferences the alert.
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title(), localized(K::alertNoICloudAccessTitle));
        answer(K::actionOK);
        break;
      case Outcome::turnLater:
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->title(), localized(K::alertTurnLaterICloudSyncTitle));
        answer(K::actionOK);
        break;
      case Outcome::reloaded:
        EXPECT_EQ(alert(), nullptr);
        EXPECT_TRUE(screen->isLoading());
        finishReload();
        EXPECT_FALSE(screen->isLoading());
        break;
    }
    // Both alerts must leave the flag and the switch off; only a finished reload turns them on.
    const bool on = c.outcome == Outcome::reloaded;
    EXPECT_EQ(settings->isICloudSyncEnabled(), on);
    EXPECT_EQ(syncCell()->switchButton->isOn(), on);
    // The next case starts afresh.
    screen.reset();
    window.reset();
    // The store is closed before its folder is emptied. Without the emptying, a local store file
    // from one case would still be there in a case that expects none.
    provider->close();
    provider.reset();
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);
    // A reloaded case leaves the flag on, and the next tap would then turn sync off instead of on.
    settings->setIsICloudSyncEnabled(false);
  }
}

TEST_F(MainSettingsSyncTest, OpenSettingsOpensTheAppsPageAndLeavesTheSwitchOff) {
  open(true, CloudAccountStatus::noAccount);
  toggleSync();
  answerAccount();
  answer(K::alertOpenSettings);
  EXPECT_EQ(screenEnvironment->openedURLs,
            std::vector<std::string>{platform::openSettingsURLString});
  EXPECT_FALSE(syncCell()->switchButton->isOn());
  EXPECT_FALSE(settings->isICloudSyncEnabled());
}

TEST_F(MainSettingsSyncTest,
       SyncOnBlocksTouchesUntilLoadedThenForgetsTripZeroButKeepsItsTombstone) {
  open(false);
  saveTrip(0, 3);
  saveTrip(7, 2);
  // Fills the list with both trips first, so that the single trip found at the end shows a removal
  // and not a list that was never loaded.
  routes->reloadRoutes();
  ASSERT_EQ(routes->routes().size(), 2u);
  toggleSync();
  answerAccount();
  ASSERT_TRUE(screen->isLoading());
  EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
  EXPECT_FALSE(screen->activityIndicator()->isHidden());
  EXPECT_EQ(screen->activityIndicator()->frame().size, (platform::Size{60, 60}));
  finishReload();
  drain();  // the removal's writes, then the list's reload
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
  EXPECT_TRUE(screen->activityIndicator()->isHidden());
  EXPECT_TRUE(syncCell()->switchButton->isOn());
  EXPECT_EQ(savedStorage->route(0, WithPoints::no), nullptr);
  ASSERT_NE(savedStorage->route(7, WithPoints::yes), nullptr);
  // The trip itself is gone, but its identifier must stay on record as deleted.
  EXPECT_EQ(savedStorage->deletedIdentifiers(), std::vector<std::uint64_t>{0});
  ASSERT_EQ(routes->routes().size(), 1u);
  EXPECT_EQ(routes->routes()[0]->routeID(), 7u);
  // The queries below read the file directly, so pending writes have to reach it first.
  provider->waitUntilWritesFinished();
  // The file agrees: no header, no point of trip 0; trip 7 keeps its two points.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM RouteInfo WHERE identifier=0"), "0\n");
  // Counts the points of all trips: 3 + 2 were saved, so any point left behind without its header
  // would show here.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM RoutePoint"), "2\n");
  EXPECT_EQ(sql("SELECT identifier FROM RouteInfoDeleted"), "0\n");
}

TEST_F(MainSettingsSyncTest, TurningSyncOffAsksFirst) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    // Set before the screen is made, so that the switch comes up on and the tap turns it off.
    settings->setIsICloudSyncEnabled(true);
    prepare(true);
    saveTrip(0, 2);
    auto counting = std::make_shared<ReloadFaultProvider>(provider);
    // Has to follow prepare(), because openStore() hands the screens the bare provider again.
    useProvider(counting);
    show();
    ASSERT_TRUE(syncCell()->switchButton->isOn());
    toggleSync();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), localized(K::alertTurnOffICloudSyncTitle));
    answer(confirm ? K::actionOK : K::actionCancel);
    // Run after Cancel as well, so that a reload wrongly started there would have its chance to
    // show.
    finishReload();
    EXPECT_EQ(counting->reloads, confirm ? std::vector<bool>{false} : std::vector<bool>{});
    EXPECT_EQ(settings->isICloudSyncEnabled(), !confirm);
    EXPECT_EQ(syncCell()->switchButton->isOn(), !confirm);
    EXPECT_NE(savedStorage->route(0, WithPoints::no), nullptr);  // trip 0 is left alone
    screen.reset();
    window.reset();
    provider->close();
    provider.reset();
  }
}

TEST_F(MainSettingsSyncTest, AFailedReloadRestoresTheFlagReloadsAgainAndTellsTheUser) {
  prepare(false);
  saveTrip(0, 2);
  auto faults = std::make_shared<ReloadFaultProvider>(provider);
  // One failure only: the reload with cloud on fails, and the one that restores the store without
  // cloud succeeds.
  faults->failingReloads = 1;
  useProvider(faults);
  show();
  toggleSync();
  answerAccount();
  // Delivers the posted failure only. The restoring reload it sets off stays held until
  // finishReload(), which is why the screen is still loading on the next line.
  env.runUntilIdle();                // the injected failure
  EXPECT_TRUE(screen->isLoading());  // until the restoring reload completes
  EXPECT_FALSE(settings->isICloudSyncEnabled());
  finishReload();
  EXPECT_EQ(faults->reloads, (std::vector<bool>{true, false}));
  EXPECT_FALSE(screen->isLoading());
  EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
  EXPECT_FALSE(syncCell()->switchButton->isOn());
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), localized(K::alertWarningTitle));
  EXPECT_EQ(alert()->actionTitles(), std::vector<std::string>{localized(K::actionOK)});
  EXPECT_NE(savedStorage->route(0, WithPoints::no), nullptr);  // nothing removed
}

TEST_F(MainSettingsSyncTest, AStoreTheProviderRefusesEndsTheLoadingStateWithTheAlert) {
  open(false);
  // A foreign file where the local store goes: the load with cloud on fails on it.
  std::ofstream(documents / CoreDataProvider::kLocalStoreFileName) << "not a store, but mine";
  toggleSync();
  answerAccount();
  finishReload();
  // The first call runs the load that fails on the foreign file, this one the reload that the
  // failure sets off.
  finishReload();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_FALSE(settings->isICloudSyncEnabled());
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->message().value_or(""), "\n" + localized(K::alertStoreReloadFailed));
  // A failed load must neither overwrite nor delete a file it does not recognise.
  EXPECT_EQ(storage_test::readBytes(documents / CoreDataProvider::kLocalStoreFileName),
            "not a store, but mine");
}

TEST_F(MainSettingsSyncTest, AnOnAnswerAfterTheUserSwitchedOffOnlyReloadsTheRows) {
  prepare(true);
  auto counting = std::make_shared<ReloadFaultProvider>(provider);
  useProvider(counting);
  show();
  toggleSync();  // on: the account is asked
  toggleSync();  // off before the answer: the turn-off alert
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), localized(K::alertTurnOffICloudSyncTitle));
  answer(K::actionCancel);
  // Taken after the Cancel, so that only what the late answer does is counted.
  const int reloads = screen->tableView->reloadCount();
  answerAccount();  // the on-answer arrives late
  EXPECT_EQ(screen->tableView->reloadCount(), reloads + 1);
  EXPECT_TRUE(counting->reloads.empty());
  EXPECT_FALSE(settings->isICloudSyncEnabled());
  EXPECT_FALSE(screen->isLoading());
}

TEST_F(MainSettingsSyncTest, AGoneScreenIgnoresAnswersButtonsAndCompletions) {
  open(true);
  toggleSync();
  screen.reset();
  window.reset();
  // The navigation controller holds the screen as its root, so the screen lives on until this goes
  // too.
  navigation.reset();
  answerAccount();  // the answer finds no screen
  EXPECT_FALSE(settings->isICloudSyncEnabled());

  open(true);
  toggleSync();
  answerAccount();
  ASSERT_TRUE(screen->isLoading());
  std::weak_ptr<MainSettingsViewController> weak = screen;
  screen.reset();
  window.reset();
  navigation.reset();
  // Shows that the load still pending does not keep the screen alive.
  EXPECT_TRUE(weak.expired());
  finishReload();  // the completion finds no screen
  // The flag was switched on before the load finished, and it stays on although no screen is left
  // to hear of the success.
  EXPECT_TRUE(settings->isICloudSyncEnabled());
}

TEST_F(MainSettingsSyncTest, ARecordingAcrossTheReloadKeepsEveryPoint) {
  // With a trip under way, only a store that has its local file is reloaded at once; open(false)
  // would end in the turn-later alert.
  open(true);
  const std::uint64_t id = 42;
  // The timestamps tell the phases apart: 1 and 2 are written before the reload, 3 while it is
  // held, 4 and 5 after it.
  auto before =
      std::vector<trellium::LocationPointPtr>{storage_test::point(1), storage_test::point(2)};
  auto during = std::vector<trellium::LocationPointPtr>{storage_test::point(3)};
  auto after =
      std::vector<trellium::LocationPointPtr>{storage_test::point(4), storage_test::point(5)};
  recorder->announce(testing::pausedTrip(2), RouteManagerState::recording);
  storage->savePoints(before, id);
  toggleSync();
  answerAccount();
  ASSERT_TRUE(screen->isLoading());
  storage->savePoints(during, id);  // the recorder keeps writing while the store loads
  finishReload();
  storage->savePoints(after, id);
  drain();
  auto trip = storage_test::route(static_cast<double>(id));
  // The header is saved last, after all its points, so reading the trip must join it to points
  // stored earlier under the same identifier.
  storage->saveRoute(*trip);
  drain();
  auto stored = storage->route(id, WithPoints::yes);
  ASSERT_NE(stored, nullptr);
  std::vector<double> times;
  for (const auto& p : stored->locationPointsArray()) times.push_back(p->timestamp());
  // Comparing the whole list catches a lost point, a doubled one and a wrong order alike.
  EXPECT_EQ(times, (std::vector<double>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace korvane
