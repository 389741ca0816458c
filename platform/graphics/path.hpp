#pragma once

// Path: a drawable outline kept as data.
//
// Invariants:
//  1. The elements are stored in Cairo's own path-data layout, so painting appends them to a
//     context in one call (no per-element work): build a path once when the data or the scale
//     changes, then stroke or fill it as often as needed.
//  2. Arcs and rounded corners are turned into cubic Bézier segments when added; a path holds
//     only move, line, cubic curve and close elements.
//  3. A line or curve with no current point starts a subpath at its first point.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

/// Corners of a rect, combinable as flags.
enum class RectCorner : std::uint8_t {
  topLeft = 1,
  topRight = 2,
  bottomLeft = 4,
  bottomRight = 8,
  allCorners = 15,
};
constexpr RectCorner operator|(RectCorner l, RectCorner r) {
  return static_cast<RectCorner>(static_cast<std::uint8_t>(l) | static_cast<std::uint8_t>(r));
}
constexpr bool contains(RectCorner set, RectCorner corner) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(corner)) != 0;
}

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class FillRule { nonZero, evenOdd };

/// How a path's outline is stroked.
struct StrokeStyle {
  double lineWidth = 1;  // points
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;      // ratio of miter length to line width
  std::vector<double> dashes;  // points: on, off, on, ... (empty: solid)
  double dashPhase = 0;        // points into the dash pattern where the stroke starts

  bool operator==(const StrokeStyle&) const = default;
};

/// One element of a path, as read back by elements().
struct PathElement {
  enum class Kind { moveTo, lineTo, curveTo, closePath };
  Kind kind;
  Point points[3];  // moveTo/lineTo: [0]; curveTo: control 1, control 2, end point

  bool operator==(const PathElement& other) const;
};

class Path {
 public:
  Path() = default;

  static Path rect(const Rect& rect);
  static Path ellipse(const Rect& rect);
  /// A rect whose chosen corners are rounded with `radius` (clamped to half the shorter side).
  static Path roundedRect(const Rect& rect, double radius,
                          RectCorner corners = RectCorner::allCorners);

  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point control1, Point control2, Point end);
  void quadCurveTo(Point control, Point end);
  /// An arc of a circle; `clockwise` as seen on screen (y down). A line joins the current
  /// point to the arc's start, as on every drawing platform.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& rect);
  void addEllipse(const Rect& rect);
  void addRoundedRect(const Rect& rect, double radius, RectCorner corners = RectCorner::allCorners);
  void append(const Path& other);
  void close();
  void removeAll();
  /// Makes room for `lineSegments` more move or line elements (a long track's polyline) so
  /// building it does not reallocate.
  void reserve(std::size_t lineSegments) { data_.reserve(data_.size() + 2 * lineSegments); }

  bool isEmpty() const { return data_.empty(); }
  /// The end of the last element; nothing for an empty path.
  std::optional<Point> currentPoint() const;
  /// The smallest rect holding every point, control points included.
  Rect boundingBox() const;
  Path transformed(const AffineTransform& t) const;
  std::vector<PathElement> elements() const;
  std::size_t elementCount() const { return elementCount_; }

  /// Appends the path to the context's current path, in its user space.
  void appendTo(cairo_t* cr) const;

 private:
  void push(cairo_path_data_type_t type, std::initializer_list<Point> points);
  void ensureStart(Point p);
  void arcSegment(Point center, double radius, double a0, double a1);

  std::vector<cairo_path_data_t> data_;
  std::size_t elementCount_ = 0;
  std::optional<Point> current_;
  std::optional<Point> subpathStart_;
};

}  // namespace platform
