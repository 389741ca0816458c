/*
 * Builds and runs a table row that pairs a title with a switch. The nib builder creates both views
 * and connects the switch's value change to switchButtonAction; awakeFromNib then gives the switch
 * its fixed look, configure fills in a model's values, and layoutSubviews places both views by
 * hand. A flip travels from the switch through the action to the installed handler. The on/off
 * state lives in the switch alone.
 */
#include "app/kit/switch_indicator_cell.hpp"

#include "app/kit/decorators.hpp"
#include "app/kit/option_cell_style.hpp"
#include "app/kit/styles.hpp"

namespace korvane {

namespace {
constexpr double kSwitchCellMargin = 16;  // points
}  // namespace

std::shared_ptr<SwitchIndicatorCell> SwitchIndicatorCell::buildNib() {
  auto cell = std::make_shared<SwitchIndicatorCell>();
  cell->titleLabel = addTitleLabel(*cell);
  cell->switchButton =
      std::make_shared<platform::Switch>(platform::Rect{{0, 0}, platform::Switch::fixedSize});
  cell->contentView()->addSubview(cell->switchButton);
  cell->switchButton->addTarget(*cell, &SwitchIndicatorCell::switchButtonAction,
                                platform::ControlEvent::valueChanged, "switchButtonAction:");
  return cell;
}

void SwitchIndicatorCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::none);
  // A thin light frame around a dark track, an orange "on" and a light grey thumb.
  auto& control = outlet(switchButton, "switchButton");
  SwitchStyle style;
  style.borderWidth = 1.0;
  // Half the height turns the short sides into half circles: a control 30 points high would get a
  // radius of 15.
  style.cornerRadius = control.bounds().height() / 2;
  style.borderColor = platform::Color{1, 1, 1, 0.1};
  style.tintColor = platform::Color::clear();
  style.onTintColor = platform::Color{0.996, 0.404, 0.31, 1.0};
  style.backgroundColor = platform::Color{0.059, 0.059, 0.063, 0.7};
  style.thumbTintColor = platform::Color{0.769, 0.769, 0.769, 1.0};
  SwitchDecorator::decorate(control, style);
}

void SwitchIndicatorCell::configure(const Model& model) {
  outlet(titleLabel, "titleLabel").setText(model.title);
  // Both values are set on each call, so a reused cell keeps nothing of the row it showed before.
  outlet(switchButton, "switchButton").setOn(model.isOn, false);
}

void SwitchIndicatorCell::switchButtonAction() {
  // The handler is optional: with none installed, a flip changes only the switch.
  if (onSwitchChanged) onSwitchChanged(outlet(switchButton, "switchButton").isOn());
}

void SwitchIndicatorCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const platform::Rect b = contentView()->bounds();
  // With either outlet still empty, the cell gets only the base class layout.
  if (!switchButton || !titleLabel) return;
  const platform::Size s = platform::Switch::fixedSize;
  // Right-aligned and vertically centred: for 320 by 44 points of content and a switch of, say, 50
  // by 30, x is 320 - 16 - 50 = 254 and y is 7.
  switchButton->setFrame(platform::Rect::make(b.width() - kSwitchCellMargin - s.width,
                                              (b.height() - s.height) / 2, s.width, s.height));
  centreVertically(*titleLabel, b, kSwitchCellMargin, b.width() - 2 * kSwitchCellMargin - s.width);
}

std::shared_ptr<SwitchIndicatorCell> SwitchIndicatorCell::loadFromNib() {
  return loadNibView<SwitchIndicatorCell>();
}

}  // namespace korvane
