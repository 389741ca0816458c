#pragma once

// Legend: the key of a chart's data sets. By default one entry per data set (its label and
// line colour); a custom legend shows exactly the entries it is given (none: nothing). It is
// drawn in a row over the content's top-left corner and takes no room from the content.

#include <optional>
#include <string>
#include <vector>

#include "platform/charts/view/chart_context.hpp"
#include "platform/charts/view/line_chart_data.hpp"
#include "platform/charts/view/view_port_handler.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"

namespace platform::charts {

enum class LegendForm { none, square, line };

struct LegendEntry {
  std::string label;
  std::optional<LegendForm> form;  // none given: the legend's form
  Color formColor = Color::black();
};

class Legend {
 public:
  bool enabled = true;
  LegendForm form = LegendForm::square;
  double formSize = 8;  // points
  Font font = Font::fallback(10);
  Color textColor = Color::black();

  /// Shows exactly `entries` from now on.
  void setCustom(std::vector<LegendEntry> entries) { custom_ = std::move(entries); }
  void resetCustom() { custom_.reset(); }
  bool isLegendCustom() const { return custom_.has_value(); }

  /// The entries to show for `data`.
  std::vector<LegendEntry> entries(const LineChartData& data) const;
  void draw(ChartContext& context, const LineChartData& data,
            const ViewPortHandler& viewPort) const;

 private:
  std::optional<std::vector<LegendEntry>> custom_;
};

}  // namespace platform::charts
