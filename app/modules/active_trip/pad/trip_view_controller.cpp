/*
 * Builds the tablet trip screen and keeps its speedometer panel, data panel and map page in step
 * with the recorder, the location streams and the orientation. make() fills in the services,
 * configure() hands over the streams, and loading the view then embeds the map, draws the current
 * state and subscribes, in that order. Turning the device or resizing the map changes constraint
 * priorities and requests a layout pass, and viewDidLayoutSubviews turns those priorities into
 * frames. Recorder and location callbacks redraw the panels through small update methods that read
 * the recorder again.
 */
#include "app/modules/active_trip/pad/trip_view_controller.hpp"

#include <algorithm>

#include "app/kit/constraint_sets.hpp"
#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/kit/tab_bar_hiding.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::LayoutAttribute;
using platform::Rect;

constexpr double kTripScreenMargin = 20;            // points around and between the areas
constexpr double kTripScreenSpeedometerInset = 60;  // points: the width rule's inset
constexpr double kTripScreenDataWidth = 340;        // points: the data column in landscape
constexpr double kTripScreenPanelHeight = 700;  // points: the panels' height in portrait, at most
constexpr double kTripMapExpandedButtonsTop = 76;  // points: below the map page's GPS bars

// The map page as a rounded panel among the others, its buttons from the top.
MapPageLayout collapsedTripMapLayout() {
  return {.margin = TripViewController::kCollapsedButtonsInset,
          .buttonsTop = TripViewController::kCollapsedButtonsInset,
          .showsReadout = false,
          .cornerRadius = TripViewController::kMapCornerRadius};
}

// The map page over the whole screen, with its readout, the buttons below the readout.
MapPageLayout expandedTripMapLayout() {
  constexpr double inset = TripViewController::kExpandedButtonsInset;
  // The fields not named here keep the defaults of MapPageLayout. updateMapSize() switches
  // showsReadout off on a copy while the map grows, then applies this layout unchanged.
  return {.margin = inset, .readoutTop = inset, .buttonsTop = kTripMapExpandedButtonsTop};
}

TripViewController& tripScreen(platform::ViewController& controller) {
  // The cast is unchecked: the controller must be a TripViewController. The callers keep to this
  // by passing the scene's own controller or a locked weak pointer taken from the screen itself.
  return static_cast<TripViewController&>(controller);
}

// The scene: the background, the two panels and the area the map page fills once the screen has
// loaded. The root view takes the screen's size before the screen loads.
void loadTripScreenView(platform::ViewController& controller) {
  auto& screen = tripScreen(controller);
  // The environment comes from the services that make() stores after instantiating the scene, so
  // the view has to load after that point.
  auto root = platform::View::create(screen.environment().screen->bounds());
  root->setBackgroundColor(Color::black());
  auto background =
      std::make_shared<platform::ImageView>(image(ImageKeys::backgroundWithGradientP));
  background->setContentMode(platform::ContentMode::scaleAspectFill);
  background->setClipsToBounds(true);
  // These starting frames do not last: viewDidLayoutSubviews() sets the frames of both panels, the
  // map area and the background on each layout pass.
  auto speedometer = TripSpeedometerView::create(Rect::make(0, 0, 380, 700));
  auto data = TripDataView::create(Rect::make(0, 0, 380, 700));
  auto map = platform::View::create(Rect::make(0, 0, 780, 400));
  // The order is the stacking order: the background lies behind everything, and the map comes last
  // so that it covers both panels when expanded.
  root->addSubviews({background, speedometer, data, map});
  screen.backgroundImageView = background;
  screen.speedometerView = speedometer;
  // The panel holds its delegate weakly, so the screen and its own subview do not keep each other
  // alive.
  speedometer->delegate =
      std::dynamic_pointer_cast<TripSpeedometerViewDelegate>(controller.shared_from_this());
  screen.dataView = data;
  screen.mapContainerView = map;
  using TVC = TripViewController;
  // The constant serves as storage for the panel's width: setUpView() replaces 380 with a value
  // derived from the view's size, and viewDidLayoutSubviews() reads it back.
  screen.speedometerWidthConstraint =
      platform::LayoutAnchor(speedometer, LayoutAttribute::width).constraint(380.0);
  // Portrait: the map below the panels; landscape: the map right of the data panel.
  screen.portraitConstraints = {constraintRecord(map, LayoutAttribute::top, speedometer,
                                                 LayoutAttribute::bottom, TVC::kOnPriority,
                                                 kTripScreenMargin)};
  screen.landscapeConstraints = {constraintRecord(map, LayoutAttribute::leading, data,
                                                  LayoutAttribute::trailing, TVC::kOffPriority,
                                                  kTripScreenMargin)};
  screen.collapsedMapConstraints = {constraintRecord(map, LayoutAttribute::bottom, root,
                                                     LayoutAttribute::bottom, TVC::kOnPriority,
                                                     -kTripScreenMargin)};
  // Both expanded constraints start at the off priority while the collapsed one starts on, which
  // matches isMapExpanded_ being false at creation.
  screen.expandedMapConstraints = {
      constraintRecord(map, LayoutAttribute::top, root, LayoutAttribute::top, TVC::kOffPriority),
      constraintRecord(map, LayoutAttribute::leading, root, LayoutAttribute::leading,
                       TVC::kOffPriority)};
  screen.setView(root);
}

}  // namespace

// Has to run before make(), which looks the scene up by the same storyboard name and type name.
void TripViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Trip_pad", std::string(typeName), [] {
    return platform::Scene{std::make_shared<TripViewController>(), loadTripScreenView};
  });
}

std::shared_ptr<TripViewController> TripViewController::make(PadTripServices services) {
  auto screen = instantiateByTypeName<TripViewController>(platform::Storyboard("Trip_pad"));
  screen->controls_ = std::make_unique<TripControls>(TripControlsServices::of(services));
  screen->endFlow_ = EndTripFlow::create({services.routeRecorder, services.analytics}, screen);
  // The move comes last because the trip controls and the end flow are built from the same
  // services just above; moving earlier would hand them emptied pointers.
  screen->services_ = std::move(services);
  return screen;
}

// The streams are used once, while the view loads: the map page receives the map types and
// startObserving() subscribes to the appearance. Calling this again later would not reach either
// of them. viewDidLoad() checks the two streams but not the four hooks.
void TripViewController::configure(std::shared_ptr<SignalObservable> appearanceObserver,
                                   std::shared_ptr<MapTypeObservable> mapTypeObserver,
                                   std::function<void()> onAppearance,
                                   std::function<void()> onGPSSignal,
                                   std::function<void()> onMapSettings,
                                   std::function<void()> onHUD) {
  appearanceObserver_ = std::move(appearanceObserver);
  mapTypeObserver_ = std::move(mapTypeObserver);
  onAppearance_ = std::move(onAppearance);
  onGPSSignal_ = std::move(onGPSSignal);
  onMapSettings_ = std::move(onMapSettings);
  onHUD_ = std::move(onHUD);
}

std::shared_ptr<TripSpeedometerView> TripViewController::panel() const {
  return platform::requireOutlet(speedometerView, "speedometerView");
}

std::shared_ptr<TripDataView> TripViewController::data() const {
  return platform::requireOutlet(dataView, "dataView");
}

// Stops the program when the page is not there, so call it after loading. Code that may run
// earlier, such as the layout pass and the status bar style, locks mapPage_ itself and copes with
// null.
std::shared_ptr<MapViewController> TripViewController::mapPage() const {
  auto page = mapPage_.lock();
  if (!page) platform::fatalError("The trip screen's map page is not embedded yet");
  return page;
}

// --- loading

void TripViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  if (!appearanceObserver_ || !mapTypeObserver_) {
    platform::fatalError("The trip screen needs its appearance and map-type streams");
  }
  setUpView();
  // The panels need their services before the calls below make them show odometers, values or the
  // trip's state.
  panel()->setServices({services_.settings, services_.routeRecorder, services_.routesService,
                        services_.unitsProvider});
  panel()->followKeyboard(*services_.environment.notificationCenter);
  data()->setServices({services_.unitsProvider, services_.settings, services_.log,
                       makeReverseGeocode(services_.geocoder)});
  data()->resetLocationValues();
  data()->resetRouteValues();
  panel()->updateOdometers();
  // The recorder may already hold a paused trip when this screen loads, and no state change would
  // then arrive to disable the data panel.
  data()->setDisabled(services_.routeRecorder->state() == RouteManagerState::suspended);
  updateTripState(Animated::no);
  // Subscribing comes last: the location and signal streams are asked for their current value, so
  // their handlers may run at once and need panels that are ready.
  startObserving();
}

void TripViewController::setUpView() {
  const Rect b = view()->bounds();
  // Taking the shorter side gives the same width in both orientations, so it is computed once. On
  // a 768 by 1024 view it is (768 - 60) * 0.5 = 354 points, where 60 is three margins of 20: left,
  // middle and right.
  speedometerWidthConstraint->setConstant(
      (std::min(b.width(), b.height()) - kTripScreenSpeedometerInset) * 0.5);
  // The page is embedded before the layout pass below so that this pass already gives it the
  // container's size.
  embedMapPage();
  updateLayout(Animated::no);
}

void TripViewController::embedMapPage() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // Wraps a member function in a callback that holds the screen weakly. The map page is a child of
  // the screen, so a strong pointer in its callbacks would form a cycle and keep both alive.
  auto onScreen = [weak](void (TripViewController::*member)()) {
    return [weak, member] {
      if (auto self = weak.lock()) (tripScreen(*self).*member)();
    };
  };
  auto page =
      MapViewController::make({services_.settings, services_.unitsProvider, services_.routeRecorder,
                               services_.locationService, services_.environment},
                              mapTypeObserver_, onScreen(&TripViewController::showGPSSignal),
                              onScreen(&TripViewController::showMapSettings));
  page->setExpandHook(onScreen(&TripViewController::mapExpandCollapseButtonAction));
  page->setLayout(collapsedTripMapLayout());
  embedChild(page, *platform::requireOutlet(mapContainerView, "mapContainerView"));
  mapPage_ = page;
}

void TripViewController::startObserving() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  orientationObserver_ = services_.environment.notificationCenter->addObserver(
      platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) tripScreen(*self).orientationDidChangeHandler();
      });
  auto location = services_.locationService;
  locationSubscription_ = location->locationObserver()->subscribe(
      [weak](const trellium::LocationPointObservingValue& value) {
        if (auto self = weak.lock()) tripScreen(*self).locationDidChange(value);
      },
      ObservableStart::withCurrentValue);
  signalSubscription_ = location->signalObserver()->subscribe(
      [weak](const trellium::GPSSignalStatus& status) {
        if (auto self = weak.lock()) tripScreen(*self).signalDidChange(status);
      },
      ObservableStart::withCurrentValue);
  // The stream carries no value, so updateAppearance() reads the settings afresh. The first
  // drawing does not depend on this subscription, because viewWillAppear() applies the appearance
  // too.
  appearanceSubscription_ = appearanceObserver_->subscribe([weak](const std::monostate&) {
    if (auto self = weak.lock()) tripScreen(*self).updateAppearance();
  });
  recorderSubscription_ = services_.routeRecorder->addObserver(
      std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
}

void TripViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  updateAppearance();
}

void TripViewController::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  // updateTabBar() does nothing while there is no tab bar controller, so the call made during
  // loading may have had no effect; it is repeated once the screen is on display.
  updateTabBar(Animated::no);
}

void TripViewController::reset() {
  if (!isMapExpanded_) return;
  isMapExpanded_ = false;
  updateMapSize();
}

// --- appearance and values

void TripViewController::updateAppearance() {
  panel()->configure(TripSpeedometerAppearance::fromSettings(*services_.settings));
  updateMarkers();
  panel()->updateOdometers();
}

void TripViewController::updateMarkers() {
  panel()->updateMarkers();
}

void TripViewController::locationDidChange(const trellium::LocationPointObservingValue& value) {
  if (value.isDisabledLocationUpdates()) {
    // Clears the location values alone; the route values still describe the trip and stay.
    data()->resetLocationValues();
    return;
  }
  const auto& point = value.locationPoint();
  // A value without a point leaves the last shown figures in place.
  if (!point) return;
  panel()->update(point->speed());
  updateMarkers();
  showTripDistance();
  data()->update(*point);
}

void TripViewController::showTripDistance() {
  panel()->updateOdometers();
  const auto& recorder = *services_.routeRecorder;
  // In readyToRecord the data panel keeps the values didChangeState() reset, even if the recorder
  // still has a route; otherwise the next fix would bring the ended trip's figures back.
  if (recorder.state() != RouteManagerState::readyToRecord && recorder.route()) {
    data()->update(*recorder.route());
  }
}

void TripViewController::signalDidChange(const trellium::GPSSignalStatus& status) {
  platform::requireOutlet(panel()->gpsSignalLevelView, "gpsSignalLevelView")->update(status);
}

void TripViewController::didUpdate(const trellium::RoutePtr& route) {
  if (route) data()->update(*route);
}

void TripViewController::didChangeState() {
  updateTripState(Animated::yes);
  switch (services_.routeRecorder->state()) {
    case RouteManagerState::readyToRecord:
      data()->setDisabled(false);
      data()->resetRouteValues();
      panel()->updateOdometers();
      break;
    case RouteManagerState::recording:
      data()->setDisabled(false);
      showTripDistance();
      break;
    case RouteManagerState::suspended:
      data()->setDisabled(true);
      showTripDistance();
      break;
  }
}

void TripViewController::updateTripState(Animated animated) {
  auto speedometer = panel();
  auto redraw = [speedometer] {
    speedometer->updateRouteName();
    speedometer->updateInfoText();
    speedometer->updateButtons();
  };
  // The panel's redraw is animated when the trip ends; starting, pausing and resuming redraw it at
  // once. The tab bar below follows the animated argument in each of these cases.
  if (animated == Animated::yes &&
      services_.routeRecorder->state() == RouteManagerState::readyToRecord) {
    platform::View::animate(kAnimationDuration, redraw);
  } else {
    redraw();
  }
  updateTabBar(animated);
}

void TripViewController::updateTabBar(Animated animated) {
  if (auto tabBar = tabBarController()) {
    setTabBarHidden(*tabBar, services_.routeRecorder->state() == RouteManagerState::recording,
                    animated);
  }
}

// --- orientation and layout

void TripViewController::orientationDidChangeHandler() {
  // A turn the user's orientation lock rules out is dropped before anything changes, so the
  // picture and the arrangement stay matched.
  if (!orientationLockAllows(services_.settings->orientationLockType(),
                             services_.environment.deviceOrientation())) {
    return;
  }
  applyOrientation();
}

void TripViewController::applyOrientation() {
  const bool landscape = services_.environment.isLandscape();
  platform::requireOutlet(backgroundImageView, "backgroundImageView")
      ->setImage(image(landscape ? ImageKeys::backgroundWithGradientL
                                 : ImageKeys::backgroundWithGradientP));
  updateLayout(Animated::yes);
}

void TripViewController::updateLayout(Animated animated) {
  const bool landscape = services_.environment.isLandscape();
  // The two collections get opposite priorities in one go, because viewDidLayoutSubviews() looks
  // at the landscape one alone and takes anything else as portrait.
  setPriorities(portraitConstraints, landscape ? kOffPriority : kOnPriority);
  setPriorities(landscapeConstraints, landscape ? kOnPriority : kOffPriority);
  auto root = view();
  if (animated == Animated::no) {
    root->setNeedsLayout();
    root->layoutIfNeeded();
    return;
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::View::animate(
      kAnimationDuration,
      [root] {
        // Marking and forcing the layout inside the animation block makes the new frames part of
        // the animation; a pass left for later would fall outside it.
        root->setNeedsLayout();
        root->layoutIfNeeded();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto& screen = tripScreen(*self);
        auto tabBar = screen.tabBarController();
        if (!tabBar) return;
        // The turn placed the tab bar at the new bottom again: hidden once more while recording,
        // the panels and the map take the room it leaves.
        setTabBarHidden(*tabBar,
                        screen.services_.routeRecorder->state() == RouteManagerState::recording);
        auto root = screen.view();
        root->setNeedsLayout();
        root->layoutIfNeeded();
      });
}

double TripViewController::visibleBottom() {
  // The tab's view runs under the tab bar and past the window's edge while the bar is moved
  // away; the areas end where the user still sees them.
  const auto root = view();
  // Takes the smallest of up to three edges, in the root view's coordinates. With a height of
  // 1024, a bottom inset of 20 and a tab bar starting at 974, the candidates are 1004, 1024 and
  // 974, and the result is 974. A negative inset counts as zero so that it cannot push the edge
  // below the view.
  double bottom = root->bounds().height() - std::max(0.0, root->safeAreaInsets().bottom);
  if (const auto* window = root->window()) {
    bottom = std::min(bottom,
                      window->convert(platform::Point{0, window->bounds().height()}, root.get()).y);
  }
  if (const auto tabs = tabBarController()) {
    const auto& bar = tabs->tabBar();
    bottom = std::min(bottom, bar->convert(platform::Point{0, 0}, root.get()).y);
  }
  return bottom;
}

void TripViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const auto safe = view()->safeAreaInsets();
  const double left = safe.left + kTripScreenMargin;
  const double top = safe.top + kTripScreenMargin;
  const double right = b.width() - safe.right - kTripScreenMargin;
  const double bottom = visibleBottom() - kTripScreenMargin;
  const double speedometerWidth = speedometerWidthConstraint->constant();
  platform::requireOutlet(backgroundImageView, "backgroundImageView")->setFrame(b);
  Rect speedometer;
  Rect dataArea;
  Rect mapArea;
  if (isOn(landscapeConstraints, kOnPriority)) {
    speedometer = Rect::make(left, top, speedometerWidth, bottom - top);
    // Halving what the speedometer leaves gives data and map equal columns until the data column
    // reaches 340. At 1024 by 768 without side insets: (1004 - 20 - 354) / 2 - 20 = 295 for each.
    // At 1366 by 1024 the formula gives 402, so data stops at 340 and the map gets the other 464.
    const double dataWidth =
        std::min(kTripScreenDataWidth, (right - left - speedometerWidth) / 2 - kTripScreenMargin);
    dataArea = Rect::make(speedometer.maxX() + kTripScreenMargin, top, dataWidth, bottom - top);
    const double mapLeft = dataArea.maxX() + kTripScreenMargin;
    mapArea = Rect::make(mapLeft, top, right - mapLeft, bottom - top);
  } else {
    // The panels take 62 percent of the usable height, up to 700 points, a limit reached at about
    // 1129 points. With top 20 and bottom 954 they are 934 * 0.62 = 579 points high, and the map
    // gets the 335 left after the gap.
    const double height = std::min(kTripScreenPanelHeight, (bottom - top) * 0.62);
    speedometer = Rect::make(left, top, speedometerWidth, height);
    const double dataLeft = speedometer.maxX() + kTripScreenMargin;
    dataArea = Rect::make(dataLeft, top, right - dataLeft, height);
    const double mapTop = speedometer.maxY() + kTripScreenMargin;
    mapArea = Rect::make(left, mapTop, right - left, bottom - mapTop);
  }
  const bool expanded = isOn(expandedMapConstraints, kOnPriority);
  // Expanded, the map ignores margins and insets. The panels still get their usual frames
  // underneath, so collapsing has them in place already.
  if (expanded) mapArea = b;
  panel()->setFrame(speedometer);
  data()->setFrame(dataArea);
  auto container = platform::requireOutlet(mapContainerView, "mapContainerView");
  container->setFrame(mapArea);
  // A layout pass may come before the page is embedded, hence the lock instead of mapPage().
  if (const auto page = mapPage_.lock()) page->view()->setFrame(container->bounds());
}

// --- the map

void TripViewController::updateMapSize() {
  auto page = mapPage();
  page->setExpanded(isMapExpanded_);
  if (isMapExpanded_) {
    // The set being left is switched off before the other is switched on, so the two never hold
    // the on priority together.
    setPriorities(collapsedMapConstraints, kOffPriority);
    setPriorities(expandedMapConstraints, kOnPriority);
  } else {
    setPriorities(expandedMapConstraints, kOffPriority);
    setPriorities(collapsedMapConstraints, kOnPriority);
  }
  // The readout hides at once and shows once the map has grown.
  MapPageLayout layout = isMapExpanded_ ? expandedTripMapLayout() : collapsedTripMapLayout();
  layout.showsReadout = false;
  page->setLayout(layout);
  auto root = view();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::View::animate(
      kAnimationDuration,
      [root, weak] {
        root->setNeedsLayout();
        root->layoutIfNeeded();
        // Asks for the status bar style again, since preferredStatusBarStyle() depends on
        // isMapExpanded_, which has just changed.
        if (auto self = weak.lock()) self->setNeedsStatusBarAppearanceUpdate();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto& screen = tripScreen(*self);
        // The user may collapse the map before the expansion ends. If the second tap comes 0.1 s
        // into the 0.3 s animation, this completion finds the flag false and leaves the collapsed
        // layout alone.
        if (!screen.isMapExpanded_) return;
        auto expandedPage = screen.mapPage();
        expandedPage->setLayout(expandedTripMapLayout());
        expandedPage->view()->layoutIfNeeded();
      });
}

platform::StatusBarStyle TripViewController::preferredStatusBarStyle() const {
  const auto page = mapPage_.lock();
  if (!isMapExpanded_ || !page) return platform::StatusBarStyle::lightContent;
  return page->preferredStatusBarStyle();
}

void TripViewController::mapExpandCollapseButtonAction() {
  // The flag flips first because updateMapSize() takes its direction from it.
  isMapExpanded_ = !isMapExpanded_;
  updateMapSize();
}

}  // namespace korvane
