#include "platform/ui/transformed_frame.hpp"

#include <cmath>

#include "platform/ui/view.hpp"

namespace platform {

void setFrameThroughInverseTransform(View& view, const Rect& frame) {
  const Rect f = frame.standardized();
  const auto inverse = view.transform().inverted();
  if (inverse) {
    const Size local = inverse->apply(f.size);
    Rect bounds = view.bounds();
    bounds.size = Size{std::fabs(local.width), std::fabs(local.height)};
    view.setBounds(bounds);
  }
  // Move by what separates the two boxes' centres, whatever the layer's anchor point.
  const Rect now = view.frame();
  const Point center = view.center();
  view.setCenter(Point{center.x + f.midX() - now.midX(), center.y + f.midY() - now.midY()});
}

}  // namespace platform
