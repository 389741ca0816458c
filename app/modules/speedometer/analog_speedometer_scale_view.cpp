#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/kit_assets.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using platform::Rect;

// One unit in the last place below single-precision pi, as the dial's angles have always used.
constexpr float kDegreesToRadians = 3.1415925f / 180;
constexpr double kNeedleDuration = 0.5;  // seconds
constexpr float kHalfSweep = AnalogSpeedometerScaleView::kSweep / 2;
constexpr double kLabelWidth = 40;     // points
constexpr double kLabelHeight = 20;    // points
constexpr double kLabelGap = 4;        // points between neighbouring labels' frames
constexpr double kLabelFontSize = 20;  // points
constexpr std::string_view kLabelFont = "HelveticaRounded-BoldCond";
// A dial narrower than this (the phone's page turned sideways) shrinks its labels with it, so
// that the labels around the top (50, 60, 70) keep apart.
constexpr double kFullSizeLabelsDialWidth = 340;  // points
constexpr double kMarkerSide = 0.055;             // of the dial's width
constexpr double kMarkerInset = 0.045;            // of the dial's height, from the top of the rim
constexpr double kUnitTop = 0.17;                 // below the centre, of the dial's height

// One font for every number of the scale: the largest, up to `size`, at which the widest of
// `texts` fits `width`. Our stand-in face is wider than the dial's own, so three- and four-digit
// scales come out smaller than the dial's size, but all their numbers alike ("80" as "100").
platform::Font scaleLabelFont(const std::vector<std::string>& texts, double size, double width) {
  const platform::Font font = appFont(kLabelFont, size);
  const std::string* widest = nullptr;
  double natural = 0;
  for (const std::string& text : texts) {
    const double shown = platform::measureText(text, font).width;
    if (shown > natural) {
      natural = shown;
      widest = &text;
    }
  }
  // A dial not laid out yet has no room to fit into.
  if (!widest || natural <= width || width <= 0) return font;
  // Advances scale with the size; a second step takes up what hinting-free rounding leaves.
  double fitted = size * width / natural;
  const double shown = platform::measureText(*widest, appFont(kLabelFont, fitted)).width;
  if (shown > width) fitted *= width / shown;
  return appFont(kLabelFont, fitted);
}

platform::AffineTransform rotation(float degrees) {
  return platform::AffineTransform::rotation(degrees * kDegreesToRadians);
}

// Hidden until the owner gives the marker a speed.
std::shared_ptr<platform::View> overlay() {
  auto view = platform::View::create();
  view->setUserInteractionEnabled(false);
  view->setHidden(true);
  return view;
}

// The nib: the scale picture, the unit label, the two marker overlays (each carrying its marker
// at the top of the rim) and the needle on top. Every overlay covers the whole dial, so turning
// it about its centre turns it about the dial's centre.
std::vector<std::shared_ptr<platform::View>> buildScaleView(const platform::NibOwner& nibOwner) {
  auto& owner = nibOwner.as<AnalogSpeedometerScaleView>();
  auto content = platform::View::create(Rect::make(0, 0, 400, 400));
  auto scale = std::make_shared<platform::ImageView>(imageNamed("speedometerScale"));
  auto unit = std::make_shared<platform::Label>();
  unit->setFont(appFont("SFProDisplay-Bold", 16));
  unit->setTextColor(platform::Color::gray(0.66));
  unit->setTextAlignment(platform::TextAlignment::center);
  auto average = overlay();
  auto averageImage =
      std::make_shared<platform::ImageView>(imageNamed("speedometerAverageSpeedMarker"));
  average->addSubview(averageImage);
  auto maximum = overlay();
  auto maximumImage =
      std::make_shared<platform::ImageView>(imageNamed("speedometerMaxSpeedMarker"));
  maximum->addSubview(maximumImage);
  auto needle = std::make_shared<platform::ImageView>(imageNamed("speedometerArrow"));
  content->addSubviews({scale, unit, average, maximum, needle});
  owner.averageSpeedView = average;
  owner.averageSpeedImageView = averageImage;
  owner.maxSpeedView = maximum;
  owner.maxSpeedImageView = maximumImage;
  owner.speedometerScaleImageView = scale;
  owner.speedometerArrowImageView = needle;
  owner.speedUnitsLabel = unit;
  return {content};
}

}  // namespace

float AnalogSpeedometerScaleView::angle(double speed, double speedFactor, int maxScaleValue) {
  float value = static_cast<float>(speed * speedFactor);
  if (value < 0) value = 0;
  const float degrees = value * (kSweep / static_cast<float>(maxScaleValue)) - kHalfSweep;
  return degrees > kHalfSweep ? kHalfSweep : degrees;
}

void AnalogSpeedometerScaleView::registerNib() {
  platform::NibRegistry::main().add(std::string(kTypeName), buildScaleView);
}

double AnalogSpeedometerScaleView::speedFactor() const {
  // Before it has its units the dial only rests at zero, where no factor changes the angle.
  return units_ ? units_->factors().speed : 1;
}

void AnalogSpeedometerScaleView::awakeFromNib() {
  XibView::awakeFromNib();
  setSpeed(0);
  turnMarker(platform::requireOutlet(maxSpeedView, "maxSpeedView"),
             platform::requireOutlet(maxSpeedImageView, "maxSpeedImageView"), 0);
  turnMarker(platform::requireOutlet(averageSpeedView, "averageSpeedView"),
             platform::requireOutlet(averageSpeedImageView, "averageSpeedImageView"), 0);
}

void AnalogSpeedometerScaleView::setSpeed(double speed) {
  auto needle = platform::requireOutlet(speedometerArrowImageView, "speedometerArrowImageView");
  float degrees = angle(speed, speedFactor(), maxScaleValue);
  if (std::fabs(previousSpeedAngle_ - degrees) >= 180) degrees *= 0.5f;
  previousSpeedAngle_ = degrees;
  auto& animator = platform::Animator::main();
  animator.beginAnimations();
  animator.setAnimationDuration(kNeedleDuration);
  needle->setTransform(rotation(degrees));
  animator.commitAnimations();
}

void AnalogSpeedometerScaleView::setMarkers(std::optional<double> maxSpeed,
                                            std::optional<double> averageSpeed) {
  auto maximum = platform::requireOutlet(maxSpeedView, "maxSpeedView");
  auto average = platform::requireOutlet(averageSpeedView, "averageSpeedView");
  maximum->setHidden(!maxSpeed);
  average->setHidden(!averageSpeed);
  turnMarker(maximum, platform::requireOutlet(maxSpeedImageView, "maxSpeedImageView"),
             maxSpeed.value_or(0));
  turnMarker(average, platform::requireOutlet(averageSpeedImageView, "averageSpeedImageView"),
             averageSpeed.value_or(0));
}

void AnalogSpeedometerScaleView::turnMarker(const std::shared_ptr<platform::View>& overlay,
                                            const std::shared_ptr<platform::ImageView>& image,
                                            double speed) {
  const float degrees = angle(speed, speedFactor(), maxScaleValue);
  // A marker already there is left alone: no animation is started for it.
  if (overlay->transform() == rotation(degrees)) return;
  platform::View::animate(kNeedleDuration, [&] {
    overlay->setTransform(rotation(degrees));
    image->setTransform(rotation(-degrees));
  });
}

void AnalogSpeedometerScaleView::layoutSubviews() {
  XibView::layoutSubviews();
  const Rect b = bounds();
  const Rect dial = Rect::make(0, 0, b.width(), b.height());
  const platform::Point centre{b.midX(), b.midY()};
  if (const auto& content = contentView()) {
    content->setBounds(dial);
    content->setCenter(centre);
  }
  // Bounds and centre, not frames: the overlays and the needle may be turned.
  for (const auto& weak :
       {std::weak_ptr<platform::View>(speedometerScaleImageView), maxSpeedView, averageSpeedView,
        std::weak_ptr<platform::View>(speedometerArrowImageView)}) {
    if (auto view = weak.lock()) {
      view->setBounds(dial);
      view->setCenter(centre);
    }
  }
  const double side = b.width() * kMarkerSide;
  for (const auto& weak : {maxSpeedImageView, averageSpeedImageView}) {
    if (auto marker = weak.lock()) {
      marker->setBounds(Rect::make(0, 0, side, side));
      marker->setCenter({b.width() / 2, b.height() * kMarkerInset + side / 2});
    }
  }
  if (auto unit = speedUnitsLabel.lock()) {
    unit->setFrame(Rect::make(0, b.height() * (0.5 + kUnitTop), b.width(), 24));
  }
  layoutScaleLabels();
}

void AnalogSpeedometerScaleView::layoutScaleLabels() {
  const auto& content = contentView();
  if (scalesValuesLabels_.empty()) {
    for (int i = 0; i < kLabelCount; ++i) {
      auto label = std::make_shared<platform::Label>();
      label->setBackgroundColor(std::nullopt);
      label->setTextAlignment(platform::TextAlignment::center);
      label->setAutoresizingMask(platform::AutoresizingMask::flexibleLeftMargin);
      label->setTextColor(platform::Color::white());
      if (content) content->addSubview(label);
      scalesValuesLabels_.push_back(label);
    }
    if (auto needle = speedometerArrowImageView.lock()) {
      if (auto parent = needle->superview()) parent->bringSubviewToFront(needle);
    }
  }
  const Rect b = bounds();
  const float r = static_cast<float>(b.midY() - 0.16 * b.height());
  const int step = maxScaleValue / 12;
  const double fit = b.width() > 0 ? std::min(1.0, b.width() / kFullSizeLabelsDialWidth) : 1.0;
  const double labelHeight = kLabelHeight * fit;
  // Across the top of the dial neighbouring labels stand closest: their centres are a chord of
  // one step (18 degrees) apart, horizontally.
  const double labelSpacing = 2 * std::sin(9 * kDegreesToRadians) * (r * 0.95);
  const double width = std::floor(std::min(kLabelWidth * fit, labelSpacing - kLabelGap * fit));
  std::vector<std::string> texts;
  for (int i = 0; i < kLabelCount; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", i * step);
    texts.emplace_back(text);
  }
  const platform::Font font = scaleLabelFont(texts, kLabelFontSize * fit, width);
  for (int i = 0; i < kLabelCount; ++i) {
    const float theta = static_cast<float>(162 + 18 * i) * kDegreesToRadians;
    const auto& label = scalesValuesLabels_[static_cast<std::size_t>(i)];
    label->setText(texts[static_cast<std::size_t>(i)]);
    label->setFont(font);
    const double x = std::round(std::cos(theta) * (r * 0.95f) + (b.midX() - width * 0.5));
    const double y = std::round(std::sin(theta) * r + (b.midY() - labelHeight * 0.5));
    label->setFrame(Rect::make(x, y, width, labelHeight));
  }
}

}  // namespace korvane
