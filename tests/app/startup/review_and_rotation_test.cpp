/*
 * Covers two behaviours of the launched shell: asking for a store review when a recording is
 * paused, and laying out the tabs when the device rotates. The review tests store an earlier
 * launch count, launch to the tabs, tap the panel's button and compare the running totals of
 * requests and logged events. The rotation test drives the tabs controller directly with its own
 * transition coordinators, then compares transforms and frames with the values taken before the
 * turn.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "app/services/advertisement_service.hpp"
#include "app/services/store_review_helper.hpp"
#include "platform/storekit/store_review_controller.hpp"
#include "platform/ui/transition_coordinator.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {
namespace {

using korvane::RouteManagerState;
using platform::AffineTransform;

// Compares with a tolerance because the cosine of a quarter turn comes out as a tiny non-zero
// number in floating point, so exact equality would fail on correct transforms.
void expectNear(const AffineTransform& actual, const AffineTransform& expected) {
  constexpr double kTolerance = 1e-9;
  EXPECT_NEAR(actual.a, expected.a, kTolerance);
  EXPECT_NEAR(actual.b, expected.b, kTolerance);
  EXPECT_NEAR(actual.c, expected.c, kTolerance);
  EXPECT_NEAR(actual.d, expected.d, kTolerance);
  EXPECT_NEAR(actual.tx, expected.tx, kTolerance);
  EXPECT_NEAR(actual.ty, expected.ty, kTolerance);
}

class ReviewAndRotationTest : public ShellFixture {
 protected:
  /// Launches to the tabs as the launch after `earlierLaunches` counted ones.
  void launchAfter(std::int64_t earlierLaunches) {
    // Stored before the launch, which adds its own count: 0 makes this the first launch, 1 the
    // second.
    korvane::DefaultsStorage(standardDefaults()).setAppLaunches(earlierLaunches);
    launchToTabs();
  }
  /// Starts a recording with the panel's button, then pauses it with the same button.
  void startAndPauseWithTheButton() {
    // One button serves both ways: the first tap starts recording, the second suspends it. Call
    // this before any review was requested, as it expects a total of 0 in between. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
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

TEST_F(ReviewAndRotationTest, TheAssemblyMakesTheStoreReviewAndAdvertisementServices) {
  // No consent is stored here, so the services must exist while the welcome page still holds the
  // launch open.
  launch();
  EXPECT_TRUE(delegate->services().storeReview);
  EXPECT_TRUE(delegate->services().adService);
}

TEST_F(ReviewAndRotationTest, PausingOnTheFirstLaunchAsksForNoReview) {
  launchAfter(0);
  startAndPauseWithTheButton();
  EXPECT_EQ(reviewRequests(), 0);
  EXPECT_EQ(eventCount("review_prompt"), 0);
}

TEST_F(ReviewAndRotationTest, PausingOnTheSecondLaunchAsksForAReviewAndLogsIt) {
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

TEST_F(ReviewAndRotationTest, ARotationTurnsOnlyTheTripPages) {
  launchToTabs();
  auto tabs = container();
  auto switchable = tabs->switchableContainer();
  ASSERT_TRUE(switchable);
  auto root = tabs->view();
  auto pages = switchable->asViewController()->view();
  // Kept because the expected transforms are built on these, whatever they are, and not on an
  // assumed identity.
  const AffineTransform rootBefore = root->transform();
  const AffineTransform pagesBefore = pages->transform();
  const platform::Size portrait = root->bounds().size;
  const platform::Size landscape{portrait.height, portrait.width};
  // A rotation can always be inverted, so the results of inverted() below can be dereferenced
  // without a check.
  const AffineTransform quarterTurn = AffineTransform::rotation(-std::numbers::pi / 2);

  platform::TransitionCoordinator toLandscape(0.3, quarterTurn);
  // The controller gets the coordinator first and run() then carries the transition out, so the
  // geometry is checked only after both and settle().
  tabs->viewWillTransition(landscape, toLandscape);
  toLandscape.run({});
  settle();
  // The shell is turned back against the window's turn and spans the new size.
  expectNear(root->transform(), rootBefore.concatenating(*quarterTurn.inverted()));
  // The frame is the box around the turned view, so a quarter turn swaps the sides: bounds of
  // portrait size fill a landscape frame.
  const platform::Rect frame = root->frame();
  EXPECT_NEAR(frame.origin.x, 0, 1e-9);
  EXPECT_NEAR(frame.origin.y, 0, 1e-9);
  EXPECT_NEAR(frame.width(), landscape.width, 1e-9);
  EXPECT_NEAR(frame.height(), landscape.height, 1e-9);
  // The trip pages take the turn, centred in the tab's content area.
  expectNear(pages->transform(), pagesBefore.concatenating(quarterTurn));
  // Bounds are in the container's own coordinates, which the turn of the shell around it does not
  // change, so half of them is the centre for the pages' frame.
  const platform::Size inner = tabs->containerView->bounds().size;
  EXPECT_NEAR(pages->frame().midX(), inner.width / 2, 1e-9);
  EXPECT_NEAR(pages->frame().midY(), inner.height / 2, 1e-9);

  // Turning back combines with the current transforms and so undoes the first turn.
  platform::TransitionCoordinator toPortrait(0.3, *quarterTurn.inverted());
  tabs->viewWillTransition(portrait, toPortrait);
  toPortrait.run({});
  settle();
  // Each view has now had a quarter turn and its inverse, in opposite order for shell and pages,
  // and the two cancel. A transform set from scratch, not combined with the current one, would end
  // a quarter turn off.
  expectNear(root->transform(), rootBefore);
  expectNear(pages->transform(), pagesBefore);
  EXPECT_NEAR(root->frame().width(), portrait.width, 1e-9);
  EXPECT_NEAR(root->frame().height(), portrait.height, 1e-9);
}

}  // namespace
}  // namespace shell_test
