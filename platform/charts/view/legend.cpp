/*
 * Lists the legend's entries and paints them left to right from the content's top-left corner.
 * `draw` takes its list from `entries`, and a running x moves past each form, label and gap.
 */
#include "platform/charts/view/legend.hpp"

namespace platform::charts {

namespace {

constexpr double kInset = 4;         // points from the content's corner
constexpr double kFormToText = 3;    // points
constexpr double kEntrySpacing = 8;  // points

}  // namespace

std::vector<LegendEntry> Legend::entries(const LineChartData& data) const {
  if (custom_) return *custom_;
  std::vector<LegendEntry> result;
  for (const auto& set : data.dataSets())
    result.push_back(LegendEntry{set->label(), {}, set->color});
  return result;
}

void Legend::draw(ChartContext& context, const LineChartData& data,
                  const ViewPortHandler& viewPort) const {
  if (!enabled) return;
  const TextAttributes attributes = chartTextAttributes(font, textColor);
  const double lineHeight = font.lineHeight();
  double x = viewPort.contentLeft() + kInset;
  const double y = viewPort.contentTop() + kInset;
  for (const LegendEntry& entry : entries(data)) {
    const LegendForm shape = entry.form.value_or(form);
    if (shape != LegendForm::none) {
      // Centres the form on the text line: with a line height of 12 and a size of 8, a square
      // starts 2 points below y, and a line form covers y + 5 to y + 7.
      const double top = y + (lineHeight - formSize) / 2;
      const Rect box = shape == LegendForm::square
                           ? Rect::make(x, top, formSize, formSize)
                           : Rect::make(x, y + lineHeight / 2 - 1, formSize, 2);
      context.graphics().fillRect(box, entry.formColor);
      x += formSize + kFormToText;
    }
    // An entry without a label still advances x by its form, if it has one, and by the entry
    // spacing.
    if (!entry.label.empty()) {
      context.drawText(entry.label, Point{x, y}, TextAlignment::left, attributes);
      x += chartTextSize(entry.label, attributes).width;
    }
    x += kEntrySpacing;
  }
}

}  // namespace platform::charts
