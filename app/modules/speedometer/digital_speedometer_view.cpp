/*
 * Draws a speed as styled text in a label, with its unit and an odometer stacked below. A nib
 * builder per device family makes the three views and fills the owner's outlets, so the nibs have
 * to be registered before create() is called. Speeds arrive through showSpeed(), which skips the
 * drawing while the digits stay the same; changes of units, settings or appearance go through
 * redrawSpeed(), which draws lastSpeedValue regardless. Both convert and format with units_, so
 * setUnitsProvider() comes before configure() and showSpeed(); waking and appearance changes check
 * for the units themselves.
 */
#include "app/modules/speedometer/digital_speedometer_view.hpp"

#include <variant>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/speedometer/speedometer_nibs.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

constexpr double kValueGlowBlur = 2;
constexpr double kUnitGlowBlur = 1.5;
constexpr Color kLabelShadow{0, 0, 0, 0.25};

// The content's size and the point sizes of the two fonts. layoutSubviews() reads the font sizes
// back from the labels, so they also set the heights of the rows.
struct DigitalNibMetrics {
  double width;
  double height;
  double valueSize;
  double unitSize;
};
constexpr DigitalNibMetrics kDigitalPhone{390, 420, 150, 30};
constexpr DigitalNibMetrics kDigitalPad{560, 560, 230, 44};

// A paint that is not a plain colour gives white, the colour the nib sets on the number.
Color colorOf(const platform::Paint& paint) {
  const Color* color = std::get_if<Color>(&paint);
  return color ? *color : Color::white();
}

platform::Shadow glow(Color color, double blur) {
  return platform::Shadow{color, platform::Size{0, 0}, blur};
}

// The metrics are captured by value because the registry keeps the builder after this call has
// returned.
platform::NibRegistry::Builder digitalNibBuilder(DigitalNibMetrics metrics) {
  return [metrics](const platform::NibOwner& nibOwner) {
    auto& owner = nibOwner.as<DigitalSpeedometerView>();
    auto content = platform::View::create(Rect::make(0, 0, metrics.width, metrics.height));
    auto value = std::make_shared<platform::Label>();
    value->setFont(appFont("HelveticaRounded-BoldCond", metrics.valueSize));
    value->setTextColor(Color::white());
    value->setTextAlignment(platform::TextAlignment::center);
    auto unit = std::make_shared<platform::Label>();
    unit->setFont(appFont("SFProDisplay-Bold", metrics.unitSize));
    unit->setTextColor(color(NamedColor::kvGray));
    unit->setTextAlignment(platform::TextAlignment::center);
    auto odometer = XibView::make<OdometerView>(Rect::make(0, 0, metrics.width, 44));
    content->addSubviews({value, unit, odometer});
    // The outlets are weak: the content's subviews are what keep the three views alive.
    owner.speedValueLabel = value;
    owner.speedUnitLabel = unit;
    owner.odometerView = odometer;
    return std::vector<std::shared_ptr<platform::View>>{content};
  };
}

}  // namespace

void DigitalSpeedometerView::registerNib() {
  auto& nibs = platform::NibRegistry::main();
  nibs.add(speedometerNibName(kTypeName, platform::UserInterfaceIdiom::phone),
           digitalNibBuilder(kDigitalPhone));
  nibs.add(speedometerNibName(kTypeName, platform::UserInterfaceIdiom::pad),
           digitalNibBuilder(kDigitalPad));
}

std::shared_ptr<DigitalSpeedometerView> DigitalSpeedometerView::create(
    const Rect& frame, platform::UserInterfaceIdiom idiom) {
  auto view = XibView::make<DigitalSpeedometerView>(frame, idiom);
  view->awakeFromNib();
  return view;
}

// The odometer gets the units before the early return and makes its own comparison. Providers are
// compared by pointer, so one whose factors changed in place redraws nothing here; the next
// showSpeed() reads the new factors.
void DigitalSpeedometerView::setUnitsProvider(
    std::shared_ptr<const trellium::IUnitsProvider> units) {
  platform::requireOutlet(odometerView, "odometerView")->setUnitsProvider(units);
  if (units == units_) return;  // the owners hand theirs on every configuration
  units_ = std::move(units);
  redrawSpeed();
}

// The number is written here without being recorded in shownDigits_, so the old record has to go.
// If 12 were recorded and an owner had set lastSpeedValue to a speed drawn here as 50, a later
// showSpeed() giving 12 would otherwise be skipped and 50 would stay.
void DigitalSpeedometerView::redrawSpeed() {
  shownDigits_.forget();
  platform::requireOutlet(speedValueLabel, "speedValueLabel")
      ->setAttributedText(speedText(lastSpeedValue));
}

// The speed is stored before the digits are compared, so a later redraw uses the newest one even
// if this call draws nothing. With a factor of 3.6, 10.1 and 10.2 m/s become 36.36 and 36.72: the
// same digits without decimals, but 36.3 and 36.7 with one.
void DigitalSpeedometerView::showSpeed(double speed) {
  lastSpeedValue = speed;
  if (shownDigits_.unchanged(speed * units_->factors().speed, showDecimalPoint_ ? 1 : 0)) return;
  platform::requireOutlet(speedValueLabel, "speedValueLabel")->setAttributedText(speedText(speed));
}

std::shared_ptr<platform::View> DigitalSpeedometerView::loadViewFromNib() {
  return loadNib(speedometerNibName(kTypeName, idiom_));
}

void DigitalSpeedometerView::awakeFromNib() {
  XibView::awakeFromNib();
  auto value = platform::requireOutlet(speedValueLabel, "speedValueLabel");
  auto unit = platform::requireOutlet(speedUnitLabel, "speedUnitLabel");
  platform::requireOutlet(odometerView, "odometerView");
  // These layer shadows are offset and dark; the glow is a separate, centred shadow inside the
  // attributed text.
  value->layer()->setShadowColor(kLabelShadow);
  value->layer()->setShadowOpacity(1);
  value->layer()->setShadowRadius(2);
  value->layer()->setShadowOffset({5, -3});
  unit->layer()->setShadowColor(kLabelShadow);
  unit->layer()->setShadowOpacity(1);
  unit->layer()->setShadowRadius(1);
  unit->layer()->setShadowOffset({2, -2});
  // In create() no units have been set yet, so the number is first drawn by setUnitsProvider().
  if (units_) redrawSpeed();
}

// The decimal setting is stored first because redrawSpeed() formats with it. Layout is requested
// because showing or hiding the odometer changes the height of the centred block.
void DigitalSpeedometerView::configure(const Appearance& appearance) {
  showDecimalPoint_ = appearance.showsDecimalPoint;
  platform::requireOutlet(odometerView, "odometerView")->setHidden(!appearance.showsOdometer);
  setUnitText(appearance.unitText);
  setNeedsLayout();
  redrawSpeed();
}

platform::AttributedString DigitalSpeedometerView::speedText(double speed) const {
  const auto& units = units_;
  const std::string text =
      units->format(speed * units->factors().speed, showDecimalPoint_ ? 1 : 0, "", "");
  auto label = platform::requireOutlet(speedValueLabel, "speedValueLabel");
  const Color color = colorOf(label->textColor());
  platform::TextAttributes whole;
  whole.font = label->font();
  whole.foregroundColor = color;
  whole.shadow = glow(color, kValueGlowBlur);
  platform::AttributedString attributed(text, whole);
  // The last two characters are taken as the separator and the tenths: in "36.3" the range starts
  // at 2 and covers ".3". The length check keeps that start from falling below zero.
  if (showDecimalPoint_ && attributed.length() >= 2) {
    // Qualified because the local `color` hides the function of that name.
    const Color tenths = korvane::color(NamedColor::kvDarkGray, traitCollection());
    platform::TextAttributes dimmed;
    dimmed.foregroundColor = tenths;
    dimmed.shadow = glow(tenths, kValueGlowBlur);
    attributed.addAttributes(dimmed, {attributed.length() - 2, 2});
  }
  return attributed;
}

// The text is kept so that traitCollectionDidChange() can build it again with the new colour.
void DigitalSpeedometerView::setUnitText(const std::string& text) {
  unitText_ = text;
  auto unit = platform::requireOutlet(speedUnitLabel, "speedUnitLabel");
  // The label's own colour may not have followed a new appearance yet: asked of this view.
  const Color color = korvane::color(NamedColor::kvGray, traitCollection());
  platform::TextAttributes attributes;
  attributes.font = unit->font();
  attributes.foregroundColor = color;
  setAttributedText(*unit, platform::AttributedString(text, attributes), color, {0, 0},
                    kUnitGlowBlur);
}

void DigitalSpeedometerView::traitCollectionDidChange(const platform::TraitCollection& previous) {
  XibView::traitCollectionDidChange(previous);
  if (!traitCollection().hasDifferentColorAppearance(previous)) return;
  // The unit's and the tenths' colours are set in their texts: made again in the new appearance.
  setUnitText(unitText_);
  if (units_) redrawSpeed();
}

// Centres the rows as one block. On the phone nib at 390 by 420 with the odometer shown, the block
// is 172.5 + 39 + 44 + 16 = 271.5 high and starts at 210 - 135.75 = 74.25. With the odometer
// hidden it is 227.5 high and starts at 96.25; the gap of 16 still counts. Until all three outlets
// are connected nothing is placed.
void DigitalSpeedometerView::layoutSubviews() {
  XibView::layoutSubviews();
  auto value = speedValueLabel.lock();
  auto unit = speedUnitLabel.lock();
  auto odometer = odometerView.lock();
  if (!value || !unit || !odometer) return;
  const Rect b = bounds();
  const double valueHeight = value->font().pointSize() * 1.15;
  const double unitHeight = unit->font().pointSize() * 1.3;
  const double odometerHeight = odometer->isHidden() ? 0 : 44;
  const double block = valueHeight + unitHeight + odometerHeight + 16;
  const double top = b.midY() - block / 2;
  value->setFrame(Rect::make(0, top, b.width(), valueHeight));
  unit->setFrame(Rect::make(0, top + valueHeight, b.width(), unitHeight));
  odometer->setFrame(Rect::make(0, top + valueHeight + unitHeight + 16, b.width(), 44));
}

}  // namespace korvane
