#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/charts/data/chart_data_set.hpp"
#include "platform/charts/view/y_axis.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/gradient.hpp"

namespace platform::charts {

/// How the line goes from one entry to the next.
enum class LineChartMode {
  linear,   // a straight segment
  stepped,  // horizontal to the next x, then vertical
};

/// A gradient that fills the area under a line. The angle sets its direction: at 0 degrees
/// the first colour is on the left, at 90 degrees it is at the bottom (the baseline) and the
/// last colour at the top of the filled area. The gradient spans the filled area's bounds.
struct ChartGradientFill {
  GradientStops stops;
  double angleDegrees = 90;
};

/// The entries of one line with the way the line is drawn. The defaults are the engine's own:
/// a 1-point line, circles of radius 8 with a white hole, values drawn in the system font of 12
/// points with one decimal, no fill, highlight lines on, drawn against the left axis.
class LineChartDataSet : public ChartDataSet {
 public:
  using ChartDataSet::ChartDataSet;

  // --- values ---
  bool drawValuesEnabled = true;
  Font valueFont = Font::fallback(12);
  Color valueTextColor = Color::black();
  /// The text drawn above an entry; by default its y with one decimal.
  std::function<std::string(const ChartDataEntry&)> valueFormatter;

  // --- line ---
  LineChartMode mode = LineChartMode::linear;
  double lineWidth = 1;  // points
  Color color = Color::rgb(140, 234, 255);

  // --- fill under the line, down to the value axis's minimum ---
  bool drawFilledEnabled = false;
  Color fillColor = Color::rgb(140, 234, 255);
  /// When set, fills with the gradient instead of `fillColor`.
  std::optional<ChartGradientFill> fillGradient;
  double fillAlpha = 0.33;  // 0...1, applied to the colour or the whole gradient

  // --- circles on the entries ---
  bool drawCirclesEnabled = true;
  double circleRadius = 8;  // points
  /// One colour per entry, repeated when there are fewer; a colour of alpha 0 draws nothing.
  std::vector<Color> circleColors{Color::rgb(140, 234, 255)};
  bool drawCircleHoleEnabled = true;
  double circleHoleRadius = 4;  // points
  Color circleHoleColor = Color::white();
  Color circleColor(std::size_t index) const;

  // --- highlight ---
  bool highlightEnabled = true;
  bool drawVerticalHighlightIndicator = true;
  bool drawHorizontalHighlightIndicator = true;
  Color highlightColor = Color::rgb(255, 187, 115);
  double highlightLineWidth = 0.5;  // points

  AxisDependency axisDependency = AxisDependency::left;

  /// The value text of an entry through `valueFormatter` (or the default).
  std::string valueText(const ChartDataEntry& entry) const;
};

}  // namespace platform::charts
