/*
 * Sends touches through a window and checks what a pinch recognizer on one of its views reports.
 * The recognizer's callback appends a state, a scale and a location for each report, so equal
 * indexes in the three vectors describe the same moment. One test spreads two fingers, the other
 * shows that a one-finger pan reports nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/pinch_gesture_recognizer.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

using State = GestureRecognizerState;

class PinchGestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 300, 300));
    view = View::create(Rect::make(50, 50, 200, 200));
    window->addSubview(view);
    window->makeKeyAndVisible();
    pinch = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer& r) {
      states.push_back(r.state());
      scales.push_back(static_cast<PinchGestureRecognizer&>(r).scale());
      locations.push_back(r.location(view.get()));
    });
    view->addGestureRecognizer(pinch);
  }
  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> view;
  std::shared_ptr<PinchGestureRecognizer> pinch;
  std::vector<State> states;
  std::vector<double> scales;
  std::vector<Point> locations;
};

TEST_F(PinchGestureTest, ScalesByTheFingersDistanceAroundTheirCentroid) {
  auto a = window->beginTouch(Point{140, 150});
  auto b = window->beginTouch(Point{160, 150});
  window->moveTouch(a, Point{137, 150});  // 3 points wider: below the hysteresis
  EXPECT_TRUE(states.empty());
  // The scale is measured against the 20 points between the fingers at touch-down, not against the
  // distance where the gesture began: 30 / 20 = 1.5, then 40 / 20 = 2.
  window->moveTouch(a, Point{130, 150});  // 30 apart: began, 1.5 times
  window->moveTouch(b, Point{170, 150});  // 40 apart: 2 times
  window->endTouch(b);
  window->endTouch(a);
  EXPECT_EQ(states, (std::vector<State>{State::began, State::changed, State::ended}));
  ASSERT_EQ(scales.size(), 3u);
  EXPECT_DOUBLE_EQ(scales[0], 1.5);
  EXPECT_DOUBLE_EQ(scales[1], 2);
  // The fingers are at x 130 and 170, so their middle is (150, 150) in the window; less the view's
  // origin (50, 50) that is (100, 100).
  EXPECT_EQ(locations[1], (Point{100, 100}));  // the centroid, in the view
  EXPECT_EQ(pinch->state(), State::possible);  // reset for the next sequence
  EXPECT_EQ(pinch->scale(), 1);
}

TEST_F(PinchGestureTest, OneFingerNeverPinches) {
  window->pan({Point{100, 100}, Point{150, 150}, Point{200, 200}});
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(pinch->state(), State::possible);
}

}  // namespace
}  // namespace platform
