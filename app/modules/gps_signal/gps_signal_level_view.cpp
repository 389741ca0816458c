/*
 * Builds a signal badge and keeps it in step with the last status. The nib closure creates the
 * subviews and fills the view's outlets, create() applies the inspectables and runs setUp(), and
 * update() passes a changed status to show(), which chooses bars or a caption. The outlets are
 * weak, so the nib's content view keeps most subviews alive; the bars are also held by the array.
 * Width is settled with the owner: sizeThatFits() says what the content needs, and
 * requestFittingWidth() asks for a layout when the current width differs.
 */
#include "app/modules/gps_signal/gps_signal_level_view.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

constexpr int kBarCount = 5;
constexpr double kIconSize = 16;     // points
constexpr double kPadding = 8;       // points inside the capsule
constexpr double kBarWidth = 4;      // points
constexpr double kBarSpacing = 2;    // points
constexpr double kCustomRadius = 8;  // points: the pressed overlay on the custom look
constexpr double kBorderWidth = 2;   // points: the capsule's border
constexpr double kCaptionSize = 11;  // points

// Works byte by byte. The unsigned char parameter matters: std::toupper() is undefined for the
// negative values a plain char can hold.
std::string upperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The nib: a capsule behind a satellite icon and five bars in frames (or a caption), a custom
// background picture, and a clear control on top that takes the presses.
void addSignalLevelNib() {
  platform::NibRegistry::main().add(
      std::string(GPSSignalLevelView::kTypeName), [](const platform::NibOwner& owner) {
        auto& view = owner.as<GPSSignalLevelView>();
        auto content = platform::View::create();
        auto custom = std::make_shared<platform::ImageView>();
        auto standard = platform::View::create();
        auto satellite = std::make_shared<platform::ImageView>(imageNamed("gpsSatelliteIcon"));
        auto title = std::make_shared<platform::Label>();
        title->setFont(appFont("SFProDisplay-Bold", kCaptionSize));
        auto stack = std::make_shared<platform::StackView>();
        stack->setSpacing(kBarSpacing);
        stack->setAlignment(platform::StackView::Alignment::fill);
        for (int i = 0; i < kBarCount; ++i) {
          auto frame = platform::View::create();
          frame->layer()->setBorderWidth(1);
          auto bar = platform::View::create();
          bar->setBackgroundColor(platform::Color::white());
          // The bar grows with its frame, so it needs no layout of its own once the stack has
          // sized the frame.
          bar->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                   platform::AutoresizingMask::flexibleHeight);
          frame->addSubview(bar);
          stack->addArrangedSubview(frame);
          // The array holds the bars, not the frames around them. Hiding a bar therefore leaves
          // its outlined slot in the stack, and the other bars keep their places.
          view.gpsSignalLevelsViewArray.push_back(bar);
        }
        auto control = std::make_shared<platform::Control>();
        // The order is the stacking order: the backgrounds come first so that the icon, caption
        // and bars are drawn over them, and the control comes last so that nothing covers it.
        content->addSubviews({custom, standard, satellite, title, stack, control});
        control->addTarget(view, &GPSSignalLevelView::tap, platform::ControlEvent::touchDown,
                           "tap");
        control->addTarget(view, &GPSSignalLevelView::tapOnControlButtonAction,
                           platform::ControlEvent::touchUpInside, "tapOnControlButtonAction:");
        control->addTarget(view, &GPSSignalLevelView::dragExit,
                           platform::ControlEvent::touchDragExit, "dragExit:");
        view.customBGImageView = custom;
        view.standardBGView = standard;
        view.satelliteImageView = satellite;
        view.titleLabel = title;
        view.signalLevelsStackView = stack;
        view.pressControl = control;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

std::shared_ptr<GPSSignalLevelView> GPSSignalLevelView::create(const platform::Rect& frame,
                                                               Inspectables inspectables) {
  auto view = XibView::make<GPSSignalLevelView>(frame);
  // The flags are set before setUp(), which reads isPlaceholder for the first status and custom_
  // for the look. custom_ is written directly because setUp() applies the appearance anyway.
  view->isClickable = inspectables.isClickable;
  view->isPlaceholder = inspectables.isPlaceholder;
  view->custom_ = inspectables.isCustom;
  if (!inspectables.customBGImageName.empty()) {
    view->setCustomBGImageName(std::move(inspectables.customBGImageName));
  }
  view->setUp();
  return view;
}

void GPSSignalLevelView::setUp() {
  layer()->addSublayer(highlightedLayer());
  for (const auto& bar : gpsSignalLevelsViewArray) {
    if (auto frame = bar->superview()) frame->layer()->setBorderColor(kBarFrameColor);
  }
  if (isPlaceholder) {
    update(trellium::GPSSignalStatus::good({}));
  } else {
    update(trellium::GPSSignalStatus::bad());
  }
  applyAppearance();
}

// Starts hidden, so setUp() can add it to the view's layer without darkening the badge. Whichever
// caller comes first creates it.
const std::shared_ptr<platform::Layer>& GPSSignalLevelView::highlightedLayer() {
  if (!highlighted_) {
    highlighted_ = platform::Layer::create();
    highlighted_->setHidden(true);
    highlighted_->setBackgroundColor(platform::Color{0, 0, 0, 0.5});
  }
  return highlighted_;
}

void GPSSignalLevelView::setCustom(bool custom) {
  custom_ = custom;
  applyAppearance();
}

void GPSSignalLevelView::setCustomBGImageName(std::string name) {
  // The name is kept even when there is no image view to show it.
  customImageName_ = std::move(name);
  if (auto view = customBGImageView.lock()) view->setImage(imageNamedIfPresent(customImageName_));
}

// shown_ starts empty and an empty optional equals no status, so the first call always draws.
void GPSSignalLevelView::update(const trellium::GPSSignalStatus& status) {
  // Every fix brings the status again, and it seldom changes: the same one lays nothing out
  // unless the owner has yet to give the badge its width.
  if (status == shown_) {
    requestFittingWidth();
    return;
  }
  shown_ = status;
  show(status);
}

void GPSSignalLevelView::traitCollectionDidChange(const platform::TraitCollection& previous) {
  XibView::traitCollectionDidChange(previous);
  // Calls show() directly, since update() would stop at a status equal to the one shown.
  if (shown_) show(*shown_);  // the colours are resolved for the appearance
}

void GPSSignalLevelView::show(const trellium::GPSSignalStatus& status) {
  auto stack = platform::requireOutlet(signalLevelsStackView, "signalLevelsStackView");
  auto title = platform::requireOutlet(titleLabel, "titleLabel");
  switch (status.kind()) {
    // accuracyInfo() is dereferenced unchecked here, so a good status must carry it.
    case trellium::GPSSignalStatus::Case::good: {
      stack->setHidden(false);
      title->setHidden(true);
      platform::requireOutlet(standardBGView, "standardBGView")
          ->layer()
          ->setBorderColor(traitCollection().resolve(color(NamedColor::statisticsTextColor)));
      // Only the horizontal level is shown.
      showBars(static_cast<int>(status.accuracyInfo()->horizontal));
      break;
    }
    case trellium::GPSSignalStatus::Case::disabled:
      showCaption(localized(LocalizationKey::gpsSignalStatusSignalOff),
                  color(NamedColor::kvDarkGray), color(NamedColor::gpsSignalOffBorderColor));
      break;
    case trellium::GPSSignalStatus::Case::bad:
      showCaption(localized(LocalizationKey::gpsSignalStatusNoSignal),
                  color(NamedColor::gpsNoSignalColor), color(NamedColor::gpsNoSignalColor));
      break;
  }
  setNeedsLayout();
  requestFittingWidth();
}

// The comparison is exact, so the owner has to give the badge the very width sizeThatFits()
// returns. A rounded width would make each further status ask for another layout.
void GPSSignalLevelView::requestFittingWidth() {
  if (sizeThatFits(bounds().size).width == bounds().width()) return;
  if (auto owner = superview()) owner->setNeedsLayout();
}

void GPSSignalLevelView::showCaption(std::string text, const platform::DynamicColor& textColor,
                                     const platform::DynamicColor& borderColor) {
  platform::requireOutlet(signalLevelsStackView, "signalLevelsStackView")->setHidden(true);
  auto title = platform::requireOutlet(titleLabel, "titleLabel");
  // sizeThatFits() looks at this flag: a visible title makes it measure the caption instead of the
  // bars.
  title->setHidden(false);
  title->setText(upperCased(std::move(text)));
  const auto traits = traitCollection();
  title->setTextColor(traits.resolve(textColor));
  platform::requireOutlet(standardBGView, "standardBGView")
      ->layer()
      ->setBorderColor(traits.resolve(borderColor));
}

// The weakest bars come first, so a count of 3 shows bars 0 to 2 and hides 3 and 4. A count of 0
// hides them all, and 5 or more shows them all.
void GPSSignalLevelView::showBars(int count) {
  for (std::size_t i = 0; i < gpsSignalLevelsViewArray.size(); ++i) {
    gpsSignalLevelsViewArray[i]->setHidden(static_cast<int>(i) >= count);
  }
}

void GPSSignalLevelView::applyAppearance() {
  auto standard = standardBGView.lock();
  auto customView = customBGImageView.lock();
  if (!standard || !customView) return;  // before the nib is loaded
  if (custom_) {
    standard->setHidden(true);
    customView->setHidden(false);
    highlightedLayer()->setCornerRadius(kCustomRadius);
    return;
  }
  customView->setHidden(true);
  standard->setHidden(false);
  // Half the height rounds the ends fully: 32 points give a radius of 16. The height is the one at
  // the time of this call.
  const double height = contentView() ? contentView()->bounds().height() : bounds().height();
  standard->layer()->setCornerRadius(height / 2);
  standard->layer()->setBorderWidth(kBorderWidth);
  standard->setBackgroundColor(platform::Color::clear());
  // The overlay takes the same radius, so the pressed shade stays within the capsule's outline.
  highlightedLayer()->setCornerRadius(standard->layer()->cornerRadius());
}

void GPSSignalLevelView::tap() {
  if (isClickable) highlightedLayer()->setHidden(false);
}

void GPSSignalLevelView::tapOnControlButtonAction() {
  if (!isClickable) return;
  // The handler runs first; the overlay is hidden only after it returns.
  if (onTap) onTap();
  highlightedLayer()->setHidden(true);
}

// A finger lifted outside sends no touchUpInside, so the overlay has to come off here.
void GPSSignalLevelView::dragExit() {
  if (isClickable) highlightedLayer()->setHidden(true);
}

void GPSSignalLevelView::layoutSubviews() {
  XibView::layoutSubviews();
  highlightedLayer()->setFrame(bounds());
  const platform::Rect b = bounds();
  // The casts give the three pointers one common type, which the braced list needs.
  for (const auto& view :
       {standardBGView.lock(), std::static_pointer_cast<platform::View>(customBGImageView.lock()),
        std::static_pointer_cast<platform::View>(pressControl.lock())}) {
    if (view) view->setFrame(b);
  }
  double x = kPadding;
  if (auto icon = satelliteImageView.lock()) {
    icon->setFrame(platform::Rect::make(x, (b.height() - kIconSize) / 2, kIconSize, kIconSize));
    x += kIconSize + kPadding / 2;
  }
  // What is left to the right of the icon. At 80 by 32 points it starts at x = 8 + 16 + 4 = 28 and
  // is 80 - 28 - 8 = 44 wide and 16 high. The lower limit of 0 keeps tiny bounds from giving
  // negative sizes.
  const platform::Rect rest =
      platform::Rect::make(x, kPadding, std::max(0.0, b.width() - x - kPadding),
                           std::max(0.0, b.height() - 2 * kPadding));
  if (auto stack = signalLevelsStackView.lock()) {
    // The same sum as in sizeThatFits(); the two must agree, or the bars get squeezed or the badge
    // too wide.
    const double width = kBarCount * kBarWidth + (kBarCount - 1) * kBarSpacing;
    stack->setDistribution(platform::StackView::Distribution::fillEqually);
    stack->setFrame(
        platform::Rect::make(rest.x(), rest.y(), std::min(width, rest.width()), rest.height()));
  }
  if (auto title = titleLabel.lock()) title->setFrame(rest);
}

// Bars need 5 * 4 + 4 * 2 = 28 points, so the sum is 8 + 16 + 4 + 28 + 8 = 64 and the minimum of
// 80 wins. A caption 70.2 points wide is rounded up to 71 and gives 107; rounding down could cut
// off its last letter.
platform::Size GPSSignalLevelView::sizeThatFits(platform::Size size) const {
  double content = kBarCount * kBarWidth + (kBarCount - 1) * kBarSpacing;
  if (auto title = titleLabel.lock(); title && !title->isHidden()) {
    content = std::ceil(title->intrinsicContentSize().width);
  }
  const double width = kPadding + kIconSize + kPadding / 2 + content + kPadding;
  return {std::max(width, kMinimumWidth), size.height};
}

void GPSSignalLevelView::registerNib() {
  addSignalLevelNib();
}

}  // namespace korvane
