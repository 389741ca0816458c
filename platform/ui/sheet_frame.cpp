#include "platform/ui/sheet_frame.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

Rect slidingSheetFrame(const View& parent, double statusBand) {
  const Rect b = parent.bounds();
  const Window* window = parent.window();
  bool alongWindowTop = window == nullptr;
  if (window != nullptr) {
    // Turned with the device, the parent's top edge may run down a side of the window: a band
    // kept there would show a strip of the screen under the sheet, its controls cut in half.
    constexpr double kRounding = 0.5;  // points a quarter turn may leave
    const double windowTop = window->bounds().minY();
    const Point left = parent.convert(Point{b.minX(), b.minY()}, window);
    const Point right = parent.convert(Point{b.maxX(), b.minY()}, window);
    alongWindowTop =
        std::abs(left.y - windowTop) <= kRounding && std::abs(right.y - windowTop) <= kRounding;
  }
  const double top = b.minY() + (alongWindowTop ? std::clamp(statusBand, 0.0, b.height()) : 0);
  return Rect::make(b.minX(), top, b.width(), b.maxY() - top);
}

}  // namespace platform
