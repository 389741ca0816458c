#include <gtest/gtest.h>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/modules/launch/launch_view_controller.hpp"
#include "app/modules/launch/welcome_view_controller.hpp"
#include "app/modules/tabs/main_coordinator.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/page_view_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {
namespace {

using korvane::ExternalAction;
using korvane::WelcomeViewController;

std::shared_ptr<WelcomeViewController> welcomePage(
    const std::shared_ptr<platform::ViewController>& top) {
  auto pages = std::dynamic_pointer_cast<platform::PageViewController>(top);
  if (!pages || pages->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<WelcomeViewController>(pages->viewControllers().front());
}

class LaunchFlowTest : public ShellFixture {};

TEST_F(LaunchFlowTest, FirstLaunchShowsTheWelcomePageAndTheCheckboxGatesContinue) {
  launch();
  EXPECT_TRUE(launchAnswer);
  EXPECT_EQ(adRegistrations, 1);  // the first launch of a fresh installation
  auto page = welcomePage(top());
  ASSERT_TRUE(page) << "the welcome page is presented over the launch screen";
  EXPECT_EQ(page->state, korvane::WelcomeViewState::existingUserOnboardingShowed);
  // The page greets someone who has never used the app, and the consent text, composed of two
  // texts, says each word once.
  EXPECT_EQ(page->infoLabel.lock()->text(),
            "Before your first trip, please read and accept our terms below.");
  EXPECT_EQ(page->checkboxTextView.lock()->text(),
            "I have read and accept the Terms of Use and the Privacy Policy");
  EXPECT_FALSE(coordinator()->isLaunchFinished());
  auto next = page->continueButton.lock();
  auto box = page->checkboxButton.lock();
  EXPECT_FALSE(next->isEnabled());
  EXPECT_DOUBLE_EQ(next->alpha(), WelcomeViewController::kDisabledAlpha);
  // Ticking and unticking twice leaves continue disabled.
  for (int i = 0; i < 4; ++i) box->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_FALSE(next->isEnabled());
  EXPECT_DOUBLE_EQ(next->alpha(), WelcomeViewController::kDisabledAlpha);
  box->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_TRUE(next->isEnabled());
  EXPECT_DOUBLE_EQ(next->alpha(), 1.0);
  next->sendActions(platform::ControlEvent::touchUpInside);
  settle();
  // Consent stored and granted, the launch finished, the phone's tabs are the window's root and
  // the welcome page went with the old root.
  EXPECT_TRUE(settings()->isPrivacyPolicyConsent());
  EXPECT_EQ(analytics->consent().size(), 4u);
  EXPECT_TRUE(coordinator()->isLaunchFinished());
  ASSERT_TRUE(container());
  EXPECT_FALSE(welcomePage(top()));
  EXPECT_EQ(page->appearanceState(), platform::ViewController::AppearanceState::disappeared);
}

TEST_F(LaunchFlowTest, StoredConsentSkipsTheWelcomePage) {
  storeConsent();
  launch();
  EXPECT_TRUE(coordinator()->isLaunchFinished());
  ASSERT_TRUE(container());
  EXPECT_EQ(container()->visibleControllerType(), korvane::MainTabs::trip);
  // The head-up-display warning comes first, then the location request.
  ASSERT_TRUE(alert());
  EXPECT_FALSE(manager->isUpdatingLocation());
  answer("Action__Accept");
  EXPECT_TRUE(manager->isUpdatingLocation());
}

TEST_F(LaunchFlowTest, DontShowAgainIsRemembered) {
  storeConsent();
  launch();
  answer("Action__DontShowAgain");
  EXPECT_TRUE(korvane::DefaultsStorage(standardDefaults()).dontShowHUDAlertAgain());
}

TEST_F(LaunchFlowTest, EqualActionsHeldOnceAndTheEarliestOfSeveralReplayed) {
  launch();  // the welcome page holds the launch open
  coordinator()->handle(ExternalAction::showLastTripInfo);
  coordinator()->handle(ExternalAction::showLastTripInfo);
  coordinator()->handle(ExternalAction::startRecording);
  coordinator()->handle(ExternalAction::startRecording);
  std::size_t held = 0;
  for (const auto& option : coordinator()->currentOptions().options())
    held += !option.launchFinished;
  EXPECT_EQ(held, 2u);  // one copy of each
  auto page = welcomePage(top());
  ASSERT_TRUE(page);
  page->checkboxAction();
  page->continueAction();
  settle();
  // The earliest (showLastTripInfo) was replayed: it selected the trip log; the start was
  // dropped, so nothing records.
  EXPECT_EQ(container()->visibleControllerType(), korvane::MainTabs::tripLog);
  EXPECT_EQ(recorder()->state(), korvane::RouteManagerState::readyToRecord);
  held = 0;
  for (const auto& option : coordinator()->currentOptions().options())
    held += !option.launchFinished;
  EXPECT_EQ(held, 0u);
}

TEST_F(LaunchFlowTest, AStartHeldDuringLaunchRecordsOnceLaunchFinishes) {
  storeConsent();
  platform::LaunchOptions options;
  options.shortcutItem =
      platform::ShortcutItem{"com.Korvane.QuickShortcut.StartRecording", "Start"};
  launch(options);
  EXPECT_FALSE(launchAnswer);  // the quick action is not delivered a second time
  EXPECT_EQ(recorder()->state(), korvane::RouteManagerState::recording);
  // The quick action is logged once, and so is the start it made.
  EXPECT_EQ(eventCount("route_start_shortcut"), 1);
  EXPECT_EQ(eventCount("route_start"), 1);
}

TEST_F(LaunchFlowTest, AQuickActionWhileTheWelcomePageShowsWaitsForTheLaunchToFinish) {
  launch();  // the welcome page holds the launch open
  auto page = welcomePage(top());
  ASSERT_TRUE(page);
  app->deliverShortcutItem(
      platform::ShortcutItem{"com.Korvane.QuickShortcut.StartRecording", "Start"});
  settle();
  EXPECT_EQ(welcomePage(top()), page);  // still asking for consent
  EXPECT_EQ(recorder()->state(), korvane::RouteManagerState::readyToRecord);
  page->checkboxAction();
  page->continueAction();
  settle();
  EXPECT_EQ(recorder()->state(), korvane::RouteManagerState::recording);
  EXPECT_EQ(container()->visibleControllerType(), korvane::MainTabs::trip);
}

TEST_F(LaunchFlowTest, LaterLaunchesRegisterNoAdNetworkAndCountLaunches) {
  storeConsent();
  launch();
  app.reset();
  launch();
  EXPECT_EQ(adRegistrations, 1);
  EXPECT_EQ(korvane::DefaultsStorage(standardDefaults()).appLaunches(), 2);
}

TEST_F(LaunchFlowTest, DeepLinksAndActivitiesAnswerByTheTable) {
  storeConsent();
  launch();
  EXPECT_TRUE(app->deliverOpenURL("widget://pauseRecording"));
  EXPECT_FALSE(app->deliverOpenURL("widget://nothing"));
  EXPECT_FALSE(app->deliverOpenURL("orrashi-korvane://"));
  EXPECT_TRUE(app->deliverUserActivity("INStartWorkoutIntent"));
  EXPECT_FALSE(app->deliverUserActivity("com.example.other"));
  EXPECT_EQ(app->deliverShortcutItem({"com.example.other", "x"}), false);
}

TEST_F(LaunchFlowTest, CloudPushBeforeLaunchFinishedAnswersNoData) {
  launch();  // stays on the welcome page
  const platform::RemoteNotificationInfo cloudPush{{"ck", R"({"met":{"dbs":2}})"}};
  EXPECT_EQ(app->deliverRemoteNotification(cloudPush), platform::BackgroundFetchResult::noData);
  auto page = welcomePage(top());
  page->checkboxAction();
  page->continueAction();
  settle();
  EXPECT_EQ(app->deliverRemoteNotification({{"aps", "{}"}}),
            platform::BackgroundFetchResult::noData);  // not a cloud notification
  EXPECT_EQ(app->deliverRemoteNotification(cloudPush), platform::BackgroundFetchResult::newData);
}

TEST_F(LaunchFlowTest, BackgroundKeepsUpdatesOnlyWhileRecordingAndForegroundRestartsThem) {
  launchToTabs();
  ASSERT_TRUE(manager->isUpdatingLocation());
  app->enterBackground();
  settle();
  EXPECT_FALSE(manager->isUpdatingLocation());  // idle: stopped
  app->enterForeground();
  settle();
  EXPECT_TRUE(manager->isUpdatingLocation());  // the return starts them again
  recorder()->start();
  app->enterBackground();
  settle();
  EXPECT_TRUE(manager->isUpdatingLocation());  // recording: they go on
  app->enterForeground();
  recorder()->pause();
  app->enterBackground();
  settle();
  EXPECT_FALSE(manager->isUpdatingLocation());  // paused: stopped
}

TEST_F(LaunchFlowTest, TheWidgetsFilesLandWhenTheAppGoesToTheBackgroundAndWhenItEnds) {
  const auto storedQuickStart = [this] {
    // Read from the file, as the widgets' programs do.
    return korvane::AppGroupDefaultsStorage(
               platform::UserDefaults::suite(platform::Sandbox(folder),
                                             std::string(korvane::kAppGroupSuiteName)))
        .quickStartState();
  };
  launchToTabs();
  recorder()->start();
  env.advance(3);
  EXPECT_GT(widgetWrites->waiting(), 0u);
  const auto beforeBackground = storedQuickStart();
  EXPECT_FALSE(beforeBackground && beforeBackground->trackingData()) << "not written yet";

  app->enterBackground();
  EXPECT_EQ(widgetWrites->waiting(), 0u);
  const auto inBackground = storedQuickStart();
  ASSERT_TRUE(inBackground && inBackground->trackingData());
  EXPECT_TRUE(inBackground->trackingData()->isOn);

  app->enterForeground();
  recorder()->pause();
  settle();
  EXPECT_GT(widgetWrites->waiting(), 0u);
  app->terminate();
  const auto afterEnd = storedQuickStart();
  ASSERT_TRUE(afterEnd && afterEnd->trackingData());
  EXPECT_FALSE(afterEnd->trackingData()->isOn) << "the pause landed before the end";
}

}  // namespace
}  // namespace shell_test
