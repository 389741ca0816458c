// The review prompt in the launched app: a pause asks for a review from the second counted
// launch on.

#include <gtest/gtest.h>

#include "app/services/store_review_helper.hpp"
#include "platform/storekit/store_review_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {
namespace {

using korvane::RouteManagerState;

class StoreReviewTest : public ShellFixture {
 protected:
  /// Launches to the tabs as the launch after `earlierLaunches` counted ones.
  void launchAfter(std::int64_t earlierLaunches) {
    korvane::DefaultsStorage(standardDefaults()).setAppLaunches(earlierLaunches);
    launchToTabs();
  }
  /// Starts a recording with the panel's button, then pauses it with the same button.
  void startAndPauseWithTheButton() {
    container()->bottomPanelDidTapStartButton();
    settle();
    ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
    ASSERT_EQ(reviewRequests(), 0) << "starting never asks for a review";
    container()->bottomPanelDidTapStartButton();
    settle();
    ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
  }
  int reviewRequests() { return delegate->services().storeReviewController->requestCount(); }
};

TEST_F(StoreReviewTest, PausingOnTheFirstLaunchAsksForNoReview) {
  launchAfter(0);
  startAndPauseWithTheButton();
  EXPECT_EQ(reviewRequests(), 0);
  EXPECT_EQ(eventCount("review_prompt"), 0);
}

TEST_F(StoreReviewTest, PausingOnTheSecondLaunchAsksForAReviewAndLogsIt) {
  launchAfter(1);
  startAndPauseWithTheButton();
  EXPECT_EQ(reviewRequests(), 1);
  EXPECT_EQ(eventCount("review_prompt"), 1);
  // Resuming asks nothing; the next pause asks again (the store decides whether it shows).
  container()->bottomPanelDidTapStartButton();
  settle();
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  EXPECT_EQ(reviewRequests(), 1);
  container()->bottomPanelDidTapStartButton();
  settle();
  EXPECT_EQ(reviewRequests(), 2);
  EXPECT_EQ(eventCount("review_prompt"), 2);
}

}  // namespace
}  // namespace shell_test
