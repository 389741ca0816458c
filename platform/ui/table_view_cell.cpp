/*
 * Keeps a row's selection background in step with its selected, highlighted and style state, and
 * its content view filling the cell. The setters store their value and then go through
 * updateSelectionBackground, which adds or removes the background. layoutSubviews attaches the
 * content view and refits both. Sizing reads the content view's subviews directly, so it does not
 * need that view to be attached yet.
 */
#include "platform/ui/table_view_cell.hpp"

#include <algorithm>

namespace platform {

namespace {
constexpr double kDefaultRowHeight = 44;  // points: the platform's standard row
}

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create()) {
  contentView_->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                    AutoresizingMask::flexibleHeight);
  // The content view is a child like any other; it is added once the cell is owned by a
  // shared_ptr (see layoutSubviews), since addSubview needs weak_from_this().
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectionBackground();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackground_ && selectedBackground_->superview().get() == this) {
    selectedBackground_->removeFromSuperview();
  }
  selectedBackground_ = std::move(view);
  updateSelectionBackground();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateSelectionBackground();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateSelectionBackground();
}

bool TableViewCell::showsSelection() const {
  return (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::none;
}

void TableViewCell::prepareForReuse() {
  selected_ = false;
  highlighted_ = false;
  updateSelectionBackground();
}

void TableViewCell::updateSelectionBackground() {
  const bool show = showsSelection();
  // The grey view is made on the first show and then kept. Setting a null background while the
  // selection shows also lands here and brings a grey one back.
  if (show && !selectedBackground_) {
    selectedBackground_ = View::create();
    selectedBackground_->setBackgroundColor(Color{0.82, 0.82, 0.84, 1});
  }
  if (!selectedBackground_) return;
  if (show) {
    selectedBackground_->setFrame(bounds());
    selectedBackground_->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                             AutoresizingMask::flexibleHeight);
    // Index 0 puts the background behind the content view.
    insertSubview(selectedBackground_, std::size_t{0});
  } else if (selectedBackground_->superview().get() == this) {
    selectedBackground_->removeFromSuperview();
  }
  setNeedsDisplay();
}

Size TableViewCell::sizeThatFits(Size size) const {
  double height = 0;
  // Subviews count from their current y: one at y 10 that needs 30 points gives 40. Hidden ones
  // are skipped, and a result of 0 falls back to 44.
  for (const auto& sub : contentView_->subviews()) {
    if (sub->isHidden()) continue;
    const Size fit = sub->sizeThatFits(Size{size.width, kGreatestFiniteMagnitude});
    height = std::max(height, sub->frame().y() + fit.height);
  }
  return Size{size.width, height > 0 ? height : kDefaultRowHeight};
}

void TableViewCell::layoutSubviews() {
  if (contentView_->superview().get() != this) {
    // With a background already at index 0, the content goes in at 1 to stay above it.
    insertSubview(contentView_, selectedBackground_ && selectedBackground_->superview() ? 1 : 0);
  }
  contentView_->setFrame(bounds());
  if (selectedBackground_ && selectedBackground_->superview().get() == this) {
    selectedBackground_->setFrame(bounds());
  }
}

std::vector<std::shared_ptr<View>> TableViewCell::nibChildren() const {
  auto children = subviews();
  // Until the first layout the content view is not a child, so it is appended here.
  if (contentView_->superview().get() != this) children.push_back(contentView_);
  return children;
}

}  // namespace platform
