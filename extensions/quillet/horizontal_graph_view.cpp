/*
 * Lays out a graph over time: a grid with a smoothed curve and gradient fill, time labels beneath
 * and a value column beside it. graphCurve rejects unusable data, scales the rest by the largest x
 * and an even axis maximum, has dense data thinned, and joins the vertices with Bézier segments.
 * The labels derive from the same two maxima, so axes and curve share a scale. Without a curve the
 * grid and labels still appear.
 */
#include "extensions/quillet/horizontal_graph_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/shape.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

// Serves both as the gap between plot and labels and as the length by which grid lines run past
// the plot, so they reach towards the labels.
constexpr double kGraphSpacing = 4;
constexpr double kGraphLabelRowHeight = 16;
constexpr double kGraphLabelColumnWidth = 43;
constexpr double kGraphLabelFontSize = 11;
constexpr int kGraphColumns = 5;
constexpr double kGraphUnbounded = std::numeric_limits<double>::infinity();

bool inRange(double value) {
  return std::isfinite(value) && std::abs(value) <= kGraphValueLimit;
}

// Points of the curve closer in x than this share a column of the plot (points; a pixel at
// the phone's scale 2). A curve with more points than columns draws only the lowest and the
// highest point of each column: stroking a dense zigzag whole takes Cairo superlinear time,
// while the envelope looks the same and costs a bounded number of segments.
constexpr double kCurveColumnWidth = 0.5;

/// Where the points stand in a plot of `size`, thinned to each column's lowest and highest
/// point when they outnumber the columns; in the points' order.
std::vector<platform::Point> curveVertices(const std::vector<korvane::GraphPoint>& points,
                                           double xMax, double yMax, platform::Size size) {
  // Scales to the plot and flips y, which grows downwards: with maxima 10 and 40 in a 200 by 100
  // plot, point (5, 10) lands at (100, 75).
  const auto place = [&](const korvane::GraphPoint& point) {
    return platform::Point{point.x / xMax * size.width, size.height - point.y / yMax * size.height};
  };
  const double span = size.width > 0 ? size.width / kCurveColumnWidth : 0;  // NaN gives 0
  std::vector<platform::Point> vertices;
  if (static_cast<double>(points.size()) <= span) {
    vertices.reserve(points.size());
    for (const korvane::GraphPoint& point : points) vertices.push_back(place(point));
    return vertices;
  }
  // Fewer columns than points, so this stays linear in the points.
  const std::size_t columns = static_cast<std::size_t>(span) + 1;
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  struct Column {
    std::size_t lowest = kNone, highest = kNone;  // indices into points
  };
  std::vector<Column> byColumn(columns);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Only the column choice is clamped, so a negative x falls in column 0. Width 100 gives span
    // 200 and 201 columns; share 0.5 picks column 100, and share 1 picks 200, the last, because
    // the factor is columns - 1.
    const double share = std::clamp(points[i].x / xMax, 0.0, 1.0);
    Column& column = byColumn[static_cast<std::size_t>(share * static_cast<double>(columns - 1))];
    // Strict comparisons keep the earlier of equal points, and a column's first point fills both
    // slots, so testing lowest alone tells whether the column is empty.
    if (column.lowest == kNone || points[i].y < points[column.lowest].y) column.lowest = i;
    if (column.highest == kNone || points[i].y > points[column.highest].y) column.highest = i;
  }
  for (const Column& column : byColumn) {
    if (column.lowest == kNone) continue;
    // Emits the pair in the order of the data, so a rise stays a rise and a fall a fall; a column
    // whose extremes are one point adds it once.
    const std::size_t first = std::min(column.lowest, column.highest);
    const std::size_t second = std::max(column.lowest, column.highest);
    vertices.push_back(place(points[first]));
    if (second != first) vertices.push_back(place(points[second]));
  }
  return vertices;
}

double largestX(const std::vector<korvane::GraphPoint>& points) {
  double largest = 0;
  for (const korvane::GraphPoint& point : points) {
    if (inRange(point.x)) largest = std::max(largest, point.x);
  }
  return largest;
}

/// Seconds as zero-padded hours and minutes ("01:05"), whole minutes cut toward zero.
std::string hoursAndMinutes(double seconds) {
  // A value that can't be shown becomes an empty label. Otherwise 5430 seconds cut to 90 minutes,
  // printed as 01:30.
  if (!inRange(seconds) || seconds < 0) return "";
  const auto minutes = static_cast<std::int64_t>(seconds / 60);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

View graphLabel(std::string text) {
  return Text(std::move(text))
      .font(Font::custom("SFProDisplay-Regular", kGraphLabelFontSize))
      .foregroundColor(QuilletColor::darkGray());
}

View valueLabel(std::string text, std::optional<double> maxHeight, VerticalAlignment alignment) {
  return graphLabel(std::move(text))
      .frame(FrameBounds{std::nullopt, std::nullopt, std::nullopt,
                         maxHeight.value_or(kGraphUnbounded),
                         Alignment{HorizontalAlignment::center, alignment}});
}

/// A solid stroke of `width` with butt caps and miter joins (limit 10).
platform::StrokeStyle graphStroke(double width) {
  platform::StrokeStyle style;
  style.lineWidth = width;
  return style;
}

platform::Path gridPath(platform::Size size) {
  const double w = size.width;
  const double h = size.height;
  platform::Path grid;
  grid.moveTo({0, h / 2});
  grid.lineTo({w + kGraphSpacing, h / 2});
  grid.moveTo({0, h});
  grid.lineTo({w + kGraphSpacing, h});
  // Six verticals bound five columns: a width of 100 puts them at 0, 20, 40, 60, 80 and 100.
  for (int k = 0; k <= kGraphColumns; ++k) {
    const double x = k * w / kGraphColumns;
    grid.moveTo({x, 0});
    grid.lineTo({x, h + kGraphSpacing});
  }
  return grid;
}

View plot(const HorizontalGraphData& data, bool drawsCurve) {
  return GeometryReader([data, drawsCurve](platform::Size size) {
    std::vector<View> layers{
        Path(gridPath(size)).stroke(QuilletColor::graphLine(), graphStroke(1))};
    if (const std::optional<platform::Path> curve =
            drawsCurve ? graphCurve(data, size) : std::nullopt) {
      platform::Path area = *curve;
      platform::Path closing;
      // Continues from the curve's last vertex through both bottom corners; the curve began at the
      // bottom left, so this bounds the area beneath it.
      closing.moveTo(*curve->currentPoint());
      closing.lineTo({size.width, size.height});
      closing.lineTo({0, size.height});
      area.append(closing);
      const View fill = Path(area).fill(
          LinearGradient({QuilletColor::lightBlue(), QuilletColor::lightBlue().opacity(0)},
                         UnitPoint::top(), UnitPoint::bottom()));
      layers.push_back(Path(*curve)
                           .stroke(QuilletColor::lightBlue(), graphStroke(data.line.width))
                           .background(fill));
    }
    return ZStack(Alignment::center(), std::move(layers));
  });
}

}  // namespace

std::int64_t graphAxisMaximum(const std::vector<korvane::GraphPoint>& points) {
  double largest = 0;
  bool any = false;
  for (const korvane::GraphPoint& point : points) {
    if (std::isnan(point.y)) continue;
    // The first usable value replaces the initial 0, so all-negative data keeps its negative
    // maximum.
    largest = any ? std::max(largest, point.y) : point.y;
    any = true;
  }
  // Clamping comes first because converting an infinity to an integer is undefined. The cast cuts
  // toward zero and odd results go up by one, so half the maximum is whole: 37.9 gives 37, then
  // 38, and a middle label of 19.
  const auto cut =
      static_cast<std::int64_t>(std::clamp(largest, -kGraphValueLimit, kGraphValueLimit));
  return cut % 2 != 0 ? cut + 1 : cut;
}

std::array<std::string, 5> graphTimeLabels(const std::vector<korvane::GraphPoint>& points) {
  // x counts minutes, hence the factor 60 below. A largest x of 150 gives a step of 30 and labels
  // 00:00, 00:30, 01:00, 01:30 and 02:00, each for its column's left edge; the end itself gets
  // none.
  const double step = points.empty() ? 0 : largestX(points) / kGraphColumns;
  std::array<std::string, 5> labels;
  for (int k = 0; k < kGraphColumns; ++k) labels[k] = hoursAndMinutes(step * k * 60);
  return labels;
}

std::optional<platform::Path> graphCurve(const HorizontalGraphData& data, platform::Size size) {
  if (data.points.empty() || !inRange(data.line.radius)) return std::nullopt;
  // One unusable point drops the whole curve, which also keeps NaN out of the column arithmetic.
  for (const korvane::GraphPoint& point : data.points) {
    if (!inRange(point.x) || !inRange(point.y)) return std::nullopt;
  }
  const double xMax = largestX(data.points);
  const double yMax = static_cast<double>(graphAxisMaximum(data.points));
  // Both maxima are divisors in curveVertices. Values all below 1 cut to a maximum of 0 and so
  // draw nothing.
  if (xMax <= 0 || yMax <= 0) return std::nullopt;
  platform::Path curve;
  platform::Point previous{0, size.height};
  curve.moveTo(previous);
  for (const platform::Point& next : curveVertices(data.points, xMax, yMax, size)) {
    // Control points stand off horizontally by a share of the x distance, so segments start and
    // end level. With radius 0.5 from x 0 to 40 both lie at x 20; radius 0 gives straight lines.
    const double standOff = data.line.radius * (next.x - previous.x);
    curve.curveTo({previous.x + standOff, previous.y}, {next.x - standOff, next.y}, next);
    previous = next;
  }
  return curve;
}

View HorizontalGraphView(const HorizontalGraphData& data) {
  return EnvironmentReader([data](const EnvironmentValues& environment) {
    const bool drawsCurve = environment.redactionReasons != RedactionReasons::placeholder();
    std::vector<View> timeLabels;
    for (std::string& label : graphTimeLabels(data.points)) {
      timeLabels.push_back(graphLabel(std::move(label))
                               .frame(FrameBounds{std::nullopt, kGraphUnbounded, std::nullopt,
                                                  std::nullopt, Alignment::leading()}));
    }
    const View plotColumn =
        VStack(HorizontalAlignment::center, kGraphSpacing,
               {plot(data, drawsCurve),
                HStack(VerticalAlignment::center, 0, std::move(timeLabels))
                    .frame(FrameBounds{0, kGraphUnbounded, std::nullopt, kGraphLabelRowHeight,
                                       Alignment::center()})});
    const std::int64_t yMax = graphAxisMaximum(data.points);
    // The units take the top place, so the maximum itself isn't printed, and its half goes with
    // the grid's middle line. The last cell has the time row's height cap, which keeps it level
    // with that row.
    const View valueColumn =
        VStack(HorizontalAlignment::leading, 0,
               {valueLabel(data.speedUnits, std::nullopt, VerticalAlignment::top),
                valueLabel(std::to_string(yMax / 2), std::nullopt, VerticalAlignment::center),
                valueLabel("0", std::nullopt, VerticalAlignment::bottom),
                valueLabel("hh:mm", kGraphLabelRowHeight, VerticalAlignment::bottom)})
            .frame(FrameBounds{std::nullopt, kGraphLabelColumnWidth, 0, kGraphUnbounded,
                               Alignment::center()});
    return HStack(VerticalAlignment::center, kGraphSpacing, {plotColumn, valueColumn});
  });
}

}  // namespace quillet
