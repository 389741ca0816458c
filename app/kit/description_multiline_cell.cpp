/*
 * Builds, fills and measures a table cell with one wrapped label. The nib builder creates the
 * label, awakeFromNib() styles the cell, and configure() sets the text. sizeThatFits() and
 * layoutSubviews() rely on the same margins, so a change to one must be made in the other.
 */
#include "app/kit/description_multiline_cell.hpp"

#include "app/kit/option_cell_style.hpp"

namespace korvane {

namespace {
constexpr double kDescriptionSideMargin = 16;  // points
constexpr double kVerticalMargin = 11;         // points above and below the text
}  // namespace

std::shared_ptr<DescriptionMultilineCell> DescriptionMultilineCell::buildNib() {
  auto cell = std::make_shared<DescriptionMultilineCell>();
  cell->descriptionLabel = addTitleLabel(*cell);
  // 0 lifts the line limit, so the label can wrap to as many lines as the text needs.
  cell->descriptionLabel->setNumberOfLines(0);
  cell->descriptionLabel->setLineBreakMode(platform::LineBreakMode::byWordWrapping);
  return cell;
}

void DescriptionMultilineCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::none);
}

void DescriptionMultilineCell::configure(const std::string& text) {
  outlet(descriptionLabel, "descriptionLabel").setText(text);
  setNeedsLayout();
}

platform::Size DescriptionMultilineCell::sizeThatFits(platform::Size size) const {
  if (!descriptionLabel) return platform::TableViewCell::sizeThatFits(size);
  // At a width of 320 the text gets 320 - 32 = 288 points; if it wraps to 40 points high, the row
  // is 40 + 22 = 62.
  const double width = size.width - 2 * kDescriptionSideMargin;
  const double text =
      descriptionLabel->sizeThatFits({width, platform::kGreatestFiniteMagnitude}).height;
  return {size.width, text + 2 * kVerticalMargin};
}

void DescriptionMultilineCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  if (!descriptionLabel) return;
  const platform::Rect b = contentView()->bounds();
  descriptionLabel->setFrame(
      b.inset({kVerticalMargin, kDescriptionSideMargin, kVerticalMargin, kDescriptionSideMargin}));
}

std::shared_ptr<DescriptionMultilineCell> DescriptionMultilineCell::loadFromNib() {
  return loadNibView<DescriptionMultilineCell>();
}

}  // namespace korvane
