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
    if (inView.points.empty()) continue;
    const Path line = linePath(*set, inView.points);
    if (set->drawFilledEnabled && inView.points.size() > 1) {
      const double baseline =
          transformer.pixelForValues(0, axes.axis(set->axisDependency).axisMinimum()).y;
      drawFill(context, *set, line, inView, baseline);
    }
    if (set->lineWidth > 0 && inView.points.size() > 1) {
      context.graphics().stroke(line, set->color, chartLineStyle(set->lineWidth));
    }
  }
}

void LineChartRenderer::drawFill(ChartContext& context, const LineChartDataSet& set,
                                 const Path& line, const Points& inView, double baseline) const {
  Path area = line;
  area.lineTo(Point{inView.points.back().x, baseline});
  area.lineTo(Point{inView.points.front().x, baseline});
  area.close();
  GraphicsContext& graphics = context.graphics();
  if (!set.fillGradient) {
    graphics.fill(area, set.fillColor.withAlpha(set.fillColor.alpha * set.fillAlpha));
    return;
  }
  graphics.saveGState();
  graphics.clip(area);
  graphics.setAlpha(graphics.alpha() * set.fillAlpha);
  const auto [start, end] = gradientEnds(area.boundingBox(), set.fillGradient->angleDegrees);
  graphics.drawLinearGradient(
      LinearGradient{set.fillGradient->stops, start, end, GradientExtent{}});
  graphics.restoreGState();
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
