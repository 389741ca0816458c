/*
 * Builds outlines as one flat array of Cairo path records, each a header followed by its points,
 * and reads them back. Whatever is added, apart from a whole path in append, ends in push, which
 * stores the record and counts it; the caller of push then updates current_ and, for a move,
 * subpathStart_. Those two decide where the next segment begins and where close returns to. The
 * readers step through the array by each header's length, and appendTo hands the array to Cairo as
 * it is.
 */
#include "platform/graphics/path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr double kHalfPi = std::numbers::pi / 2;
}

// Compares just the points that the kind uses, so leftover values in the other slots do not
// matter. Two closePath elements are equal whatever their points hold.
bool PathElement::operator==(const PathElement& other) const {
  if (kind != other.kind) return false;
  int n = kind == Kind::curveTo ? 3 : (kind == Kind::closePath ? 0 : 1);
  for (int i = 0; i < n; ++i) {
    if (!(points[i] == other.points[i])) return false;
  }
  return true;
}

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double radius, RectCorner corners) {
  Path p;
  p.addRoundedRect(r, radius, corners);
  return p;
}

// The length counts the header itself, so a curve takes 4 slots and a close takes 1. The readers
// rely on this to find the next header. The current point is left to the caller, which must update
// it.
void Path::push(cairo_path_data_type_t type, std::initializer_list<Point> points) {
  cairo_path_data_t header;
  header.header.type = type;
  header.header.length = static_cast<int>(points.size()) + 1;
  data_.push_back(header);
  for (const Point& p : points) {
    cairo_path_data_t point;
    point.point.x = p.x;
    point.point.y = p.y;
    data_.push_back(point);
  }
  ++elementCount_;
}

// Guarantees that current_ holds a value afterwards. On an empty path, lineTo therefore stores a
// move and a line to the same point, and the element count grows by 2.
void Path::ensureStart(Point p) {
  if (!current_) moveTo(p);
}

void Path::moveTo(Point p) {
  push(CAIRO_PATH_MOVE_TO, {p});
  current_ = p;
  subpathStart_ = p;
}

void Path::lineTo(Point p) {
  ensureStart(p);
  push(CAIRO_PATH_LINE_TO, {p});
  current_ = p;
}

void Path::curveTo(Point c1, Point c2, Point end) {
  ensureStart(c1);
  push(CAIRO_PATH_CURVE_TO, {c1, c2, end});
  current_ = end;
}

void Path::quadCurveTo(Point control, Point end) {
  ensureStart(control);
  Point start = *current_;
  // The cubic with the same shape: controls two thirds of the way towards the quad control.
  Point c1{start.x + 2.0 / 3.0 * (control.x - start.x),
           start.y + 2.0 / 3.0 * (control.y - start.y)};
  // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls are (2, 2) and (4, 2).
  Point c2{end.x + 2.0 / 3.0 * (control.x - end.x), end.y + 2.0 / 3.0 * (control.y - end.y)};
  curveTo(c1, c2, end);
}

// Expects the current point to be at angle a0 already, since it stores no move or line to get
// there. The factor k sets how far the controls lie along the tangents, about 0.5523 for a quarter
// turn. A negative sweep makes k negative, so the same formulas serve both directions.
void Path::arcSegment(Point center, double radius, double a0, double a1) {
  // One cubic per segment of at most a quarter turn; error below 0.03 % of the radius.
  double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4);
  Point p1{center.x + radius * (std::cos(a0) - k * std::sin(a0)),
           center.y + radius * (std::sin(a0) + k * std::cos(a0))};
  Point p2{center.x + radius * (std::cos(a1) + k * std::sin(a1)),
           center.y + radius * (std::sin(a1) - k * std::cos(a1))};
  Point end{center.x + radius * std::cos(a1), center.y + radius * std::sin(a1)};
  push(CAIRO_PATH_CURVE_TO, {p1, p2, end});
  current_ = end;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Point start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
  if (current_) {
    lineTo(start);
  } else {
    moveTo(start);
  }
  // Without a positive radius the arc is just the move or line to its start, which for radius 0 is
  // the center.
  if (radius <= 0) return;
  // With y down, clockwise on screen means the angle grows.
  double sweep = endAngle - startAngle;
  constexpr double kTurn = 2 * std::numbers::pi;
  // Brings the sweep into the asked direction and to one turn at most. Clockwise from 0 to -π/2
  // becomes 3π/2, and 5π becomes π. A whole number of turns other than zero stays a full circle
  // instead of collapsing to nothing, while a sweep of exactly 0 is left at 0.
  if (clockwise) {
    if (sweep < 0) sweep = std::fmod(sweep, kTurn) + kTurn;
    if (sweep > kTurn) sweep = std::fmod(sweep, kTurn) == 0 ? kTurn : std::fmod(sweep, kTurn);
  } else {
    if (sweep > 0) sweep = std::fmod(sweep, kTurn) - kTurn;
    if (sweep < -kTurn) sweep = std::fmod(sweep, kTurn) == 0 ? -kTurn : std::fmod(sweep, kTurn);
  }
  // The small subtraction keeps rounding just above a whole number of quarters from adding a
  // segment: 3π/2 gives 3. A zero sweep still stores one curve, with all its points at the start.
  int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kHalfPi - 1e-9)));
  double step = sweep / segments;
  for (int i = 0; i < segments; ++i) {
    // Each angle is computed from startAngle rather than added up, so one segment's end and the
    // next one's start come from the same expression and meet.
    arcSegment(center, radius, startAngle + i * step, startAngle + (i + 1) * step);
  }
}

// Runs clockwise on screen from the top left, the same winding as addEllipse and addRoundedRect.
// Under the nonZero rule one such shape inside another therefore cuts no hole; evenOdd is needed
// for that.
void Path::addRect(const Rect& rect) {
  Rect r = rect.standardized();
  moveTo(Point{r.minX(), r.minY()});
  lineTo(Point{r.maxX(), r.minY()});
  lineTo(Point{r.maxX(), r.maxY()});
  lineTo(Point{r.minX(), r.maxY()});
  close();
}

void Path::addEllipse(const Rect& rect) {
  Rect r = rect.standardized();
  double rx = r.width() / 2, ry = r.height() / 2;
  Point c = r.center();
  constexpr double k = 0.5522847498307936;  // 4/3·(√2 − 1): a quarter circle as one cubic
  moveTo(Point{c.x + rx, c.y});
  curveTo({c.x + rx, c.y + k * ry}, {c.x + k * rx, c.y + ry}, {c.x, c.y + ry});
  curveTo({c.x - k * rx, c.y + ry}, {c.x - rx, c.y + k * ry}, {c.x - rx, c.y});
  curveTo({c.x - rx, c.y - k * ry}, {c.x - k * rx, c.y - ry}, {c.x, c.y - ry});
  curveTo({c.x + k * rx, c.y - ry}, {c.x + rx, c.y - k * ry}, {c.x + rx, c.y});
  close();
}

void Path::addRoundedRect(const Rect& rect, double radius, RectCorner corners) {
  Rect r = rect.standardized();
  // Half the shorter side is the limit, so that two rounded corners on one side cannot overlap: a
  // 100 by 40 rect with radius 30 gets 20.
  double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  auto radiusOf = [&](RectCorner corner) { return contains(corners, corner) ? rad : 0.0; };
  double tl = radiusOf(RectCorner::topLeft), tr = radiusOf(RectCorner::topRight);
  double br = radiusOf(RectCorner::bottomRight), bl = radiusOf(RectCorner::bottomLeft);
  moveTo(Point{r.minX() + tl, r.minY()});
  lineTo(Point{r.maxX() - tr, r.minY()});
  // The line before ends exactly where this arc starts, as arcSegment requires. For a square
  // corner tr is 0, so that line has already reached the corner itself.
  if (tr > 0) arcSegment(Point{r.maxX() - tr, r.minY() + tr}, tr, -kHalfPi, 0);
  lineTo(Point{r.maxX(), r.maxY() - br});
  if (br > 0) arcSegment(Point{r.maxX() - br, r.maxY() - br}, br, 0, kHalfPi);
  lineTo(Point{r.minX() + bl, r.maxY()});
  if (bl > 0) arcSegment(Point{r.minX() + bl, r.maxY() - bl}, bl, kHalfPi, 2 * kHalfPi);
  lineTo(Point{r.minX(), r.minY() + tl});
  if (tl > 0) arcSegment(Point{r.minX() + tl, r.minY() + tl}, tl, 2 * kHalfPi, 3 * kHalfPi);
  close();
}

// Adds no joining line: a path that holds elements begins with its own move. Appending an empty
// path keeps the current point as it was.
void Path::append(const Path& other) {
  data_.insert(data_.end(), other.data_.begin(), other.data_.end());
  elementCount_ += other.elementCount_;
  if (other.current_) {
    current_ = other.current_;
    subpathStart_ = other.subpathStart_;
  }
}

void Path::close() {
  if (!current_) return;
  push(CAIRO_PATH_CLOSE_PATH, {});
  // A line added after a close starts from the subpath's start, without a new move element.
  current_ = subpathStart_;
}

void Path::removeAll() {
  *this = Path();
}

std::optional<Point> Path::currentPoint() const {
  return current_;
}

// Close records have length 1 and add no point. The first point found seeds all four bounds, so
// the origin is not drawn into the box; a path without points gives an empty rect at the origin.
Rect Path::boundingBox() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (std::size_t i = 0; i < data_.size(); i += data_[i].header.length) {
    for (int j = 1; j < data_[i].header.length; ++j) {
      double x = data_[i + j].point.x, y = data_[i + j].point.y;
      if (!any) {
        x0 = x1 = x;
        y0 = y1 = y;
        any = true;
      }
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

Path Path::transformed(const AffineTransform& t) const {
  Path out = *this;
  for (std::size_t i = 0; i < out.data_.size(); i += out.data_[i].header.length) {
    for (int j = 1; j < out.data_[i].header.length; ++j) {
      auto& pt = out.data_[i + j].point;
      Point p = t.apply(Point{pt.x, pt.y});
      pt.x = p.x;
      pt.y = p.y;
    }
  }
  // The saved points move along with the data, so that lines added to the result and a later close
  // still join up. Mapping the control points is enough for curves, because an affine map of a
  // Bézier curve is the curve of the mapped points.
  if (current_) out.current_ = t.apply(*current_);
  if (subpathStart_) out.subpathStart_ = t.apply(*subpathStart_);
  return out;
}

std::vector<PathElement> Path::elements() const {
  std::vector<PathElement> out;
  out.reserve(elementCount_);
  for (std::size_t i = 0; i < data_.size(); i += data_[i].header.length) {
    // Zeroes the points that the element's kind does not fill.
    PathElement e{};
    switch (data_[i].header.type) {
      case CAIRO_PATH_MOVE_TO:
        e.kind = PathElement::Kind::moveTo;
        break;
      case CAIRO_PATH_LINE_TO:
        e.kind = PathElement::Kind::lineTo;
        break;
      case CAIRO_PATH_CURVE_TO:
        e.kind = PathElement::Kind::curveTo;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        e.kind = PathElement::Kind::closePath;
        break;
    }
    for (int j = 1; j < data_[i].header.length; ++j) {
      e.points[j - 1] = Point{data_[i + j].point.x, data_[i + j].point.y};
    }
    out.push_back(e);
  }
  return out;
}

void Path::appendTo(cairo_t* cr) const {
  if (data_.empty()) return;
  // cairo_path_t wants a mutable pointer, but cairo_append_path just reads the data, so the cast
  // changes nothing in this const path.
  cairo_path_t path{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t*>(data_.data()),
                    static_cast<int>(data_.size())};
  cairo_append_path(cr, &path);
}

}  // namespace platform
