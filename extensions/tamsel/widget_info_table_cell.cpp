/*
 * Builds and lays out a row with two labels. buildNib() creates the labels, awakeFromNib() colours
 * them, configure() fills in the texts and requests layout, and layoutSubviews() divides the
 * width, giving the value what it needs and the title the rest.
 */
#include "extensions/tamsel/widget_info_table_cell.hpp"

#include "platform/graphics/font.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

constexpr double kWidgetCellMargin = 16;    // points from either edge
constexpr double kWidgetCellGap = 8;        // points between the title and the value
constexpr double kWidgetCellFontSize = 15;  // points

// Adding the label to the content view gives it a lasting owner; the outlet that receives the
// returned pointer is weak.
std::shared_ptr<platform::Label> addWidgetCellLabel(platform::View& content,
                                                    platform::TextAlignment alignment) {
  auto label = std::make_shared<platform::Label>();
  label->setFont(platform::Font::fallback(kWidgetCellFontSize));
  label->setTextAlignment(alignment);
  content.addSubview(label);
  return label;
}

}  // namespace

std::shared_ptr<WidgetInfoTableCell> WidgetInfoTableCell::buildNib() {
  auto cell = std::make_shared<WidgetInfoTableCell>();
  cell->setBackgroundColor(platform::Color::clear());
  cell->contentView()->setBackgroundColor(platform::Color::clear());
  cell->titleLabel = addWidgetCellLabel(*cell->contentView(), platform::TextAlignment::left);
  cell->valueLabel = addWidgetCellLabel(*cell->contentView(), platform::TextAlignment::right);
  return cell;
}

void WidgetInfoTableCell::awakeFromNib() {
  platform::TableViewCell::awakeFromNib();
  platform::requireOutlet(titleLabel, "titleLabel")->setTextColor(platform::Color::black());
  platform::requireOutlet(valueLabel, "valueLabel")->setTextColor(platform::Color::black());
}

void WidgetInfoTableCell::configure(const WidgetInfo& info) {
  platform::requireOutlet(titleLabel, "titleLabel")->setText(info.title);
  platform::requireOutlet(valueLabel, "valueLabel")->setText(info.value);
  // The split between the labels depends on the value's text, so new texts need a new layout.
  setNeedsLayout();
}

// With a width of 320 and a value 60 wide, the value spans 244 to 304 and the title 16 to 236.
// With an empty value the gap is dropped too, and the title runs from 16 to 304.
void WidgetInfoTableCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const auto title = titleLabel.lock();
  const auto value = valueLabel.lock();
  if (!title || !value) return;
  const platform::Rect bounds = contentView()->bounds();
  const double right = bounds.width() - kWidgetCellMargin;
  const double valueWidth = value->text().empty() ? 0 : value->intrinsicContentSize().width;
  value->setFrame(platform::Rect::make(right - valueWidth, 0, valueWidth, bounds.height()));
  const double titleRight = right - valueWidth - (valueWidth > 0 ? kWidgetCellGap : 0);
  // The clamp keeps the title's width from going negative when a long value takes up the row.
  title->setFrame(platform::Rect::make(
      kWidgetCellMargin, 0, std::max(0.0, titleRight - kWidgetCellMargin), bounds.height()));
}

}  // namespace korvane
