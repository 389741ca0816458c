/*
 * Checks the animator's bookkeeping against a simulated clock. Changes inside an animation block
 * take effect at once, a record goes into the log, and the completion waits until env has been
 * advanced by delay plus duration. The tests share Animator::main(), so its log is cleared before
 * each one.
 */
#include "platform/ui/animation.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/view.hpp"

namespace platform {
namespace {

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { Animator::main().clearLog(); }
  // A fixed start time lets the record's start be compared exactly.
  testing::TaskEnvironment env{Date{1000}};
};

TEST_F(AnimationTest, FinalValuesAtOnceCompletionOnlyAfterTheEnd) {
  auto view = View::create(Rect::make(0, 0, 10, 10));
  std::optional<bool> finished;
  View::animate(
      0.3, 0.2, AnimationOptions::curveEaseOut | AnimationOptions::allowUserInteraction,
      [&] { view->setAlpha(0); }, [&](bool f) { finished = f; });
  EXPECT_EQ(view->alpha(), 0);  // applied at once
  ASSERT_EQ(Animator::main().log().size(), 1u);
  const AnimationRecord& r = Animator::main().log()[0];
  EXPECT_EQ(r.duration, 0.3);
  EXPECT_EQ(r.delay, 0.2);
  EXPECT_TRUE(contains(r.options, AnimationOptions::curveEaseOut));
  EXPECT_TRUE(contains(r.options, AnimationOptions::allowUserInteraction));
  EXPECT_EQ(r.start, (Date{1000}));

  env.runUntilIdle();
  EXPECT_FALSE(finished);  // never inside the call or the same turn
  // Delay plus duration is 0.2 + 0.3 = 0.5 seconds: at 0.49 nothing has run, and the last 0.01
  // brings it.
  env.advance(0.49);
  EXPECT_FALSE(finished);
  env.advance(0.01);  // delay + duration reached
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  EXPECT_EQ(Animator::main().pendingCompletions(), 0);
}

TEST_F(AnimationTest, ZeroDurationStillRecordsAndCompletesOnTheNextTurn) {
  bool done = false;
  View::animate(
      0, [] {}, [&](bool) { done = true; });
  // No completion is given here, yet it still counts as a second record.
  View::animate(0, [] {});
  EXPECT_EQ(Animator::main().log().size(), 2u);  // "animated twice" is visible
  EXPECT_FALSE(done);
  env.runUntilIdle();
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, BeginCommitBlocksNestAndRecordOnce) {
  auto view = View::create();
  bool done = false;
  Animator& a = Animator::main();
  a.beginAnimations("slide");
  a.setAnimationDuration(0.25);
  a.setAnimationCompletion([&](bool) { done = true; });
  a.beginAnimations();  // nested: folded into the outer one
  view->setCenter(Point{5, 5});
  a.commitAnimations();
  // The inner commit only closes the nested block; the record is written when the outermost one is
  // committed.
  EXPECT_TRUE(a.log().empty());
  a.commitAnimations();
  ASSERT_EQ(a.log().size(), 1u);
  EXPECT_EQ(a.log()[0].kind, AnimationRecord::Kind::beginCommit);
  EXPECT_EQ(a.log()[0].name, "slide");
  EXPECT_EQ(view->center(), (Point{5, 5}));
  env.advance(0.2);
  EXPECT_FALSE(done);
  env.advance(0.05);
  EXPECT_TRUE(done);
  a.commitAnimations();  // an unmatched commit changes nothing
  EXPECT_EQ(a.log().size(), 1u);
}

TEST_F(AnimationTest, TransactionCompletionWaitsForItsLongestAnimation) {
  Animator& a = Animator::main();
  bool done = false;
  a.beginTransaction();
  a.setTransactionCompletion([&] { done = true; });
  View::animate(0.2, [] {});
  // Ends last, at 0.1 + 0.5 = 0.6 seconds, so the transaction's completion is still due at 0.59,
  // long after the first animation ended at 0.2.
  View::animate(0.5, 0.1, AnimationOptions::none, [] {});
  a.commitTransaction();
  env.advance(0.59);
  EXPECT_FALSE(done);
  env.advance(0.01);
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, WithoutAnimationNothingIsRecorded) {
  auto view = View::create();
  // The block still runs and sets alpha; only the recording is suppressed, and animations are
  // enabled again afterwards.
  View::performWithoutAnimation([&] { View::animate(0.3, [&] { view->setAlpha(0.5); }); });
  EXPECT_EQ(view->alpha(), 0.5);
  EXPECT_TRUE(Animator::main().log().empty());
  EXPECT_TRUE(Animator::main().areAnimationsEnabled());
}

TEST_F(AnimationTest, TheLogKeepsTheMostRecentRecords) {
  // Ten more than the log may hold. Each duration is its index, so the newest record is recognised
  // by logLimit + 9.
  for (std::size_t i = 0; i < Animator::logLimit + 10; ++i) {
    View::animate(static_cast<double>(i), [] {});
  }
  const auto& log = Animator::main().log();
  EXPECT_LE(log.size(), Animator::logLimit);
  EXPECT_EQ(log.back().duration, static_cast<double>(Animator::logLimit + 9));  // newest kept
}

TEST_F(AnimationTest, LayerTransitionsAreRecorded) {
  auto layer = Layer::create();
  layer->addTransition("fade", 0.2);
  ASSERT_EQ(Animator::main().log().size(), 1u);
  EXPECT_EQ(Animator::main().log()[0].kind, AnimationRecord::Kind::transition);
  EXPECT_EQ(Animator::main().log()[0].name, "fade");
}

}  // namespace
}  // namespace platform
