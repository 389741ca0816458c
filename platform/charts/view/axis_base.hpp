#pragma once

// AxisBase: what the x axis and the two value axes share: appearance, the range and the label
// values the axis renderer works out for it.
//
// Defaults (documented because charts built on this engine rely on them without setting them):
//  - label font: the system font at 10 points, black; axis and grid lines grey, 0.5 points;
//  - 6 labels: the raw interval (max - min) / 5 is raised to the granularity (when on) and then
//    to the next nice number (1, 2 or 5 x 10^k); labels sit at the multiples of that interval
//    from the first one >= min to the last one <= max (see AxisRenderer::computeAxisValues);
//  - the range: a fixed minimum or maximum is kept; a free end is the data's extreme moved out
//    by spaceMin / spaceMax (10 % on the value axes, 0 on the x axis) of its distance to the
//    other end. So a value axis with a fixed minimum m over data up to d ends at
//    d + 0.1 x (d - m), or at m + 1 when d <= m.

#include <memory>
#include <string>
#include <vector>

#include "platform/charts/view/axis_value_formatter.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"

namespace platform::charts {

class AxisBase {
 public:
  AxisBase();
  virtual ~AxisBase() = default;

  // --- appearance ---
  bool enabled = true;
  bool drawLabels = true;
  bool drawAxisLine = true;
  bool drawGridLines = true;
  /// False: the grid lines are drawn over the data instead of behind it.
  bool drawGridLinesBehindData = true;
  Font labelFont;
  Color labelTextColor = Color::black();
  Color axisLineColor = Color::gray(0.5);
  double axisLineWidth = 0.5;        // points
  std::vector<double> axisLineDash;  // points: on, off, ... (empty: solid)
  Color gridColor = Color::gray(0.5, 0.9);
  double gridLineWidth = 0.5;  // points
  std::vector<double> gridLineDash;
  double xOffset = 5;  // points between the labels and the content, horizontally
  double yOffset = 5;  // points between the labels and the content, vertically

  // --- labels ---
  int labelCount = 6;
  /// Labels sit halfway between two label values instead of on them.
  bool centerAxisLabels = false;
  /// The smallest interval between labels, when `granularityEnabled`.
  bool granularityEnabled = false;
  double granularity = 1;  // data units
  /// Null gives the default formatter.
  void setValueFormatter(std::shared_ptr<const AxisValueFormatter> formatter);
  const AxisValueFormatter& valueFormatter() const;
  /// The text of the label value at `index` of `entries` ("" outside).
  std::string formattedLabel(std::size_t index) const;
  /// The widest label text of the current entries.
  std::string longestLabel() const;

  // --- range ---
  void setAxisMinimum(double value);
  void setAxisMaximum(double value);
  void resetCustomAxisMinimum() { customMinimum_ = false; }
  void resetCustomAxisMaximum() { customMaximum_ = false; }
  bool isAxisMinimumCustom() const { return customMinimum_; }
  bool isAxisMaximumCustom() const { return customMaximum_; }
  double axisMinimum() const { return minimum_; }
  double axisMaximum() const { return maximum_; }
  double axisRange() const { return range_; }
  double spaceMin = 0.1;  // fraction of the data range added below a free minimum
  double spaceMax = 0.1;  // fraction of the data range added above a free maximum
  /// Works out the range from the data's extremes (NaN counts as 0): a fixed end stays; a free
  /// end moves out by its space times the distance to the other end. A range that comes out
  /// empty or reversed gets 1 above its minimum (or below a fixed maximum).
  virtual void calculate(double dataMin, double dataMax);

  // --- label values (written by the axis renderer) ---
  std::vector<double> entries;          // data units
  std::vector<double> centeredEntries;  // data units; used with centerAxisLabels
  int decimals = 0;                     // fraction digits the default formatter shows

 protected:
  void setRange(double minimum, double maximum);

 private:
  std::shared_ptr<const AxisValueFormatter> formatter_;
  bool customMinimum_ = false;
  bool customMaximum_ = false;
  double minimum_ = 0;  // data units
  double maximum_ = 0;  // data units
  double range_ = 0;    // data units
};

}  // namespace platform::charts
