/*
 * Launches the app through the shell fixture and checks what the coordinator has set up by the
 * time the tabs show: store loading, the cloud account check, the tablet tab bar and the
 * start-recording intent. The fixture's settings, such as the device profile, cloud container and
 * store executor, have to be assigned before launchToTabs(), because the launch is what uses them.
 * After an action the tests call settle() before they look at the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/modules/tabs/tab_bar_controller_wrapper.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/cloud/testing/fake_cloud_container.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/app/storage/version1_store.hpp"

namespace shell_test {
namespace {

using korvane::AppCoordinator;
using korvane::RouteManagerState;

class AppCoordinatorTest : public ShellFixture {
 protected:
  // Store loads captured instead of run, so that a test can look at the app between the launch and
  // the load.
  std::vector<std::function<void()>> heldLoads;
};

TEST_F(AppCoordinatorTest, AMigratingLoadShowsTheTabsAtOnceAndLoadsInsideABackgroundTask) {
  // The old-format store has to be on disk before the launch, since finding it is what makes this
  // load a migration.
  storage_test::writeVersion1Store(folder / "Documents" / "TrackedRoutes.sqlite",
                                   {{700000000, true, 3}});
  storeLoadingExecutor = [this](std::function<void()> load) { heldLoads.push_back(load); };
  launchToTabs();
  // The main interface is up while the store still waits to load, and the task covers the load.
  ASSERT_TRUE(container());
  // Exactly one load may be waiting; a second would run the load twice in the loop below.
  ASSERT_EQ(heldLoads.size(), 1u);
  EXPECT_FALSE(coordinator()->isStoreLoaded());
  EXPECT_EQ(app->activeBackgroundTasks(),
            std::vector<std::string>{std::string(AppCoordinator::kMigrationTaskName)});
  // Taken before the load and checked again after it, so the migrated trip must appear in the very
  // service the interface already holds.
  auto routes = routesService();
  EXPECT_TRUE(routes->routes().empty());

  for (auto& load : heldLoads) load();
  settle();
  // The post-load steps ran only now: the migrated trip is listed, and the task has ended.
  EXPECT_TRUE(coordinator()->isStoreLoaded());
  ASSERT_EQ(routes->routes().size(), 1u);
  EXPECT_EQ(routes->routes().front()->routeID(), 700000000u);
  EXPECT_TRUE(app->activeBackgroundTasks().empty());
}

TEST_F(AppCoordinatorTest, ALoadWithoutMigrationNeedsNoBackgroundTask) {
  launchToTabs();
  EXPECT_TRUE(coordinator()->isStoreLoaded());
  EXPECT_TRUE(app->activeBackgroundTasks().empty());
}

TEST_F(AppCoordinatorTest, TheForegroundAccountCheckIsWhatTheStoreSideReads) {
  auto fake = std::make_shared<platform::FakeCloudContainer>();
  cloud = fake;
  launchToTabs();
  const auto& helper = delegate->services().cloudHelper;
  ASSERT_TRUE(helper);
  EXPECT_EQ(storeProvider()->cloudHelper(), helper);
  // The order makes the answer flip, from unavailable (true) to available (false), so a value left
  // over from the first round fails the second.
  for (auto status :
       {platform::CloudAccountStatus::noAccount, platform::CloudAccountStatus::available}) {
    fake->setAccountStatus(status);
    app->enterBackground();
    app->enterForeground();
    settle();
    // The foreground check asks for the status first and the fake answers here, which is why
    // settle() is needed on both sides.
    fake->deliverAnswers();
    settle();
    // Stops the test while there is no answer yet, because dereferencing an empty optional is
    // undefined.
    ASSERT_TRUE(helper->isAccountUnavailable().has_value());
    EXPECT_EQ(*helper->isAccountUnavailable(), status != platform::CloudAccountStatus::available);
  }
}

TEST_F(AppCoordinatorTest, TheTabletTabBarDrawsItsTopLineAtATenth) {
  profile = platform::DeviceProfile::tablet();
  launchToTabs();
  // The cast gives null if the window's root is another kind of controller, and the next check
  // then ends the test.
  auto tabBar = std::dynamic_pointer_cast<platform::TabBarController>(
      delegate->window()->rootViewController());
  ASSERT_TRUE(tabBar);
  int lines = 0;
  for (const auto& layer : tabBar->tabBar()->layer()->sublayers()) {
    // The line is recognised by its colour alone, white at 0.1 alpha; exactly one sublayer may
    // match, so a line added twice fails too.
    if (layer->backgroundColor() == platform::Color::white().withAlpha(0.1)) ++lines;
  }
  EXPECT_EQ(lines, 1);
}

// The app shortcut's intent hands startRecording to the coordinator: it starts a ready recorder,
// leaves a running recording as it is, and answers the same dialog either way.
TEST_F(AppCoordinatorTest, TheStartRideIntentStartsOnlyAReadyRecorderAndAlwaysAnswersItsDialog) {
  launchToTabs();
  const auto& intents = delegate->appIntents();
  EXPECT_EQ(intents.names(), (std::vector<std::string>{"StartRideIntent"}));
  const auto first = intents.perform("StartRideIntent");
  settle();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value().dialog, "Opening Korvane to start your track.");
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  // Kept to compare with the route after the second intent: a restarted recording would also
  // report the recording state, but with a different route.
  const auto route = recorder()->route();

  const auto again = intents.perform("StartRideIntent");
  settle();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value(), first.value());
  EXPECT_EQ(recorder()->state(), RouteManagerState::recording);
  EXPECT_EQ(recorder()->route(), route) << "the running recording goes on";

  const auto& shortcuts = delegate->appShortcuts().appShortcuts();
  ASSERT_EQ(shortcuts.size(), 1u);
  EXPECT_EQ(shortcuts[0].phrases, (std::vector<std::string>{"Start My Track"}));
  EXPECT_EQ(shortcuts[0].systemImageName, "play.circle");
  const auto intent = shortcuts[0].intent();
  EXPECT_TRUE(intent->openAppWhenRun());
  EXPECT_EQ(intent->titleKey(), "Shortcuts__StartRide_Title");
}

}  // namespace
}  // namespace shell_test
