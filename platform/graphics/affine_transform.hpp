#pragma once

#include <optional>

#include "platform/graphics/geometry.hpp"

namespace platform {

/// A 2-D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
/// With y pointing down, a positive rotation angle turns clockwise on screen.
/// Composition follows the row-vector convention: `t1.concatenating(t2)` applies t1 first,
/// then t2; `translatedBy`, `scaledBy` and `rotatedBy` apply the new step first.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1;
  double tx = 0, ty = 0;  // points

  static constexpr AffineTransform identity() { return AffineTransform{}; }
  static constexpr AffineTransform translation(double tx, double ty) {
    return AffineTransform{1, 0, 0, 1, tx, ty};
  }
  static constexpr AffineTransform scale(double sx, double sy) {
    return AffineTransform{sx, 0, 0, sy, 0, 0};
  }
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == identity(); }

  /// This transform followed by `other`.
  AffineTransform concatenating(const AffineTransform& other) const;
  AffineTransform translatedBy(double tx, double ty) const;
  AffineTransform scaledBy(double sx, double sy) const;
  AffineTransform rotatedBy(double radians) const;
  /// The inverse, or nothing when the transform collapses the plane (determinant 0).
  std::optional<AffineTransform> inverted() const;

  Point apply(Point p) const;
  /// The transformed size as a vector (no translation), like a delta.
  Size apply(Size s) const;
  /// The bounding box of the transformed corners.
  Rect apply(const Rect& r) const;

  bool operator==(const AffineTransform&) const = default;
};

}  // namespace platform
