/*
 * Anchors a right-aligned text 10 points inside the right and bottom offsets; its height is
 * measured first because `drawText` takes the text's top, not its bottom.
 */
#include "platform/charts/view/chart_description.hpp"

namespace platform::charts {

void ChartDescription::draw(ChartContext& context, const ViewPortHandler& viewPort) const {
  if (!enabled || text.empty()) return;
  const TextAttributes attributes = chartTextAttributes(font, textColor);
  const double height = chartTextSize(text, attributes).height;
  const Point point{viewPort.chartWidth() - viewPort.offsetRight() - 10,
                    viewPort.chartHeight() - viewPort.offsetBottom() - 10 - height};
  context.drawText(text, point, TextAlignment::right, attributes);
}

}  // namespace platform::charts
