// The tabs: the phone's container and the tablet's tab bar with their adapters, and how the
// launched app's tabs answer selections, rotations and actions from outside.

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "app/kit/switchable_view_container.hpp"
#include "app/modules/settings/settings_coordinator.hpp"
#include "app/modules/tabs/main_coordinator.hpp"
#include "app/modules/tabs/tab_bar_controller_wrapper.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/foundation/user_activity.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/transition_coordinator.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {
namespace {

using korvane::ExternalAction;
using korvane::MainTabs;
using korvane::RemoveData;
using korvane::RouteManagerState;
using korvane::TabIndices;
using platform::AffineTransform;

std::vector<std::shared_ptr<platform::ViewController>> plainControllers(int n) {
  std::vector<std::shared_ptr<platform::ViewController>> list;
  for (int i = 0; i < n; ++i) list.push_back(std::make_shared<platform::ViewController>());
  return list;
}

void expectTransformNear(const AffineTransform& actual, const AffineTransform& expected) {
  constexpr double kTolerance = 1e-9;
  EXPECT_NEAR(actual.a, expected.a, kTolerance);
  EXPECT_NEAR(actual.b, expected.b, kTolerance);
  EXPECT_NEAR(actual.c, expected.c, kTolerance);
  EXPECT_NEAR(actual.d, expected.d, kTolerance);
  EXPECT_NEAR(actual.tx, expected.tx, kTolerance);
  EXPECT_NEAR(actual.ty, expected.ty, kTolerance);
}

/// The tab containers and adapters on their own, without an app.
class TabPiecesTest : public ::testing::Test {
 protected:
  platform::testing::TaskEnvironment env;
  std::vector<TabIndices> reports;
};

/// The tabs of a launched app.
class TabsTest : public ShellFixture {
 protected:
  /// The phone's adapter, recording every report from now on.
  korvane::TabsContainerWrapper& phoneWrapper() {
    auto wrapper =
        std::dynamic_pointer_cast<korvane::TabsContainerWrapper>(coordinator()->tabsController());
    wrapper->setOnTabChanged([this](TabIndices indices) { reports.push_back(indices); });
    return *wrapper;
  }
  std::vector<TabIndices> reports;
};

TEST_F(TabsTest, PhoneWrapperReportsTwiceAndIgnoresAnIndexOutOfRange) {
  launchToTabs();
  auto& wrapper = phoneWrapper();
  wrapper.select(2);
  EXPECT_EQ(reports, (std::vector<TabIndices>{{2, 1}, {2, 2}}));
  EXPECT_EQ(container()->visibleControllerType(), MainTabs::settings);
  reports.clear();
  wrapper.select(3);
  wrapper.select(-1);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(container()->visibleControllerType(), MainTabs::settings);
  // The bottom panel's button of the visible tab re-embeds nothing but still reports.
  container()->bottomPanelDidSelectTab(2);
  EXPECT_EQ(reports, (std::vector<TabIndices>{{2, 2}}));
}

// The panel takes only the rows it shows: its tab bar on the trip log and settings tabs, the
// page strip and start panel above it on the trip tab; the tab's content reaches down to it.
TEST_F(TabsTest, ThePanelIsAsTallAsTheRowsItShows) {
  launchToTabs();
  auto shell = container();
  const auto layout = [&] {
    shell->view()->layoutIfNeeded();
    const double safeBottom = shell->view()->safeAreaInsets().bottom;
    const platform::Rect panel = shell->bottomPanel->frame();
    EXPECT_EQ(shell->containerView->frame().maxY(), panel.minY());
    EXPECT_EQ(panel.maxY(), shell->view()->bounds().height());
    // The tab bar row sits on the safe area, the edit bar over it.
    EXPECT_EQ(shell->bottomPanel->tabBarFrame().maxY(), panel.height() - safeBottom);
    EXPECT_EQ(shell->editingPanel.lock()->frame(), shell->bottomPanel->tabBarFrame());
    return panel.height() - safeBottom;
  };
  EXPECT_EQ(layout(), 36 + 68 + 49);
  shell->selectTab(MainTabs::tripLog);
  EXPECT_EQ(layout(), 49);
  shell->selectTab(MainTabs::settings);
  EXPECT_EQ(layout(), 49);
}

TEST_F(TabPiecesTest, ContainerSelectsNothingBeforeItsControllersAreSet) {
  auto fresh = std::make_shared<korvane::TabsViewContainer>();
  int told = 0;
  fresh->setOnTabSelected([&](int) { ++told; });
  fresh->selectTab(MainTabs::settings);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(fresh->visibleControllerType(), MainTabs::trip);
}

TEST_F(TabPiecesTest, TabletWrapperReportsOnce) {
  auto tabBar = std::make_shared<korvane::MainTabBarController>();
  auto wrapper = korvane::TabBarControllerWrapper::create(tabBar);
  wrapper->setOnTabChanged([this](TabIndices indices) { reports.push_back(indices); });
  wrapper->setControllers(plainControllers(3));
  wrapper->select(1);
  EXPECT_EQ(reports, (std::vector<TabIndices>{{1, 0}}));
  tabBar->tapTab(1);  // the selected tab again
  tabBar->tapTab(2);
  EXPECT_EQ(reports, (std::vector<TabIndices>{{1, 0}, {1, 1}, {2, 1}}));
  wrapper->select(5);  // not an installed tab
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(TabPiecesTest, SwitchableContainerKeepsOrResetsItsIndex) {
  auto owner = std::make_shared<korvane::SwitchableViewContainer>();
  auto& pages = *owner;
  EXPECT_EQ(pages.preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  auto three = plainControllers(3);
  pages.setControllers(three);
  pages.select(2);
  EXPECT_EQ(pages.selectedIndex(), 2);
  EXPECT_EQ(three[2]->parent().get(), &pages);
  pages.select(2);  // the current page: nothing detached
  EXPECT_EQ(three[2]->parent().get(), &pages);
  auto two = plainControllers(2);
  pages.setControllers(two);
  EXPECT_EQ(pages.selectedIndex(), 0);
  EXPECT_EQ(two[0]->parent().get(), &pages);
  pages.select(7);
  EXPECT_EQ(pages.selectedIndex(), 0);
}

TEST_F(TabsTest, OutsideStartWithLocationOffShowsTheAlertAndStillLogsTheShortcut) {
  launchToTabs(/*servicesEnabled=*/false);
  ASSERT_FALSE(alert());
  coordinator()->handle(ExternalAction::startRecording);
  settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), platform::localizedString("Alert__SignalOffTitle"));
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  EXPECT_EQ(eventCount("route_start_shortcut"), 1);
  EXPECT_EQ(eventCount("route_start"), 0);
}

TEST_F(TabsTest, RecordingActionsInTheWrongStateChangeNothing) {
  launchToTabs();
  struct Row {
    RouteManagerState state;
    ExternalAction action;
  };
  const Row rows[] = {
      {RouteManagerState::readyToRecord, ExternalAction::pauseRecording},
      {RouteManagerState::readyToRecord, ExternalAction::resumeRecording},
      {RouteManagerState::readyToRecord, ExternalAction::endRecording},
      {RouteManagerState::recording, ExternalAction::startRecording},
      {RouteManagerState::recording, ExternalAction::resumeRecording},
      {RouteManagerState::recording, ExternalAction::endRecording},
      {RouteManagerState::suspended, ExternalAction::startRecording},
      {RouteManagerState::suspended, ExternalAction::pauseRecording},
  };
  for (const Row& row : rows) {
    if (recorder()->state() == RouteManagerState::suspended) recorder()->stop(RemoveData::yes);
    settle();
    if (row.state != RouteManagerState::readyToRecord) recorder()->start();
    if (row.state == RouteManagerState::suspended) recorder()->pause();
    settle();
    ASSERT_EQ(recorder()->state(), row.state);
    coordinator()->handle(row.action);
    settle();
    EXPECT_EQ(recorder()->state(), row.state) << korvane::toString(row.action);
    EXPECT_FALSE(alert()) << korvane::toString(row.action);
  }
}

TEST_F(TabsTest, ARecordingStartedFromOutsideSwitchesToTheTripTab) {
  launchToTabs();
  phoneWrapper().select(2);
  ASSERT_EQ(container()->visibleControllerType(), MainTabs::settings);
  recorder()->start();  // as the watch would
  settle();
  EXPECT_EQ(container()->visibleControllerType(), MainTabs::trip);
}

TEST_F(TabsTest, LastTripActionsAreIgnoredWhileRecordingAndSelectTheTripLogWhilePaused) {
  launchToTabs();
  recorder()->start();
  settle();
  coordinator()->handle(ExternalAction::showLastTripMap);
  EXPECT_EQ(container()->visibleControllerType(), MainTabs::trip);
  recorder()->pause();
  settle();
  coordinator()->handle(ExternalAction::showLastTripMap);
  EXPECT_EQ(container()->visibleControllerType(), MainTabs::tripLog);
}

// The voice shortcut is offered for starts the user makes on screen: the start button and the
// external action that presses it; the donations file keeps one entry however often.
TEST_F(TabsTest, AStartOnScreenDonatesTheShortcutOnceAndOtherStartsDonateNothing) {
  launchToTabs();
  platform::ActivityDonations file(platform::ActivityDonations::fileIn(platform::Sandbox(folder)),
                                   env.runLoop().clock());
  recorder()->start();  // as the watch would
  settle();
  EXPECT_FALSE(file.read()) << "a start commanded elsewhere donated";
  EXPECT_FALSE(container()->currentUserActivity());
  recorder()->stop(RemoveData::yes);
  settle();

  container()->bottomPanelDidTapStartButton();
  settle();
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  recorder()->stop(RemoveData::yes);
  settle();
  coordinator()->handle(ExternalAction::startRecording);
  settle();
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  coordinator()->handle(ExternalAction::pauseRecording);
  coordinator()->handle(ExternalAction::resumeRecording);
  settle();

  const auto donations = file.read();
  ASSERT_TRUE(donations);
  ASSERT_EQ(donations->size(), 1u);
  EXPECT_EQ(donations->front().activity, korvane::userActivity(ExternalAction::startRecording));
  EXPECT_EQ(container()->currentUserActivity(), donations->front().activity);
}

TEST_F(TabsTest, PauseAndEndFromOutsideThroughTheSheet) {
  launchToTabs();
  coordinator()->handle(ExternalAction::startRecording);
  settle();
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  EXPECT_TRUE(container()->currentUserActivity());
  coordinator()->handle(ExternalAction::pauseRecording);
  settle();
  ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
  coordinator()->handle(ExternalAction::endRecording);
  settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->preferredStyle(), platform::AlertControllerStyle::actionSheet);
  answer("Action__Delete");
  answer("Action__Yes");  // the sheet asks before it throws the trip away
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
}

TEST_F(TabsTest, LeavingTheSettingsTabReturnsToItsFirstScreen) {
  launchToTabs();
  auto main = coordinator()->mainCoordinator();
  ASSERT_TRUE(main);
  auto settings =
      std::dynamic_pointer_cast<korvane::SettingsCoordinator>(main->tabs()[2].coordinator);
  ASSERT_TRUE(settings);
  // Through the tab interface as the main coordinator installed it (its reports reset the tabs).
  auto tabs = coordinator()->tabsController();
  tabs->select(2);
  settings->route({korvane::SettingsOption::AboutUs{}});
  settle();
  auto navigation = settings->navigationController();
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  tabs->select(0);
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  // A top screen that can reset itself is reset before the stack goes back to its first screen.
  struct ResettableScreen : platform::ViewController, korvane::IResettable {
    void reset() override { ++resets; }
    int resets = 0;
  };
  auto screen = std::make_shared<ResettableScreen>();
  tabs->select(2);
  navigation->pushViewController(screen, false);
  settle();
  tabs->select(0);
  settle();
  EXPECT_EQ(screen->resets, 1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(TabsTest, TheTripTabFollowsTheOrientationLockWhileTheOtherTabsAskForPortrait) {
  launchToTabs();
  settings()->setOrientationLockType(korvane::OrientationLockType::horizontal);
  auto tabs = coordinator()->tabsController();
  tabs->select(0);
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 2u);
  tabs->select(1);
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 24u);
  EXPECT_TRUE(delegate->isLandscape());
  settings()->setOrientationLockType(korvane::OrientationLockType::auto_);
  tabs->select(2);
  tabs->select(1);
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 26u);
}

TEST_F(TabsTest, ARotationTurnsOnlyTheTripPages) {
  launchToTabs();
  auto tabs = container();
  auto switchable = tabs->switchableContainer();
  ASSERT_TRUE(switchable);
  auto root = tabs->view();
  auto pages = switchable->asViewController()->view();
  const AffineTransform rootBefore = root->transform();
  const AffineTransform pagesBefore = pages->transform();
  const platform::Size portrait = root->bounds().size;
  const platform::Size landscape{portrait.height, portrait.width};
  const AffineTransform quarterTurn = AffineTransform::rotation(-std::numbers::pi / 2);

  platform::TransitionCoordinator toLandscape(0.3, quarterTurn);
  tabs->viewWillTransition(landscape, toLandscape);
  toLandscape.run({});
  settle();
  // The shell is turned back against the window's turn and spans the new size.
  expectTransformNear(root->transform(), rootBefore.concatenating(*quarterTurn.inverted()));
  const platform::Rect frame = root->frame();
  EXPECT_NEAR(frame.origin.x, 0, 1e-9);
  EXPECT_NEAR(frame.origin.y, 0, 1e-9);
  EXPECT_NEAR(frame.width(), landscape.width, 1e-9);
  EXPECT_NEAR(frame.height(), landscape.height, 1e-9);
  // The trip pages take the turn, centred in the tab's content area.
  expectTransformNear(pages->transform(), pagesBefore.concatenating(quarterTurn));
  const platform::Size inner = tabs->containerView->bounds().size;
  EXPECT_NEAR(pages->frame().midX(), inner.width / 2, 1e-9);
  EXPECT_NEAR(pages->frame().midY(), inner.height / 2, 1e-9);

  // Turning back combines with the current transforms and so undoes the first turn.
  platform::TransitionCoordinator toPortrait(0.3, *quarterTurn.inverted());
  tabs->viewWillTransition(portrait, toPortrait);
  toPortrait.run({});
  settle();
  expectTransformNear(root->transform(), rootBefore);
  expectTransformNear(pages->transform(), pagesBefore);
  EXPECT_NEAR(root->frame().width(), portrait.width, 1e-9);
  EXPECT_NEAR(root->frame().height(), portrait.height, 1e-9);
}

// "Always Landscape" on a phone taken off its mount: turned sideways on the trip tab, held upright
// again, then the trip log or the settings tab. Those tabs stand upright in a portrait window, as
// their alerts do, whichever way the phone was turned; back on the trip tab the window turns to
// the lock's landscape again.
struct LockedTurnCase {
  TurnedPhone phone;
  MainTabs tab;
};

class TabsUnderTheLandscapeLockTest : public TabsTest,
                                      public ::testing::WithParamInterface<LockedTurnCase> {};

TEST_P(TabsUnderTheLandscapeLockTest, TheOtherTabsStandUprightAfterATurnAndBack) {
  const LockedTurnCase& c = GetParam();
  profile = c.phone.profile();
  korvane::DefaultsStorage(standardDefaults())
      .setOrientationLockType(korvane::OrientationLockType::horizontal);
  launchToTabs();
  const auto window = delegate->window();
  ASSERT_GT(window->bounds().width(), window->bounds().height()) << "the lock turns the trip tab";

  app->device().setOrientation(c.phone.side);
  settle();
  app->device().setOrientation(platform::DeviceOrientation::portrait);
  settle();
  container()->selectTab(c.tab);
  settle();
  EXPECT_EQ(app->statusBarOrientation(), platform::InterfaceOrientation::portrait);
  EXPECT_LT(window->bounds().width(), window->bounds().height()) << "the window stays sideways";
  // Drawn upright in the window: the tab's x axis runs along the window's, and it spans it.
  const auto& shown = container()->viewControllers()->at(static_cast<std::size_t>(c.tab));
  const platform::Point origin = shown->view()->convert(platform::Point{0, 0}, window.get());
  const platform::Point unit = shown->view()->convert(platform::Point{1, 0}, window.get());
  EXPECT_NEAR(unit.x - origin.x, 1, 1e-9) << "the tab is drawn a quarter turn off";
  EXPECT_NEAR(unit.y - origin.y, 0, 1e-9) << "the tab is drawn a quarter turn off";
  EXPECT_NEAR(shown->view()->convert(shown->view()->bounds(), window.get()).width(),
              window->bounds().width(), 0.5);

  container()->selectTab(MainTabs::trip);
  settle();
  EXPECT_GT(window->bounds().width(), window->bounds().height()) << "the trip tab keeps the lock";
}

std::vector<LockedTurnCase> lockedTurnCases() {
  std::vector<LockedTurnCase> cases;
  for (const TurnedPhone& phone : turnedPhones()) {
    for (const MainTabs tab : {MainTabs::tripLog, MainTabs::settings})
      cases.push_back({phone, tab});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DevicesSidesAndTabs, TabsUnderTheLandscapeLockTest,
                         ::testing::ValuesIn(lockedTurnCases()),
                         [](const ::testing::TestParamInfo<LockedTurnCase>& info) {
                           return info.param.phone.name() +
                                  (info.param.tab == MainTabs::tripLog ? "TripLog" : "Settings");
                         });

}  // namespace
}  // namespace shell_test
