/*
 * Builds and lays out a table row with a title and a check image at the right edge. The builder
 * creates both subviews, and configure sets the text and shows or hides the image for each model.
 */
#include "app/kit/selectable_cell.hpp"

#include "app/kit/option_cell_style.hpp"

namespace korvane {

namespace {
constexpr double kSelectableCellMargin = 16;  // points
constexpr double kCheckSize = 20;             // points
}  // namespace

std::shared_ptr<SelectableCell> SelectableCell::buildNib() {
  auto cell = std::make_shared<SelectableCell>();
  cell->titleLabel = addTitleLabel(*cell);
  cell->checkImageView = addImageView(*cell, "checkmarkIcon");
  return cell;
}

void SelectableCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::none);
}

void SelectableCell::configure(const SelectableCellModel& model) {
  outlet(titleLabel, "titleLabel").setText(model.title);
  // Set on every configure, both ways, so a reused cell does not keep the mark of its previous
  // row.
  outlet(checkImageView, "checkImageView").setHidden(!model.isSelected);
}

void SelectableCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const platform::Rect b = contentView()->bounds();
  if (!checkImageView || !titleLabel) return;
  checkImageView->setFrame(platform::Rect::make(b.width() - kSelectableCellMargin - kCheckSize,
                                                (b.height() - kCheckSize) / 2, kCheckSize,
                                                kCheckSize));
  // The check's room is reserved even while it is hidden, so selecting a row does not reflow its
  // title: at 320 points wide the title gets 320 - 32 - 20 = 268.
  centreVertically(*titleLabel, b, kSelectableCellMargin,
                   b.width() - 2 * kSelectableCellMargin - kCheckSize);
}

std::shared_ptr<SelectableCell> SelectableCell::loadFromNib() {
  return loadNibView<SelectableCell>();
}

}  // namespace korvane
