/*
 * Keeps the content rect and the touch matrix consistent: whatever changes either one ends in
 * clampTouch(). zoomed() and translated() only compute candidates, which take effect through
 * refresh().
 */
#include "platform/charts/view/view_port_handler.hpp"

#include <algorithm>

namespace platform::charts {

void ViewPortHandler::setChartDimensions(double width, double height) {
  // Read before the size changes, since the right and bottom offsets derive from it: with width
  // 400 and content ending at 390, the right offset is 10, but after setting 600 it would read
  // 210.
  const double left = offsetLeft();
  const double top = offsetTop();
  const double right = offsetRight();
  const double bottom = offsetBottom();
  chartWidth_ = width;
  chartHeight_ = height;
  restrainViewPort(left, top, right, bottom);
}

void ViewPortHandler::restrainViewPort(double offsetLeft, double offsetTop, double offsetRight,
                                       double offsetBottom) {
  const double width = std::max(0.0, chartWidth_ - offsetLeft - offsetRight);
  const double height = std::max(0.0, chartHeight_ - offsetTop - offsetBottom);
  content_ = Rect::make(offsetLeft, offsetTop, width, height);
  clampTouch();
}

const AffineTransform& ViewPortHandler::refresh(const AffineTransform& matrix) {
  touch_ = matrix;
  clampTouch();
  return touch_;
}

// Scales come first because the translation limits depend on them: width 300 at scale 2 allows
// transX from -300 to 0.
void ViewPortHandler::clampTouch() {
  const double scaleX = std::clamp(touch_.a, 1.0, maxScaleX_);
  const double scaleY = std::clamp(touch_.d, 1.0, maxScaleY_);
  const double transX = std::clamp(touch_.tx, -contentWidth() * (scaleX - 1), 0.0);
  const double transY = std::clamp(touch_.ty, 0.0, contentHeight() * (scaleY - 1));
  touch_ = AffineTransform{scaleX, 0, 0, scaleY, transX, transY};
}

// From scale 1, doubling around a point 100 into the content gives transX -100, which keeps that
// point in place.
AffineTransform ViewPortHandler::zoomed(double scaleX, double scaleY, Point center) const {
  // Into content coordinates (x from the left edge, y from the bottom edge, as the matrix
  // works), scale there, and back.
  const double x = center.x - contentLeft();
  const double y = center.y - contentBottom();
  return touch_.concatenating(AffineTransform::translation(-x, -y))
      .concatenating(AffineTransform::scale(scaleX, scaleY))
      .concatenating(AffineTransform::translation(x, y));
}

AffineTransform ViewPortHandler::translated(double dx, double dy) const {
  return touch_.concatenating(AffineTransform::translation(dx, dy));
}

}  // namespace platform::charts
