/*
 * Assembles the analog speedometer page from a dial, a box with the speed in digits and an
 * odometer, and sizes them to the view. Two nibs, for phone and pad, come from one builder with
 * different metrics, and the view's device family picks between them. The owner creates the view,
 * hands it a units provider, then configures it; configure stores the dial's shift in two layout
 * constraints, whose constants layoutSubviews reads back to compute the frames. Needle speeds go
 * straight to the dial view, while setSpeedText serves the digits.
 */
#include "app/modules/speedometer/analog_speedometer_view.hpp"

#include <algorithm>

#include "app/kit/kit_assets.hpp"
#include "app/modules/speedometer/speedometer_nibs.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

// The sizes in which the two nibs differ. Width and height only give the content its starting
// frame, but the speed box keeps its size for good.
struct NibMetrics {
  double width;
  double height;
  double speedWidth;  // the digital speed label's box
  double speedHeight;
  double speedFontSize;
};
constexpr NibMetrics kPhone{390, 480, 120, 40, 28};
constexpr NibMetrics kPad{560, 640, 180, 60, 42};
constexpr double kTopMargin = 8;           // points above the dial
constexpr double kSideMargin = 16;         // points beside the dial
constexpr double kOdometerHeight = 44;     // points
constexpr double kOdometerSpacing = 8;     // points between the dial and the odometer
constexpr double kSpeedViewCentre = 0.36;  // below the dial's centre, of its side
constexpr int kSpeedFractionDigits = 1;

// The metrics are captured by value, because the registry runs the returned function long after
// this call has ended.
platform::NibRegistry::Builder builder(NibMetrics metrics) {
  return [metrics](const platform::NibOwner& nibOwner) {
    auto& owner = nibOwner.as<AnalogSpeedometerView>();
    auto content = platform::View::create(Rect::make(0, 0, metrics.width, metrics.height));
    // A provisional size: layoutSubviews gives the dial its real square.
    auto scale = XibView::make<AnalogSpeedometerScaleView>(Rect::make(0, 0, 400, 400));
    auto speed = platform::View::create(Rect::make(0, 0, metrics.speedWidth, metrics.speedHeight));
    speed->setBackgroundColor(Color{0, 0, 0, 0.45});
    speed->layer()->setCornerRadius(8);
    auto label = std::make_shared<platform::Label>(speed->bounds());
    label->setFont(appFont("HelveticaNeueLTPro-Bd", metrics.speedFontSize));
    label->setTextColor(Color::white());
    label->setTextAlignment(platform::TextAlignment::center);
    label->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                               platform::AutoresizingMask::flexibleHeight);
    speed->addSubview(label);
    auto odometer = XibView::make<OdometerView>(Rect::make(0, 0, metrics.width, kOdometerHeight));
    content->addSubviews({scale, speed, odometer});
    owner.scaleView = scale;
    owner.odometerView = odometer;
    owner.speedView = speed;
    owner.speedLabel = label;
    // Both constraints are kept for their constants, which configure sets and layoutSubviews adds
    // to the dial's position and size.
    owner.scaleCenterConstraint = scale->centerYAnchor().constraint(content->centerYAnchor());
    owner.scaleBottomConstraint = scale->bottomAnchor().constraint(content->bottomAnchor());
    return std::vector<std::shared_ptr<platform::View>>{content};
  };
}

}  // namespace

// The smallest power of ten above the top value, and at least 10: 99 gives 100, while 100 and 240
// both give 1000.
int AnalogSpeedometerView::speedLabelLimit(int maxScaleValue) {
  int limit = 10;
  while (limit <= maxScaleValue) limit *= 10;
  return limit;
}

void AnalogSpeedometerView::registerNib() {
  auto& nibs = platform::NibRegistry::main();
  // loadViewFromNib forms the same names from idiom_, so both nibs must be registered before a
  // view is created.
  nibs.add(speedometerNibName(kTypeName, platform::UserInterfaceIdiom::phone), builder(kPhone));
  nibs.add(speedometerNibName(kTypeName, platform::UserInterfaceIdiom::pad), builder(kPad));
}

std::shared_ptr<AnalogSpeedometerView> AnalogSpeedometerView::create(
    const Rect& frame, platform::UserInterfaceIdiom idiom) {
  auto view = XibView::make<AnalogSpeedometerView>(frame, idiom);
  view->awakeFromNib();
  return view;
}

void AnalogSpeedometerView::setUnitsProvider(
    std::shared_ptr<const trellium::IUnitsProvider> units) {
  // Compares the pointers, not the units behind them.
  if (units == units_) return;  // the owners hand theirs on every configuration
  // Otherwise a number that comes out the same under the new provider would count as unchanged,
  // and the label would keep the text formatted by the old one.
  shownSpeed_.forget();
  platform::requireOutlet(scaleView, "scaleView")->setUnitsProvider(units);
  platform::requireOutlet(odometerView, "odometerView")->setUnitsProvider(units);
  units_ = std::move(units);
}

std::shared_ptr<platform::View> AnalogSpeedometerView::loadViewFromNib() {
  return loadNib(speedometerNibName(kTypeName, idiom_));
}

// Checks early for the outlets that later calls depend on. scaleBottomConstraint is left out
// because its users test for it themselves.
void AnalogSpeedometerView::awakeFromNib() {
  XibView::awakeFromNib();
  platform::requireOutlet(scaleView, "scaleView");
  platform::requireOutlet(odometerView, "odometerView");
  platform::requireOutlet(speedView, "speedView");
  platform::requireOutlet(speedLabel, "speedLabel");
  platform::requireOutlet(scaleCenterConstraint, "scaleCenterConstraint");
}

void AnalogSpeedometerView::configure(const Appearance& appearance) {
  auto scale = platform::requireOutlet(scaleView, "scaleView");
  platform::requireOutlet(scale->speedUnitsLabel, "speedUnitsLabel")->setText(appearance.unitText);
  // Must precede layoutScaleLabels, which derives the numbers from it: 240 / 12 gives steps of 20.
  // The needle is not turned here, so it takes up the new scale only at the next setSpeed.
  scale->maxScaleValue = appearance.maxScaleValue;
  scale->layoutScaleLabels();
  platform::requireOutlet(speedView, "speedView")->setHidden(!appearance.showsSpeed);
  platform::requireOutlet(odometerView, "odometerView")->setHidden(!appearance.showsOdometer);
  // The dial moves only when both the speed box and the odometer are hidden and leave their room
  // free.
  const double offset = appearance.showsSpeed || appearance.showsOdometer
                            ? 0
                            : dialOffset(idiom_ == platform::UserInterfaceIdiom::pad);
  scaleCenterConstraint->setConstant(offset);
  // Growing by twice the shift keeps the dial's top edge in place: the centre moves down by the
  // offset and half the side grows by the same amount.
  if (scaleBottomConstraint) scaleBottomConstraint->setConstant(offset * 2);
  setNeedsLayout();
  layoutIfNeeded();
}

// Needs a units provider set beforehand. The speed is in metres per second, and the top value is
// passed in for the cap alone.
void AnalogSpeedometerView::setSpeedText(int maxScaleValue, double speed) {
  const auto& units = units_;
  const double limit = speedLabelLimit(maxScaleValue);
  const double value = speed * units->factors().speed;
  // Caps the text's length: with a top value of 240 the limit is 1000, so a converted speed of
  // 1200 is shown as 999.9.
  const double shown = value < limit ? value : limit - 0.1;
  if (shownSpeed_.unchanged(shown, kSpeedFractionDigits)) return;
  platform::requireOutlet(speedLabel, "speedLabel")
      ->setText(units->format(shown, kSpeedFractionDigits, "", ""));
}

void AnalogSpeedometerView::layoutSubviews() {
  XibView::layoutSubviews();
  auto scale = scaleView.lock();
  auto speed = speedView.lock();
  auto odometer = odometerView.lock();
  if (!scale || !speed || !odometer) return;
  const Rect b = bounds();
  const double reserved = kOdometerSpacing + kOdometerHeight;
  // The largest square that fits beside the margins and above the odometer. At 390 by 480 the
  // width decides, min(358, 420) = 358; at 390 by 390 the height does, min(358, 330) = 330. A view
  // too small for the margins gets 0, not a negative side.
  const double side =
      std::max(0.0, std::min(b.width() - 2 * kSideMargin, b.height() - kTopMargin - reserved));
  const double grow = scaleBottomConstraint ? scaleBottomConstraint->constant() : 0;
  const double dialSide = side + grow;
  const double centreY = kTopMargin + side / 2 + scaleCenterConstraint->constant();
  scale->setFrame(Rect::make(b.midX() - dialSide / 2, centreY - dialSide / 2, dialSide, dialSide));
  // Only the box's position is computed; its size stays as the nib made it. At 390 by 480 without
  // a shift its centre lies at 187 + 358 * 0.36, about 316.
  const Rect box = speed->bounds();
  speed->setFrame(Rect::make(b.midX() - box.width() / 2,
                             centreY + dialSide * kSpeedViewCentre - box.height() / 2, box.width(),
                             box.height()));
  // Placed from the side before growth, so a shifted dial does not push the odometer down.
  odometer->setFrame(
      Rect::make(0, kTopMargin + side + kOdometerSpacing, b.width(), kOdometerHeight));
}

}  // namespace korvane
