#pragma once

#include <limits>
#include <optional>

namespace platform {

/// The largest finite length: "no limit" for a text container's height or width.
inline constexpr double kGreatestFiniteMagnitude = std::numeric_limits<double>::max();

/// A position in points; y grows downwards, as on screen.
struct Point {
  double x = 0;  // points
  double y = 0;  // points

  constexpr Point offsetBy(double dx, double dy) const { return Point{x + dx, y + dy}; }
  bool operator==(const Point&) const = default;
};

/// A width and height in points. Negative values are allowed (a rect may be built
/// "backwards"); Rect::standardized() turns them round.
struct Size {
  double width = 0;   // points
  double height = 0;  // points

  bool operator==(const Size&) const = default;
};

/// Distances to inset each edge of a rect by, in points (negative values outset).
struct EdgeInsets {
  double top = 0;     // points
  double left = 0;    // points
  double bottom = 0;  // points
  double right = 0;   // points

  static constexpr EdgeInsets zero() { return EdgeInsets{}; }
  constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
  bool operator==(const EdgeInsets&) const = default;
};

/// An origin and a size in points. The queries (minX, maxX, contains, intersects...)
/// read the standardized rect, so a negative width or height is treated like its mirror.
struct Rect {
  Point origin;
  Size size;

  static constexpr Rect make(double x, double y, double width, double height) {
    return Rect{Point{x, y}, Size{width, height}};
  }
  static constexpr Rect zero() { return Rect{}; }

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  Point center() const { return Point{midX(), midY()}; }

  /// True when either side is zero (or negative zero); a rect with area 0.
  bool isEmpty() const;
  /// The same rect with a non-negative width and height.
  Rect standardized() const;
  /// Smallest rect with integral origin and size that holds this one.
  Rect integral() const;

  Rect offsetBy(double dx, double dy) const;
  /// Moves each edge inwards by dx (left and right) and dy (top and bottom).
  Rect insetBy(double dx, double dy) const;
  Rect inset(const EdgeInsets& insets) const;

  /// Half-open containment: the min edges are inside, the max edges are not.
  bool contains(Point point) const;
  bool contains(const Rect& other) const;
  /// True when the two rects share some area (touching edges do not count).
  bool intersects(const Rect& other) const;
  /// The shared area, or nothing when the rects do not overlap.
  std::optional<Rect> intersection(const Rect& other) const;
  /// The smallest rect holding both. An empty rect still counts with its origin.
  Rect unionWith(const Rect& other) const;

  bool operator==(const Rect&) const = default;
};

}  // namespace platform
