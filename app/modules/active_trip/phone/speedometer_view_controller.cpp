/*
 * Builds a speedometer page in code, keeps it fed with live readings and passes its taps to hooks
 * supplied from outside. make() fills in the services and hooks, which must be in place before the
 * view loads: the loader reads the device idiom and viewDidLoad subscribes through the services.
 * Fixes that arrive off screen leave only their speed behind, and viewWillAppear catches up from
 * that speed, the settings and the recorder. Speeds, markers and odometers pass through a
 * SpeedometerFeed made anew for each call.
 */
#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"

#include <algorithm>
#include <utility>

#include "app/kit/kit_assets.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/active_trip/page_on_screen.hpp"
#include "app/modules/speedometer/trip_page_style.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

namespace {

using platform::Rect;

constexpr double kPageMargin = 16;     // points
constexpr double kBarHeight = 32;      // points: the signal bars and the buttons
constexpr double kHUDWidth = 64;       // points
constexpr double kButtonSpacing = 12;  // points
constexpr double kBelowBar = 12;       // points between the bar row and the speedometer

// The page's outlets are weak, so the subviews live through the root view, and setView() hands
// that root over before the local pointers go. The frames are only starting values, since
// viewDidLayoutSubviews places all five views again from the real bounds.
void loadSpeedometerPageView(platform::ViewController& controller) {
  auto& page = dynamic_cast<SpeedometerViewController&>(controller);
  auto root = platform::View::create(Rect::make(0, 0, 390, 691));
  root->setBackgroundColor(kTripPageColor);
  const platform::UserInterfaceIdiom idiom = page.environment().idiom;
  auto analog = AnalogSpeedometerView::create(Rect::make(0, 100, 390, 480), idiom);
  auto digital = DigitalSpeedometerView::create(Rect::make(0, 100, 390, 480), idiom);
  auto signal = GPSSignalLevelView::create(
      Rect::make(kPageMargin, 56, GPSSignalLevelView::kMinimumWidth, kBarHeight),
      {.isClickable = true});
  signal->setAccessibilityIdentifier("speedometer.gps");
  auto hud = std::make_shared<HUDButton>(Rect::make(0, 56, kHUDWidth, kBarHeight));
  hud->setAccessibilityIdentifier("speedometer.hud");
  hud->awakeFromNib();
  auto appearance = std::make_shared<platform::Button>(Rect::make(0, 56, kBarHeight, kBarHeight));
  appearance->setImage(imageNamed("settingsIconUnselected"));
  appearance->setAccessibilityIdentifier("speedometer.appearance");
  hud->addTarget(page, &SpeedometerViewController::hudTapped, platform::ControlEvent::touchUpInside,
                 "hudTapped:");
  appearance->addTarget(page, &SpeedometerViewController::openSpeedometerAppearanceAction,
                        platform::ControlEvent::touchUpInside, "openSpeedometerAppearanceAction:");
  root->addSubviews({analog, digital, signal, hud, appearance});
  page.analogSpeedometerView = analog;
  page.digitalSpeedometerView = digital;
  page.gpsSignalLevelView = signal;
  page.hudButton = hud;
  page.appearanceButton = appearance;
  page.setView(root);
}

// Checking here names the missing hook when the page is made; an empty std::function would
// otherwise throw only at the user's tap.
template <typename F>
std::function<void()> required(F hook, std::string_view name) {
  if (!hook) platform::fatalError("The speedometer page needs its " + std::string(name) + " hook");
  return hook;
}

}  // namespace

void SpeedometerViewController::registerScene() {
  // make() asks the same storyboard for the page by its type name, so this must run before the
  // first make().
  platform::StoryboardRegistry::main().add("Trip", std::string(typeName), [] {
    return platform::Scene{std::make_shared<SpeedometerViewController>(), loadSpeedometerPageView};
  });
}

std::shared_ptr<SpeedometerViewController> SpeedometerViewController::make(
    SpeedometerPageServices services, std::shared_ptr<SignalObservable> updateObserver,
    std::function<void()> onAppearance, std::function<void()> onHUD,
    std::function<void()> onGPSSignal) {
  auto page = instantiateByTypeName<SpeedometerViewController>(platform::Storyboard("Trip"));
  page->services_ = std::move(services);
  page->updateObserver_ = std::move(updateObserver);
  page->onAppearance_ = required(std::move(onAppearance), "appearance");
  page->onHUD_ = required(std::move(onHUD), "head-up display");
  page->onGPSSignal_ = required(std::move(onGPSSignal), "GPS signal");
  return page;
}

void SpeedometerViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The tap closure is stored in a view that the page owns, so a strong pointer to the page would
  // form a cycle and keep both alive.
  auto self = [weak] { return std::static_pointer_cast<SpeedometerViewController>(weak.lock()); };
  platform::requireOutlet(gpsSignalLevelView, "gpsSignalLevelView")->onTap = [self] {
    if (auto page = self()) page->onGPSSignal_();
  };
  // Comes after the outlet check because the location streams are asked for their current value,
  // and the signal callback uses its outlet without testing it.
  subscribe();
}

void SpeedometerViewController::subscribe() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<SpeedometerViewController>(weak.lock()); };
  const auto& location = services_.locationService;
  signalSubscription_ = location->signalObserver()->subscribe(
      [self](const GPSSignalStatus& status) {
        if (auto page = self()) page->gpsSignalLevelView.lock()->update(status);
      },
      ObservableStart::withCurrentValue);
  locationSubscription_ = location->locationObserver()->subscribe(
      [self](const LocationPointObservingValue& value) {
        if (auto page = self()) page->didReceive(value);
      },
      ObservableStart::withCurrentValue);
  // Without this stream the page still picks up changed settings each time it appears.
  if (updateObserver_) {
    updateSubscription_ = updateObserver_->subscribe([self](const std::monostate&) {
      // Off screen, the next appearance configures the page anyway.
      if (auto page = self(); page && isPageOnScreen(*page)) page->updateAppearance();
    });
  }
  recorderSubscription_ = services_.speedometers.routeRecorder->addObserver(
      std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
}

void SpeedometerViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  updateAppearance();
  // Runs after updateAppearance() so that the held speed lands on speedometers already configured
  // with the current settings. The exchange empties pendingSpeed_ as it is read, so a later
  // appearance without a new fix does not replay an old speed.
  if (pendingSpeed_) feed().update(*std::exchange(pendingSpeed_, std::nullopt));
}

void SpeedometerViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const double top = view()->safeAreaInsets().top + 8;
  if (auto signal = gpsSignalLevelView.lock()) {
    signal->setFrame(
        Rect::make(kPageMargin, top, signal->sizeThatFits({0, kBarHeight}).width, kBarHeight));
  }
  // The buttons are placed from the right edge inwards. At a width of 390 the head-up display
  // button starts at 390 - 16 - 64 = 310, right then drops from 374 to 298, and the appearance
  // button starts at 266. Without the first button, the second takes its place at the margin.
  double right = b.width() - kPageMargin;
  if (auto hud = hudButton.lock()) {
    hud->setFrame(Rect::make(right - kHUDWidth, top, kHUDWidth, kBarHeight));
    right -= kHUDWidth + kButtonSpacing;
  }
  if (auto appearance = appearanceButton.lock()) {
    appearance->setFrame(Rect::make(right - kBarHeight, top, kBarHeight, kBarHeight));
  }
  const double speedometerTop = top + kBarHeight + kBelowBar;
  // The height stops at zero, so a view too short for the bar row never yields a negative one.
  const Rect area =
      Rect::make(0, speedometerTop, b.width(),
                 std::max(0.0, b.height() - speedometerTop - view()->safeAreaInsets().bottom));
  if (auto analog = analogSpeedometerView.lock()) analog->setFrame(area);
  if (auto digital = digitalSpeedometerView.lock()) digital->setFrame(area);
}

SpeedometerFeed SpeedometerViewController::feed() const {
  return SpeedometerFeed(*platform::requireOutlet(analogSpeedometerView, "analogSpeedometerView"),
                         *platform::requireOutlet(digitalSpeedometerView, "digitalSpeedometerView"),
                         services_.speedometers);
}

void SpeedometerViewController::updateAppearance() {
  auto speedometers = feed();
  speedometers.configure(TripSpeedometerAppearance::fromSettings(*services_.speedometers.settings));
  speedometers.updateMarkers();
  speedometers.updateOdometers();
}

void SpeedometerViewController::didReceive(const LocationPointObservingValue& location) {
  // Tested before locationPoint() is read; the speed on show and any held speed both stay as they
  // were.
  if (location.isDisabledLocationUpdates()) return;
  if (!isPageOnScreen(*this)) {
    // Each fix overwrites the one before: after 5, 7 and 9 metres per second off screen, the page
    // comes back showing 9. Markers and odometers need nothing held, because updateAppearance()
    // recomputes them.
    pendingSpeed_ = location.locationPoint()->speed();
    return;
  }
  auto speedometers = feed();
  speedometers.update(location.locationPoint()->speed());
  speedometers.updateMarkers();
  speedometers.updateOdometers();
}

void SpeedometerViewController::didChangeState() {
  if (isPageOnScreen(*this)) updateOdometers();  // else the next appearance recomputes them
}

void SpeedometerViewController::updateMarkers() {
  feed().updateMarkers();
}

std::optional<double> SpeedometerViewController::odometerDistance(OdometerType kind) const {
  return feed().odometerDistance(kind);
}

void SpeedometerViewController::updateOdometers() {
  feed().updateOdometers();
}

void SpeedometerViewController::hudTapped() {
  // Called without a test because make() refuses an empty hook; the same goes for the other two.
  onHUD_();
}

void SpeedometerViewController::openSpeedometerAppearanceAction() {
  onAppearance_();
}

}  // namespace korvane
