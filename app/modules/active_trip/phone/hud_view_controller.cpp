/*
 * Shows the current speed in large type on a black, mirrored screen, so that it reads correctly in
 * a reflection. Services are injected after the scene is instantiated; while the screen is
 * appearing or visible, two subscriptions feed the speed label and the signal view, and
 * disappearing cancels them. Two transforms work independently: the root's follows device idiom
 * and orientation, the label's is switched by a button. Layout therefore places the label by
 * bounds and centre, and refits the root when its window's size changes.
 */
#include "app/modules/active_trip/phone/hud_view_controller.hpp"

#include <numbers>

#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/transformed_frame.hpp"
#include "platform/ui/window.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

namespace {

using platform::AffineTransform;
using platform::Color;
using platform::Rect;

constexpr double kHUDMargin = 24;        // points from the display's edges
constexpr double kHUDButtonHeight = 40;  // points
constexpr double kButtonWidth = 96;      // points
constexpr double kHUDSignalHeight = 32;  // points
// Flips left and right. Applied twice it cancels out, which the label's own mirror relies on.
constexpr AffineTransform kMirror = AffineTransform::scale(-1, 1);

std::shared_ptr<platform::Button> outlinedButton(const std::string& title, const char* id) {
  auto button =
      std::make_shared<platform::Button>(Rect::make(0, 0, kButtonWidth, kHUDButtonHeight));
  button->setTitle(title);
  button->setTitleColor(Color::white());
  button->titleLabel()->setFont(appFont("SFProRounded-Bold", 16));
  // Half the height, 20 points, rounds the ends into full semicircles.
  button->layer()->setCornerRadius(kHUDButtonHeight / 2);
  button->layer()->setBorderWidth(2);
  button->layer()->setBorderColor(Color::gray(0.6));
  button->setAccessibilityIdentifier(id);
  return button;
}

// The label and the buttons get no final position here; viewDidLayoutSubviews places them from the
// root's bounds. The outlets are locked before use there, so the root's subviews keep these views
// alive.
void loadHUDView(platform::ViewController& controller) {
  auto& display = dynamic_cast<HUDViewController&>(controller);
  auto root = platform::View::create(Rect::make(0, 0, 844, 390));
  root->setBackgroundColor(Color::black());
  auto speed = std::make_shared<platform::Label>();
  speed->setTextColor(Color::white());
  speed->setTextAlignment(platform::TextAlignment::center);
  auto signal = GPSSignalLevelView::create(
      Rect::make(kHUDMargin, kHUDMargin, GPSSignalLevelView::kMinimumWidth, kHUDSignalHeight));
  auto close = outlinedButton("✕", "hud.close");
  auto invert = outlinedButton("⇄", "hud.invert");
  close->addTarget(display, &HUDViewController::closeButtonAction,
                   platform::ControlEvent::touchUpInside, "closeButtonAction:");
  invert->addTarget(display, &HUDViewController::invertSpeedLabel,
                    platform::ControlEvent::touchUpInside, "invertSpeedLabel:");
  root->addSubviews({speed, signal, close, invert});
  display.speedLabel = speed;
  display.gpsSignalLevelView = signal;
  display.closeButton = close;
  display.invertButton = invert;
  display.setView(root);
}

}  // namespace

void HUDViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Trip", std::string(typeName), [] {
    return platform::Scene{std::make_shared<HUDViewController>(), loadHUDView};
  });
}

std::shared_ptr<HUDViewController> HUDViewController::make(HUDServices services,
                                                           std::function<void()> onClose) {
  auto display = instantiateByTypeName<HUDViewController>(platform::Storyboard("Trip"));
  // Must happen before the view loads, because viewDidLoad already formats a speed through the
  // units provider.
  display->services_ = std::move(services);
  display->onClose = std::move(onClose);
  return display;
}

// The mirror is applied first and the rotation second. The order matters: a mirror reverses the
// sense of a rotation, so swapping them would turn the picture the opposite way.
AffineTransform HUDViewController::transform(platform::UserInterfaceIdiom idiom,
                                             platform::DeviceOrientation resolved) {
  const double quarter = std::numbers::pi / 2;
  const bool portrait = resolved == platform::DeviceOrientation::portrait;
  switch (idiom) {
    case platform::UserInterfaceIdiom::pad:
      // Only plain portrait gets the quarter turn on a pad; upside-down portrait, like both
      // landscapes, is just mirrored.
      return portrait ? kMirror.concatenating(AffineTransform::rotation(quarter)) : kMirror;
    case platform::UserInterfaceIdiom::phone: {
      const bool right = resolved == platform::DeviceOrientation::landscapeRight;
      // A phone is turned in every case: landscape right by minus a quarter, and any other value,
      // portrait and unknown included, by plus a quarter.
      return kMirror.concatenating(AffineTransform::rotation(right ? -quarter : quarter));
    }
  }
  return kMirror;
}

void HUDViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  platform::requireOutlet(speedLabel, "speedLabel");
  platform::requireOutlet(gpsSignalLevelView, "gpsSignalLevelView");
  // Gives the label a text before the first location arrives.
  setSpeed(0);
}

void HUDViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  // The display owns the subscriptions, so callbacks that held it strongly could keep it alive.
  // Each callback locks the pointer and does nothing once the display is gone.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<HUDViewController>(weak.lock()); };
  const auto& location = services_.locationService;
  locationSubscription_ = location->locationObserver()->subscribe(
      [self](const LocationPointObservingValue& value) {
        // Leaves before the location point is read, so the label keeps the last speed while
        // updates are disabled.
        if (value.isDisabledLocationUpdates()) return;
        if (auto display = self()) display->setSpeed(value.locationPoint()->speed());
      },
      ObservableStart::withCurrentValue);
  signalSubscription_ = location->signalObserver()->subscribe(
      [self](const GPSSignalStatus& status) {
        if (auto display = self()) display->gpsSignalLevelView.lock()->update(status);
      },
      ObservableStart::withCurrentValue);
}

// Pairs with viewWillAppear, which subscribes anew at each appearance, so a hidden display gets no
// updates.
void HUDViewController::viewWillDisappear(bool animated) {
  BaseController::viewWillDisappear(animated);
  locationSubscription_.cancel();
  signalSubscription_.cancel();
}

void HUDViewController::viewWillLayoutSubviews() {
  BaseController::viewWillLayoutSubviews();
  // Presented straight into a window that has turned: the turn the new orientation asks for,
  // and the turned frame over the whole window again.
  const platform::Window* window = view()->window();
  // The refit applies only when the root view sits directly in the window; inside another
  // container the frame is left alone.
  if (window == nullptr || view()->superview().get() != window) return;
  const Rect area = window->bounds();
  if (area.size == fittedWindowSize_) return;
  // Stored before the transform and frame change, so a layout pass they cause finds the same size
  // and returns instead of refitting again.
  fittedWindowSize_ = area.size;
  // The transform has to be set first, because the frame is then worked out through the inverse of
  // the view's current transform.
  updateTransform();
  platform::setFrameThroughInverseTransform(*view(), area);
}

void HUDViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  // Bounds, not frame: the root view is mirrored and may be turned.
  const Rect b = view()->bounds();
  if (auto speed = speedLabel.lock()) {
    // Bounds and centre: the label may carry its own mirror.
    speed->setBounds(Rect::make(0, 0, b.width() - 2 * kHUDMargin, kValueSize * 1.25));
    speed->setCenter({b.midX(), b.midY()});
  }
  if (auto signal = gpsSignalLevelView.lock()) {
    // The height is fixed and the view reports the width it needs for it, so the indicator is not
    // stretched.
    signal->setFrame(Rect::make(kHUDMargin, kHUDMargin,
                                signal->sizeThatFits({0, kHUDSignalHeight}).width,
                                kHUDSignalHeight));
  }
  // These are the root's own coordinates, before its mirror. With bounds of 844 by 390 the buttons
  // start at y = 390 - 24 - 40 = 326 and close at x = 844 - 24 - 96 = 724; the mirror alone would
  // show close on the left.
  const double bottom = b.height() - kHUDMargin - kHUDButtonHeight;
  if (auto close = closeButton.lock()) {
    close->setFrame(
        Rect::make(b.width() - kHUDMargin - kButtonWidth, bottom, kButtonWidth, kHUDButtonHeight));
  }
  if (auto invert = invertButton.lock()) {
    invert->setFrame(Rect::make(kHUDMargin, bottom, kButtonWidth, kHUDButtonHeight));
  }
}

// Reads the orientation at each call, so it must be called again after a turn;
// viewWillLayoutSubviews does so when the window's size changes.
void HUDViewController::updateTransform() {
  const ScreenEnvironment& environment = services_.environment;
  view()->setTransform(transform(environment.idiom, environment.resolvedOrientation()));
}

// Needs the services set and the view loaded, since it uses both the units provider and the label
// outlet.
void HUDViewController::setSpeed(double speed) {
  const std::string text = services_.unitsProvider->speedText(speed, 0, " ");
  platform::requireOutlet(speedLabel, "speedLabel")
      ->setAttributedText(
          AppFormatter::valueText(text, "SFProDisplay-Bold", kValueSize, kUnitSize));
}

void HUDViewController::closeButtonAction() {
  // Dismissal is left to the owner; with no callback set, the button does nothing.
  if (onClose) onClose();
}

void HUDViewController::invertSpeedLabel() {
  toggleSpeedLabelMirror();
}

void HUDViewController::toggleSpeedLabelMirror() {
  auto label = platform::requireOutlet(speedLabel, "speedLabel");
  // The label's mirror cancels the root's, so the speed reads directly on the screen while the
  // other views stay mirrored. A second call returns to identity.
  label->setTransform(label->transform().isIdentity() ? kMirror : AffineTransform::identity());
}

// Ends at identity however often the mirror was toggled, where another toggle would depend on the
// current state.
void HUDViewController::resetSpeedLabelMirror() {
  platform::requireOutlet(speedLabel, "speedLabel")->setTransform(AffineTransform::identity());
}

}  // namespace korvane
