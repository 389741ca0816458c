/*
 * Composes the map between data values and view points from two stored matrices and the viewport's
 * live touch matrix. Both prepare methods must run again after the content rect changes.
 */
#include "platform/charts/view/transformer.hpp"

#include <cmath>

namespace platform::charts {

namespace {

double usableRange(double range) {
  return std::isfinite(range) && range > 0 ? range : 1;
}

}  // namespace

Transformer::Transformer(std::shared_ptr<const ViewPortHandler> viewPortHandler)
    : viewPort_(std::move(viewPortHandler)) {}

// Moves the minimum to 0, then scales; y is negated because view y grows downwards. With xMin 10,
// range 20 and width 200, value 15 lands at (15 - 10) * 10 = 50.
void Transformer::prepareMatrixValuePx(double xMin, double xRange, double yRange, double yMin) {
  const double scaleX = viewPort_->contentWidth() / usableRange(xRange);
  const double scaleY = viewPort_->contentHeight() / usableRange(yRange);
  valueMatrix_ =
      AffineTransform::translation(std::isfinite(xMin) ? -xMin : 0, std::isfinite(yMin) ? -yMin : 0)
          .concatenating(AffineTransform::scale(scaleX, -scaleY));
}

void Transformer::prepareMatrixOffset() {
  offsetMatrix_ = AffineTransform::translation(viewPort_->offsetLeft(), viewPort_->contentBottom());
}

AffineTransform Transformer::valueToPixelMatrix() const {
  return valueMatrix_.concatenating(viewPort_->touchMatrix()).concatenating(offsetMatrix_);
}

Point Transformer::pixelForValues(double x, double y) const {
  return valueToPixelMatrix().apply(Point{x, y});
}

void Transformer::pointValuesToPixel(std::span<Point> points) const {
  const AffineTransform matrix = valueToPixelMatrix();
  for (Point& p : points) p = matrix.apply(p);
}

// A content rect without width or height makes the matrix impossible to invert; the result is then
// the zero point.
Point Transformer::valueForTouchPoint(Point point) const {
  const auto inverse = valueToPixelMatrix().inverted();
  return inverse ? inverse->apply(point) : Point{};
}

}  // namespace platform::charts
