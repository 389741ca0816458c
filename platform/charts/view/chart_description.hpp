#pragma once

#include <string>

#include "platform/charts/view/chart_context.hpp"
#include "platform/charts/view/view_port_handler.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"

namespace platform::charts {

/// A text in the chart's bottom-right corner, inside the offsets.
struct ChartDescription {
  bool enabled = true;
  std::string text;
  Font font = Font::fallback(8);
  Color textColor = Color::black();

  void draw(ChartContext& context, const ViewPortHandler& viewPort) const;
};

}  // namespace platform::charts
