/*
 * Configures the whole gradient at construction; both end points have y 0.5, so the colour varies
 * only from left to right.
 */
#include "app/kit/navigation_bar_gradient.hpp"

namespace korvane {

NavigationBarGradient::NavigationBarGradient(Passkey, const platform::Rect& frame) {
  setColors({platform::Color{0.11, 0.11, 0.11, 1}, platform::Color{0.137, 0.137, 0.141, 1},
             platform::Color{0.11, 0.11, 0.11, 1}});
  setLocations({0, 0.48, 1});
  setStartPoint({0, 0.5});
  setEndPoint({1, 0.5});
  setFrame(frame);
}

}  // namespace korvane
