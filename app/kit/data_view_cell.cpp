#include "app/kit/data_view_cell.hpp"

#include <algorithm>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

constexpr double kInset = 12;  // points from the tile's edge to its texts
// Points between the tile's edge and its rounded plate: tiles laid side by side show an even
// gap between plates instead of the background poking out at each junction.
constexpr double kPlateInset = 2;
constexpr double kTitleHeight = 18;   // points
constexpr double kTitleValueGap = 8;  // points between the title's end and the value

// The nib: a content view holding the title (top left) and the value (bottom right), with the
// two leading constraints the owner switches between.
void addDataViewCellNib() {
  platform::NibRegistry::main().add(
      std::string(DataViewCell::kTypeName), [](const platform::NibOwner& owner) {
        auto& cell = owner.as<DataViewCell>();
        auto content = platform::View::create();
        content->layer()->setCornerRadius(10);
        auto title = std::make_shared<platform::Label>();
        title->setFont(appFont("SFProDisplay-Regular", 14));
        title->setTextColor(platform::Color::rgb(157, 157, 157));
        auto value = std::make_shared<GradientUILabel>();
        value->setTextAlignment(platform::TextAlignment::right);
        // A long value (hours of a duration in German words) shrinks to the tile, never cut.
        value->setAdjustsFontSizeToFitWidth(true);
        content->addSubview(title);
        content->addSubview(value);
        auto safeLeading = value->leadingAnchor().constraint(
            content->safeAreaAnchor(platform::LayoutAttribute::leading));
        auto titleLeading = value->leadingAnchor().constraint(title->trailingAnchor());
        safeLeading->setPriority(DataViewCell::kHighPriority);
        titleLeading->setPriority(DataViewCell::kLowPriority);
        content->addConstraint(safeLeading);
        content->addConstraint(titleLeading);
        cell.titleLabel = title;
        cell.valueLabel = value;
        cell.valueSafeAreaLeadingConstraint = safeLeading;
        cell.valueTitleLeadingConstraint = titleLeading;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

const platform::DynamicColor& enabledTop() {
  static const platform::DynamicColor c = color(NamedColor::labelTopGradient);
  return c;
}
const platform::DynamicColor& enabledBottom() {
  static const platform::DynamicColor c = color(NamedColor::labelBottomGradient);
  return c;
}
// Lighter than the enabled gradient in light mode and darker in dark mode, at 3:1 or more
// against the cell's plate in both.
const platform::DynamicColor& disabledColor() {
  static const platform::DynamicColor c = color(NamedColor::kvDisabledValue);
  return c;
}

}  // namespace

std::shared_ptr<DataViewCell> DataViewCell::create(const platform::Rect& frame) {
  auto cell = XibView::make<DataViewCell>(frame);
  cell->setUp();
  return cell;
}

void DataViewCell::setUp() {
  // The plate is the content view, rounded and inset (kPlateInset); the tile itself is clear.
  if (const auto& plate = contentView()) {
    plate->setBackgroundColor(color(NamedColor::plashBgColor));
    plate->setAutoresizingMask(platform::AutoresizingMask::none);
  }
  applyValueColors();
}

void DataViewCell::applyValueColors() {
  auto label = platform::requireOutlet(valueLabel, "valueLabel");
  const auto traits = traitCollection();
  label->setTopGradientColor(traits.resolve(disabled_ ? disabledColor() : enabledTop()));
  label->setBottomGradientColor(traits.resolve(disabled_ ? disabledColor() : enabledBottom()));
  label->setNeedsDisplay();
}

// A tile takes its window's appearance when it is shown, and follows it while there.
void DataViewCell::didMoveToWindow() {
  XibView::didMoveToWindow();
  applyValueColors();
}

void DataViewCell::traitCollectionDidChange(const platform::TraitCollection& previous) {
  XibView::traitCollectionDidChange(previous);
  applyValueColors();
}

std::optional<std::string> DataViewCell::title() const {
  return platform::requireOutlet(titleLabel, "titleLabel")->text();
}

void DataViewCell::setTitle(std::optional<std::string> title) {
  platform::requireOutlet(titleLabel, "titleLabel")->setText(title.value_or(""));
}

platform::AttributedString DataViewCell::value() const {
  return platform::requireOutlet(valueLabel, "valueLabel")->attributedText();
}

void DataViewCell::setValue(platform::AttributedString value) {
  platform::requireOutlet(valueLabel, "valueLabel")->setAttributedText(std::move(value));
}

void DataViewCell::setDisabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  applyValueColors();
  ++redraws_;
}

void DataViewCell::setShouldValueIntersectsWitTitle(bool intersects) {
  intersects_ = intersects;
  platform::requireOutlet(valueSafeAreaLeadingConstraint, "valueSafeAreaLeadingConstraint")
      ->setPriority(intersects ? kHighPriority : kLowPriority);
  platform::requireOutlet(valueTitleLeadingConstraint, "valueTitleLeadingConstraint")
      ->setPriority(intersects ? kLowPriority : kHighPriority);
  setNeedsLayout();
}

void DataViewCell::layoutSubviews() {
  auto title = titleLabel.lock();
  auto value = valueLabel.lock();
  auto safe = valueSafeAreaLeadingConstraint.lock();
  auto after = valueTitleLeadingConstraint.lock();
  if (!title || !value || !safe || !after) return;
  const auto& plate = contentView();
  if (!plate) return;
  plate->setFrame(bounds().insetBy(kPlateInset, kPlateInset));
  // The texts keep their distance from the tile's edge, inside the plate.
  const double inset = kInset - kPlateInset;
  const platform::Rect area = plate->bounds().inset({inset, inset, inset, inset});
  const double titleWidth = std::min(area.width(), title->intrinsicContentSize().width);
  // The title's frame is as tall as its line, so descenders are not cut; the value still starts
  // kTitleHeight below the top.
  title->setFrame(
      platform::Rect::make(area.x(), area.y(), titleWidth,
                           std::max(kTitleHeight, title->intrinsicContentSize().height)));
  // The stronger leading constraint decides where the value may start.
  const double valueLeft =
      safe->priority() >= after->priority() ? area.x() : area.x() + titleWidth + kTitleValueGap;
  const double valueTop =
      safe->priority() >= after->priority() ? area.y() + kTitleHeight : area.y();
  value->setFrame(platform::Rect::make(valueLeft, valueTop, std::max(0.0, area.maxX() - valueLeft),
                                       std::max(0.0, area.maxY() - valueTop)));
}

void DataViewCell::registerNib() {
  addDataViewCellNib();
}

}  // namespace korvane
