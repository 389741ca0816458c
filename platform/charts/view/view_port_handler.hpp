#pragma once

// ViewPortHandler: the chart's size, the content rect inside its offsets, and the touch matrix
// that zooming and dragging change.
//
// Invariants:
//  1. The content rect is the chart's bounds inset by the four offsets (never negative).
//  2. The touch matrix only scales and translates, and after every refresh() its scales lie in
//     [minimum, maximum] (minimum 1: never smaller than the whole data) and its translations
//     keep the scaled content covering the content rect: -contentWidth * (scaleX - 1) <= transX
//     <= 0 and 0 <= transY <= contentHeight * (scaleY - 1). So the data never leaves the
//     content.
// The touch matrix works in content coordinates: x from the content's left edge, y from its
// bottom edge (upwards negative), as the transformers apply it.

#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform::charts {

class ViewPortHandler {
 public:
  /// The chart's size; the offsets stay.
  void setChartDimensions(double width, double height);
  void restrainViewPort(double offsetLeft, double offsetTop, double offsetRight,
                        double offsetBottom);

  double chartWidth() const { return chartWidth_; }
  double chartHeight() const { return chartHeight_; }
  const Rect& contentRect() const { return content_; }
  double contentLeft() const { return content_.minX(); }
  double contentRight() const { return content_.maxX(); }
  double contentTop() const { return content_.minY(); }
  double contentBottom() const { return content_.maxY(); }
  double contentWidth() const { return content_.width(); }
  double contentHeight() const { return content_.height(); }
  double offsetLeft() const { return content_.minX(); }
  double offsetRight() const { return chartWidth_ - content_.maxX(); }
  double offsetTop() const { return content_.minY(); }
  double offsetBottom() const { return chartHeight_ - content_.maxY(); }

  const AffineTransform& touchMatrix() const { return touch_; }
  double scaleX() const { return touch_.a; }
  double scaleY() const { return touch_.d; }
  double transX() const { return touch_.tx; }
  double transY() const { return touch_.ty; }
  /// Takes `matrix` as the new touch matrix after clamping it (invariant 2); gives the result.
  const AffineTransform& refresh(const AffineTransform& matrix);
  /// The touch matrix zoomed by the factors around a point in chart coordinates (unclamped).
  AffineTransform zoomed(double scaleX, double scaleY, Point center) const;
  /// The touch matrix moved by a distance in points (unclamped).
  AffineTransform translated(double dx, double dy) const;

  void setMaximumScaleX(double scale) { maxScaleX_ = scale; }
  void setMaximumScaleY(double scale) { maxScaleY_ = scale; }
  bool isFullyZoomedOutX() const { return scaleX() <= 1; }
  bool isFullyZoomedOutY() const { return scaleY() <= 1; }
  bool isFullyZoomedOut() const { return isFullyZoomedOutX() && isFullyZoomedOutY(); }

  /// Whether an x (chart points) lies within the content's horizontal bounds, one point of
  /// tolerance on each side for rounding.
  bool isInBoundsLeft(double x) const { return x + 1 >= contentLeft(); }
  bool isInBoundsRight(double x) const { return x - 1 <= contentRight(); }
  bool isInBoundsX(double x) const { return isInBoundsLeft(x) && isInBoundsRight(x); }
  bool isInBoundsTop(double y) const { return y + 1 >= contentTop(); }
  bool isInBoundsBottom(double y) const { return y - 1 <= contentBottom(); }

 private:
  void clampTouch();

  double chartWidth_ = 0;   // points
  double chartHeight_ = 0;  // points
  Rect content_;            // points, in the chart's coordinates
  AffineTransform touch_;
  double maxScaleX_ = 1e6;
  double maxScaleY_ = 1e6;
};

}  // namespace platform::charts
