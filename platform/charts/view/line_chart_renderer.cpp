#include "platform/charts/view/line_chart_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::charts {

namespace {

bool isFinite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

Path linePath(const LineChartDataSet& set, std::span<const Point> points) {
  Path path;
  path.reserve(set.mode == LineChartMode::stepped ? 2 * points.size() : points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      path.moveTo(points[i]);
      continue;
    }
    if (set.mode == LineChartMode::stepped) path.lineTo(Point{points[i].x, points[i - 1].y});
    path.lineTo(points[i]);
  }
  return path;
}

// The ends of a gradient at `angleDegrees` across `box`: the line through the box's centre in
// that direction (0 degrees rightwards, 90 degrees upwards), long enough to span the box.
std::pair<Point, Point> gradientEnds(const Rect& box, double angleDegrees) {
  const double angle = angleDegrees * std::numbers::pi / 180;
  const double dx = std::cos(angle);
  const double dy = -std::sin(angle);
  const double half = (std::abs(dx) * box.width() + std::abs(dy) * box.height()) / 2;
  const Point c = box.center();
  return {Point{c.x - dx * half, c.y - dy * half}, Point{c.x + dx * half, c.y + dy * half}};
}

// Device pixels across one strip of a long line (see forEachStrip).
constexpr double kStripPixels = 64;

// Runs draw(points) for a long line's points strip by strip, with the same picture as one run
// over them all. A long jagged line (a speed graph of a thousand entries) is one outline crossing
// itself on every pixel row, which Cairo's scan converter handles slowly, so where the points run
// left to right in an upright context the picture is cut into strips of whole device pixels:
// each strip clipped to its pixels and drawn with just the points whose segments (and what a
// stroke adds around them, `reach` points at most) can reach into it. Every pixel then belongs
// to one strip and takes the same outline's coverage as from the whole line.
template <typename Draw>
void forEachStrip(GraphicsContext& graphics, std::span<const Point> points, double reach,
                  Draw draw) {
  const AffineTransform t = graphics.currentTransform();
  const bool leftToRight =
      std::is_sorted(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
  if (t.b != 0 || t.c != 0 || !(t.a > 0) || !leftToRight || points.empty()) {
    draw(points);
    return;
  }
  reach += 2 / t.a;  // and a pixel's rim either side
  const Rect clip = graphics.clipBoundingBox();
  const double firstPixel = std::floor(t.a * (points.front().x - reach) + t.tx);
  const double lastPixel = t.a * (points.back().x + reach) + t.tx;
  const auto byX = [](const Point& p, double x) { return p.x < x; };
  for (double pixel = firstPixel; pixel < lastPixel; pixel += kStripPixels) {
    const double left = (pixel - t.tx) / t.a;
    const double right = (pixel + kStripPixels - t.tx) / t.a;
    auto from = std::lower_bound(points.begin(), points.end(), left - reach, byX);
    auto to = std::lower_bound(from, points.end(), right + reach, byX);
    if (from != points.begin()) --from;
    if (to != points.end()) ++to;
    if (to - from < 2) continue;
    graphics.saveGState();
    graphics.clip(Rect::make(left, clip.minY() - 1, right - left, clip.height() + 2));
    draw(std::span<const Point>(from, to));
    graphics.restoreGState();
  }
}

// The area between the line and the baseline.
Path areaPath(const LineChartDataSet& set, std::span<const Point> points, double baseline) {
  Path area = linePath(set, points);
  area.lineTo(Point{points.back().x, baseline});
  area.lineTo(Point{points.front().x, baseline});
  area.close();
  return area;
}

}  // namespace

LineChartRenderer::LineChartRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler)
    : viewPort_(std::move(viewPortHandler)) {}

std::pair<std::size_t, std::size_t> LineChartRenderer::visibleRange(
    const LineChartDataSet& set, const Transformer& transformer) const {
  const auto& entries = set.entries();
  if (viewPort_->isFullyZoomedOutX()) return {0, entries.size()};
  const double low = transformer.valueForTouchPoint(Point{viewPort_->contentLeft(), 0}).x;
  const double high = transformer.valueForTouchPoint(Point{viewPort_->contentRight(), 0}).x;
  const auto byX = [](const ChartDataEntry& e, double v) { return e.x < v; };
  const auto first = std::lower_bound(entries.begin(), entries.end(), low, byX);
  const auto last = std::upper_bound(entries.begin(), entries.end(), high,
                                     [](double v, const ChartDataEntry& e) { return v < e.x; });
  const std::size_t from = static_cast<std::size_t>(first - entries.begin());
  const std::size_t to = static_cast<std::size_t>(last - entries.begin());
  return {from > 0 ? from - 1 : 0, std::min(entries.size(), to + 1)};
}

LineChartRenderer::Points LineChartRenderer::pointsInView(const LineChartDataSet& set,
                                                          const Transformer& transformer) const {
  const auto [from, to] = visibleRange(set, transformer);
  const AffineTransform matrix = transformer.valueToPixelMatrix();
  Points result;
  result.points.reserve(to - from);
  result.indices.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const ChartDataEntry& entry = set.entries()[i];
    const Point p = matrix.apply(Point{entry.x, entry.y});
    if (!isFinite(p)) continue;
    result.points.push_back(p);
    result.indices.push_back(i);
  }
  return result;
}

void LineChartRenderer::drawData(ChartContext& context, const LineChartData& data,
                                 const ChartAxes& axes) const {
  for (const auto& set : data.dataSets()) {
    const Transformer& transformer = axes.transformer(set->axisDependency);
    const Points inView = pointsInView(*set, transformer);
    if (inView.points.size() < 2) continue;
    if (set->drawFilledEnabled) {
      const double baseline =
          transformer.pixelForValues(0, axes.axis(set->axisDependency).axisMinimum()).y;
      drawFill(context, *set, inView, baseline);
    }
    if (set->lineWidth > 0) {
      const StrokeStyle style = chartLineStyle(set->lineWidth);
      GraphicsContext& graphics = context.graphics();
      const auto stroke = [&](std::span<const Point> points) {
        graphics.stroke(linePath(*set, points), set->color, style);
      };
      // A miter's tip or a square cap's corner reaches furthest past the points; dashes would
      // start again in each strip.
      if (style.dashes.empty()) {
        forEachStrip(graphics, inView.points, std::max(style.miterLimit / 2, 1.0) * style.lineWidth,
                     stroke);
      } else {
        stroke(inView.points);
      }
    }
  }
}

void LineChartRenderer::drawFill(ChartContext& context, const LineChartDataSet& set,
                                 const Points& inView, double baseline) const {
  GraphicsContext& graphics = context.graphics();
  if (!set.fillGradient) {
    forEachStrip(graphics, inView.points, 0, [&](std::span<const Point> points) {
      graphics.fill(areaPath(set, points, baseline),
                    set.fillColor.withAlpha(set.fillColor.alpha * set.fillAlpha));
    });
    return;
  }
  // The gradient spans the whole area, whatever strip is drawn.
  const auto [start, end] = gradientEnds(areaPath(set, inView.points, baseline).boundingBox(),
                                         set.fillGradient->angleDegrees);
  forEachStrip(graphics, inView.points, 0, [&](std::span<const Point> points) {
    graphics.saveGState();
    graphics.clip(areaPath(set, points, baseline));
    graphics.setAlpha(graphics.alpha() * set.fillAlpha);
    graphics.drawLinearGradient(
        LinearGradient{set.fillGradient->stops, start, end, GradientExtent{}});
    graphics.restoreGState();
  });
}

void LineChartRenderer::drawExtras(ChartContext& context, const LineChartData& data,
                                   const ChartAxes& axes) const {
  for (const auto& set : data.dataSets()) {
    if (!set->drawCirclesEnabled || set->circleRadius <= 0) continue;
    const Points inView = pointsInView(*set, axes.transformer(set->axisDependency));
    const double r = set->circleRadius;
    const double hole = set->circleHoleRadius;
    const bool drawHole = set->drawCircleHoleEnabled && hole > 0 && hole < r;
    for (std::size_t k = 0; k < inView.points.size(); ++k) {
      const Color color = set->circleColor(inView.indices[k]);
      if (color.alpha == 0) continue;  // the same picture, less work
      const Point p = inView.points[k];
      if (!viewPort_->isInBoundsX(p.x)) continue;
      context.graphics().fill(Path::ellipse(Rect::make(p.x - r, p.y - r, 2 * r, 2 * r)), color);
      if (drawHole) {
        context.graphics().fill(
            Path::ellipse(Rect::make(p.x - hole, p.y - hole, 2 * hole, 2 * hole)),
            set->circleHoleColor);
      }
    }
  }
}

void LineChartRenderer::drawValues(ChartContext& context, const LineChartData& data,
                                   const ChartAxes& axes, std::size_t maxVisibleCount) const {
  for (const auto& set : data.dataSets()) {
    if (!set->drawValuesEnabled) continue;
    const Points inView = pointsInView(*set, axes.transformer(set->axisDependency));
    if (inView.points.size() > maxVisibleCount) continue;
    const TextAttributes attributes = chartTextAttributes(set->valueFont, set->valueTextColor);
    // Above the circle, when there is one.
    const double lift = set->drawCirclesEnabled ? set->circleRadius * 1.75 : 4;
    for (std::size_t k = 0; k < inView.points.size(); ++k) {
      const Point p = inView.points[k];
      if (!viewPort_->isInBoundsX(p.x)) continue;
      context.drawText(set->valueText(set->entries()[inView.indices[k]]), Point{p.x, p.y - lift},
                       Point{0.5, 1}, 0, attributes);
    }
  }
}

void LineChartRenderer::drawHighlighted(ChartContext& context, const LineChartData& data,
                                        const ChartAxes& axes,
                                        std::span<const Highlight> highlights) const {
  for (const Highlight& highlight : highlights) {
    const auto set = data.dataSet(highlight.dataSetIndex);
    const ChartDataEntry* entry = data.entryForHighlight(highlight);
    if (!set || !entry || !set->highlightEnabled) continue;
    const Point p = axes.transformer(set->axisDependency).pixelForValues(entry->x, entry->y);
    if (!isFinite(p)) continue;
    Path path;
    if (set->drawVerticalHighlightIndicator) {
      path.moveTo(Point{p.x, viewPort_->contentTop()});
      path.lineTo(Point{p.x, viewPort_->contentBottom()});
    }
    if (set->drawHorizontalHighlightIndicator) {
      path.moveTo(Point{viewPort_->contentLeft(), p.y});
      path.lineTo(Point{viewPort_->contentRight(), p.y});
    }
    if (!path.isEmpty()) {
      context.graphics().stroke(path, set->highlightColor, chartLineStyle(set->highlightLineWidth));
    }
  }
}

}  // namespace platform::charts
