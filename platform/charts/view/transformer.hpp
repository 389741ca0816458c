#pragma once

// Transformer: maps data values of one value axis to points in the chart view and back.
// value -> pixel = the value matrix (data range onto the content size, y upwards), then the
// viewport's touch matrix (zoom and drag), then the offset matrix (to the content's bottom-left
// corner in the view).

#include <memory>
#include <span>

#include "platform/charts/view/view_port_handler.hpp"
#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform::charts {

class Transformer {
 public:
  explicit Transformer(std::shared_ptr<const ViewPortHandler> viewPortHandler);

  /// Maps the data range [xMin, xMin + xRange] x [yMin, yMin + yRange] onto the content size.
  /// An empty or non-finite range counts as 1.
  void prepareMatrixValuePx(double xMin, double xRange, double yRange, double yMin);
  /// Puts the origin at the content's bottom-left corner.
  void prepareMatrixOffset();

  /// The whole map from data values to chart points.
  AffineTransform valueToPixelMatrix() const;
  Point pixelForValues(double x, double y) const;
  /// Maps the points in place.
  void pointValuesToPixel(std::span<Point> points) const;
  /// The data values under a point of the chart.
  Point valueForTouchPoint(Point point) const;
  /// Points per data unit along x, zoom included.
  double horizontalScale() const { return valueToPixelMatrix().a; }

 private:
  std::shared_ptr<const ViewPortHandler> viewPort_;
  AffineTransform valueMatrix_;
  AffineTransform offsetMatrix_;
};

}  // namespace platform::charts
