/*
 * Drives touches through a real window and checks which gesture recognizers fire and what the
 * touched view is told. The fixture puts a touch-logging view at (100, 100), so a window point
 * minus 100 on both axes is the view's point. Tests attach recognizers whose callbacks count or
 * record, then send touches with beginTouch, moveTouch and endTouch or the tap and pan shortcuts.
 * Conflicts between recognizers are settled by failure requirements and by delegates, and waiting
 * is resolved by advancing the task environment's clock.
 */
#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

using State = GestureRecognizerState;

// Records the touches a view receives, by phase.
class TouchLog : public View {
 public:
  using View::View;
  // Gets one entry per callback, not per touch, since the overrides ignore the touch set. A test
  // that sends a second sequence clears it first to compare that sequence alone.
  std::vector<std::string> events;
  void touchesBegan(const TouchSet&, const TouchEvent&) override { events.push_back("began"); }
  void touchesMoved(const TouchSet&, const TouchEvent&) override { events.push_back("moved"); }
  void touchesEnded(const TouchSet&, const TouchEvent&) override { events.push_back("ended"); }
  void touchesCancelled(const TouchSet&, const TouchEvent&) override {
    events.push_back("cancelled");
  }
};

// Delegate whose answers are plain fields, so a test can change them between taps without
// replacing the delegate. They are the same whichever recognizer asks.
class Answers : public GestureRecognizerDelegate {
 public:
  bool begin = true;
  bool together = false;
  bool receive = true;
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override {
    return together;
  }
  bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
};

class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 300, 300));
    view = std::make_shared<TouchLog>(Rect::make(100, 100, 100, 100));
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
  // Declared before the window and view, so it outlives them on teardown.
  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
  std::shared_ptr<TouchLog> view;
};

TEST_F(GestureTest, TouchesReachTheHitViewWithLocations) {
  auto touch = window->beginTouch(Point{110, 120});
  EXPECT_EQ(touch->view(), view);
  EXPECT_EQ(touch->location(view.get()), (Point{10, 20}));
  EXPECT_EQ(touch->phase(), TouchPhase::began);
  window->moveTouch(touch, Point{130, 120});
  // After one move the previous location is where the touch began: (110, 120) in the window, (10,
  // 20) in the view.
  EXPECT_EQ(touch->previousLocation(view.get()), (Point{10, 20}));
  // A null view asks for window coordinates.
  EXPECT_EQ(touch->location(nullptr), (Point{130, 120}));
  window->endTouch(touch);
  EXPECT_EQ(touch->phase(), TouchPhase::ended);
  EXPECT_EQ(view->events, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(GestureTest, TapRecognizesAndCancelsTheViewsTouches) {
  int taps = 0;
  Point where;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& r) {
    ++taps;
    where = r.location(view.get());
  });
  view->addGestureRecognizer(tap);
  window->tap(Point{150, 150});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(where, (Point{50, 50}));
  // Recognition takes the touch from the view, which hears a cancel in place of the end.
  EXPECT_EQ(view->events, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(tap->state(), State::possible);  // reset for the next sequence

  tap->setCancelsTouchesInView(false);
  view->events.clear();
  window->tap(Point{150, 150});
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(view->events, (std::vector<std::string>{"began", "ended"}));

  // Moving too far is not a tap.
  auto touch = window->beginTouch(Point{150, 150});
  // A move of 20 points makes the tap fail, so the count stays at 2 after lift-off.
  window->moveTouch(touch, Point{170, 150});
  window->endTouch(touch);
  EXPECT_EQ(taps, 2);
}

TEST_F(GestureTest, DoubleTapWaitsAndASingleTapWaitsForItToFail) {
  int singles = 0, doubles = 0;
  auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
  auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
  twice->setNumberOfTapsRequired(2);
  // Makes the single tap hold its result until the double tap has failed. Without this link the
  // first tap would count as a single at once.
  single->requireToFail(twice);
  view->addGestureRecognizer(single);
  view->addGestureRecognizer(twice);

  window->tap(Point{150, 150});
  EXPECT_EQ(singles, 0);  // held while the double tap may still come
  // Advancing by exactly the interval is enough for the double tap to give up, which releases the
  // held single.
  env.advance(TapGestureRecognizer::maximumTapInterval);
  EXPECT_EQ(singles, 1);  // the double tap gave up
  EXPECT_EQ(doubles, 0);

  window->tap(Point{150, 150});
  env.advance(0.1);
  window->tap(Point{151, 150});
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(singles, 1);  // the single tap failed because the double tap succeeded
  // Gives a late single tap time to show up, so the unchanged count proves it was dropped and not
  // merely delayed.
  env.advance(1);
  EXPECT_EQ(singles, 1);
}

TEST_F(GestureTest, PanReportsTranslationVelocityAndStates) {
  std::vector<State> states;
  std::vector<Point> translations;
  Point velocity;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
    // The cast is unchecked and holds because this callback is attached to a pan recognizer alone.
    auto& p = static_cast<PanGestureRecognizer&>(r);
    states.push_back(p.state());
    translations.push_back(p.translation(view.get()));
    velocity = p.velocity(view.get());
  });
  view->addGestureRecognizer(pan);
  // 5 points per step is under the 10-point threshold for the first move.
  window->pan({{110, 150}, {115, 150}, {130, 150}, {150, 150}, {170, 150}}, 0.4);
  // The move to 115 covers 5 points and reports nothing. The one to 130 begins the pan, 150 and
  // 170 change it, and lift-off ends it.
  EXPECT_EQ(states,
            (std::vector<State>{State::began, State::changed, State::changed, State::ended}));
  // Translation counts from the touch-down point, not from where the threshold was crossed: 130 -
  // 110 = 20, and at the end 170 - 110 = 60.
  EXPECT_EQ(translations.front(), (Point{20, 0}));
  EXPECT_EQ(translations.back(), (Point{60, 0}));
  // 20 points every 0.1 s over the last moves.
  EXPECT_NEAR(velocity.x, 200, 1e-6);
  EXPECT_NEAR(velocity.y, 0, 1e-6);
  EXPECT_EQ(view->events.front(), "began");
  EXPECT_EQ(view->events.back(), "cancelled");  // the pan took the touches over
}

TEST_F(GestureTest, PanTranslationCanBeReset) {
  Point last;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
    auto& p = static_cast<PanGestureRecognizer&>(r);
    // Skips the final ended report, which would overwrite last with what remains after the latest
    // reset.
    if (p.state() != State::began && p.state() != State::changed) return;
    last = p.translation(nullptr);
    p.setTranslation(Point{}, nullptr);  // report deltas, as drag handlers do
  });
  view->addGestureRecognizer(pan);
  // The first report is (20, 0) and is then zeroed. The next move, from (130, 110) to (135, 120),
  // gives (5, 10); without the reset it would be (25, 10).
  window->pan({{110, 110}, {130, 110}, {135, 120}}, 0.2);
  EXPECT_EQ(last, (Point{5, 10}));
}

TEST_F(GestureTest, DelegateAnswersDecideWhoRecognizes) {
  auto answers = std::make_shared<Answers>();
  int outer = 0, inner = 0;
  auto outerTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++outer; });
  auto innerTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++inner; });
  window->addGestureRecognizer(outerTap);
  view->addGestureRecognizer(innerTap);
  // Only the inner tap asks this delegate; the outer one keeps the default behaviour.
  innerTap->setDelegate(answers);

  struct Case {
    const char* what;
    bool begin, together, receive;
    int inner, outer;  // recognitions after one tap
  };
  const Case cases[] = {
      {"deepest first; the other fails", true, false, true, 1, 0},
      {"simultaneous: both", true, true, true, 1, 1},
      {"inner refuses to begin: outer gets it", false, false, true, 0, 1},
      {"inner does not receive the touch", true, false, false, 0, 1},
  };
  for (const auto& c : cases) {
    answers->begin = c.begin;
    answers->together = c.together;
    answers->receive = c.receive;
    // The callbacks add to these counters and the same two recognizers serve every case, so the
    // counts must start from zero for each tap.
    inner = outer = 0;
    window->tap(Point{150, 150});
    EXPECT_EQ(inner, c.inner) << c.what;
    EXPECT_EQ(outer, c.outer) << c.what;
  }
}

// Asks, from the pan's side, that the tap wait for the pan to fail.
class PanFirst : public GestureRecognizerDelegate {
 public:
  // Answers by the other recognizer's type: the cast yields null for anything but a tap, so other
  // kinds are not made to wait.
  bool shouldBeRequiredToFail(GestureRecognizer&, GestureRecognizer& other) override {
    return dynamic_cast<TapGestureRecognizer*>(&other) != nullptr;
  }
};

TEST_F(GestureTest, BeRequiredToFailHoldsTheOtherUntilTheAnswerIsKnown) {
  auto answers = std::make_shared<PanFirst>();
  int taps = 0, pans = 0;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
    // The callback also runs when the pan begins and changes, so counting the ended state gives
    // one per finished pan.
    if (r.state() == State::ended) ++pans;
  });
  pan->setDelegate(answers);
  view->addGestureRecognizer(tap);
  view->addGestureRecognizer(pan);
  window->tap(Point{150, 150});  // the pan fails at lift-off, then the tap may go
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pans, 0);
  // A single move of 50 points is well past the pan's threshold. The tap count stays at the 1 left
  // by the tap before it.
  window->pan({{110, 150}, {160, 150}}, 0.1);  // the pan wins; the tap fails
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pans, 1);
}

}  // namespace
}  // namespace platform
