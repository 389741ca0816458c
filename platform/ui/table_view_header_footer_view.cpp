/*
 * Shows a header's or footer's text in one label inside a content view, whichever API supplied it.
 * A configuration is copied into the same label that textLabel() hands out. Both that call and
 * layoutSubviews go through attachContent, which builds the view tree late because a view cannot
 * add children in its constructor.
 */
#include "platform/ui/table_view_header_footer_view.hpp"

namespace platform {

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create()) {}

void TableViewHeaderFooterView::attachContent() {
  if (contentView_->superview().get() != this) addSubview(contentView_);
  if (textLabel_ && textLabel_->superview() != contentView_) contentView_->addSubview(textLabel_);
}

const std::shared_ptr<Label>& TableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setNumberOfLines(0);
  }
  attachContent();
  setNeedsLayout();
  return textLabel_;
}

void TableViewHeaderFooterView::setTextLabelMargins(const DirectionalEdgeInsets& margins) {
  labelMargins_ = margins;
  setNeedsLayout();
}

void TableViewHeaderFooterView::setContentConfiguration(
    std::optional<ListContentConfiguration> configuration) {
  configuration_ = std::move(configuration);
  if (configuration_) {
    // Going through textLabel() makes and attaches the label if needed. A configuration without a
    // font or colour leaves the label's current one.
    const auto& label = textLabel();
    label->setText(configuration_->text);
    if (configuration_->font) label->setFont(*configuration_->font);
    if (configuration_->textColor) label->setTextColor(*configuration_->textColor);
  }
  setNeedsLayout();
}

void TableViewHeaderFooterView::layoutSubviews() {
  attachContent();
  contentView_->setFrame(bounds());
  if (!textLabel_) return;
  // While a configuration is set its margins win, and labelMargins_ has no effect.
  const DirectionalEdgeInsets m =
      configuration_ ? configuration_->directionalLayoutMargins : labelMargins_;
  const Rect area = bounds().inset(EdgeInsets{m.top, m.leading, m.bottom, m.trailing});
  // The text hangs from the top margin, as a header's title does.
  const Size fit = textLabel_->sizeThatFits(Size{area.width(), kGreatestFiniteMagnitude});
  // The height is capped to the space between the margins: text needing 50 points in an area of 24
  // gets 24. The inner max keeps the cap from going negative.
  textLabel_->setFrame(Rect::make(area.x(), area.y(), area.width(),
                                  std::min(fit.height, std::max(0.0, area.height()))));
}

}  // namespace platform
