#include "app/modules/active_trip/pad/trip_view_controller.hpp"

#include <algorithm>

#include "app/kit/constraint_sets.hpp"
#include "app/kit/device_family.hpp"
#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/kit/tab_bar_hiding.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/maps/trip_map_style.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/application.hpp"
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
constexpr double kTripMapButtonSize = 40;       // points
constexpr double kTripMapButtonGap = 10;        // points
constexpr double kTripMapBoxWidth = 150;        // points: the current-speed box
constexpr double kTripMapBoxHeight = 70;        // points
constexpr double kTripMapSignalHeight = 32;     // points
const Color kTripMapBoxColor = Color::rgb(28, 28, 30).withAlpha(0.85);

TripViewController& tripScreen(platform::ViewController& controller) {
  return static_cast<TripViewController&>(controller);
}

std::shared_ptr<platform::Button> tripMapButton(std::string_view identifier,
                                                std::shared_ptr<const platform::Image> icon) {
  auto button = std::make_shared<platform::Button>();
  button->setImage(std::move(icon));
  button->setAccessibilityIdentifier(std::string(identifier));
  return button;
}

// The scene: the background, the two panels, the map with its box, bars and buttons, and the
// status-bar strip. The root view takes the screen's size before the screen loads.
void loadTripScreenView(platform::ViewController& controller) {
  auto& screen = tripScreen(controller);
  auto root = platform::View::create(mainScreen().bounds());
  root->setBackgroundColor(Color::black());
  auto background =
      std::make_shared<platform::ImageView>(image(ImageKeys::backgroundWithGradientP));
  background->setContentMode(platform::ContentMode::scaleAspectFill);
  background->setClipsToBounds(true);
  auto speedometer = TripSpeedometerView::create(Rect::make(0, 0, 380, 700));
  auto data = TripDataView::create(Rect::make(0, 0, 380, 700));
  auto map = trellium::RouteMapView::create(Rect::make(0, 0, 780, 400));
  map->setAccessibilityIdentifier("padTrip.map");
  auto strip = std::make_shared<StatusBarPlaceholderView>();
  auto box = platform::View::create();
  box->setBackgroundColor(kTripMapBoxColor);
  box->layer()->setCornerRadius(12);
  box->setHidden(true);
  auto title = std::make_shared<platform::Label>();
  title->setFont(appFont("SFProDisplay-Bold", 13));
  title->setTextColor(Color::rgb(174, 174, 178));
  auto speed = std::make_shared<platform::Label>();
  speed->setTextColor(Color::white());
  box->addSubviews({title, speed});
  auto signal = GPSSignalLevelView::create(
      Rect::make(0, 0, GPSSignalLevelView::kMinimumWidth, kTripMapSignalHeight),
      {.isClickable = true});
  signal->setAccessibilityIdentifier("padTrip.mapGPS");
  signal->setHidden(true);
  auto follow = tripMapButton("padTrip.follow", imageNamed("mapFollowUserOnIcon"));
  auto zoomIn = tripMapButton("padTrip.zoomIn", image(ImageKeys::mapPlusChartControlIcon));
  auto zoomOut = tripMapButton("padTrip.zoomOut", image(ImageKeys::mapMinusChartControlIcon));
  auto settings = tripMapButton("padTrip.mapSettings", imageNamed("mapSettingsIcon"));
  auto size = tripMapButton("padTrip.mapSize", imageNamed("mapExpandIcon"));
  follow->addTarget(screen, &TripViewController::followUserLocationButtonAction,
                    platform::ControlEvent::touchUpInside, "followUserLocationButtonAction:");
  zoomIn->addTarget(screen, &TripViewController::zoomInButtonAction,
                    platform::ControlEvent::touchUpInside, "zoomInButtonAction:");
  zoomOut->addTarget(screen, &TripViewController::zoomOutButtonAction,
                     platform::ControlEvent::touchUpInside, "zoomOutButtonAction:");
  settings->addTarget(screen, &TripViewController::mapSettingsButtonAction,
                      platform::ControlEvent::touchUpInside, "mapSettingsButtonAction:");
  size->addTarget(screen, &TripViewController::mapExpandCollapseButtonAction,
                  platform::ControlEvent::touchUpInside, "mapExpandCollapseButtonAction:");
  root->addSubviews({background, speedometer, data, map, strip, box, signal, follow, zoomIn,
                     zoomOut, settings, size});
  screen.backgroundImageView = background;
  screen.speedometerView = speedometer;
  speedometer->delegate =
      std::dynamic_pointer_cast<TripSpeedometerViewDelegate>(controller.shared_from_this());
  screen.dataView = data;
  screen.tripMapView = map;
  screen.mapStatusBarPlaceholder = strip;
  screen.mapCurrentSpeedView = box;
  screen.mapCurrentSpeedTitleLabel = title;
  screen.mapCurrentSpeedLabel = speed;
  screen.mapGPSSignalLevelView = signal;
  screen.followUserLocationButton = follow;
  screen.changeMapSizeButton = size;
  screen.mapButtons = {follow, zoomIn, zoomOut, settings, size};
  using TVC = TripViewController;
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
  screen.expandedMapConstraints = {
      constraintRecord(map, LayoutAttribute::top, root, LayoutAttribute::top, TVC::kOffPriority),
      constraintRecord(map, LayoutAttribute::leading, root, LayoutAttribute::leading,
                       TVC::kOffPriority)};
  screen.mapButtonsSideConstraint = {constraintRecord(map, LayoutAttribute::trailing, follow,
                                                      LayoutAttribute::trailing, 1000,
                                                      TVC::kCollapsedButtonsInset)};
  screen.setView(root);
}

}  // namespace

void TripViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Trip_pad", std::string(typeName), [] {
    return platform::Scene{std::make_shared<TripViewController>(), loadTripScreenView};
  });
}

std::shared_ptr<TripViewController> TripViewController::make() {
  return instantiateByTypeName<TripViewController>(platform::Storyboard("Trip_pad"));
}

TripViewController::~TripViewController() {
  stopObserving();
}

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

std::shared_ptr<trellium::RouteMapView> TripViewController::map() const {
  return platform::requireOutlet(tripMapView, "tripMapView");
}

// --- loading

void TripViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  if (!appearanceObserver_ || !mapTypeObserver_) {
    platform::fatalError("The trip screen needs its appearance and map-type streams");
  }
  setUpView();
  data()->resetLocationValues();
  platform::requireOutlet(mapCurrentSpeedLabel, "mapCurrentSpeedLabel")
      ->setAttributedText(mapSpeedText(*_unitsProvider.get(), std::nullopt));
  map()->clearRoute();
  data()->resetRouteValues();
  panel()->updateOdometers();
  data()->setDisabled(_routeRecorder->state() == RouteManagerState::suspended);
  updateTripState(false);
  startObserving();
}

void TripViewController::setUpView() {
  const Rect b = view()->bounds();
  speedometerWidthConstraint->setConstant(
      (std::min(b.width(), b.height()) - kTripScreenSpeedometerInset) * 0.5);
  updateLayout(false);
  setUpMap();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::requireOutlet(mapGPSSignalLevelView, "mapGPSSignalLevelView")->onTap = [weak] {
    if (auto self = weak.lock()) tripScreen(*self).showGPSSignal();
  };
  platform::requireOutlet(mapCurrentSpeedTitleLabel, "mapCurrentSpeedTitleLabel")
      ->setText(localized(LocalizationKey::dataCellCurrentSpeedTitle));
}

void TripViewController::setUpMap() {
  auto tripMap = map();
  tripMap->layer()->setCornerRadius(kMapCornerRadius);
  tripMap->setClipsToBounds(true);
  setUpTripMap(*tripMap, platform::mapTypeFromRawValue(_settings->mapType()),
               view()->traitCollection().isDark(),
               std::dynamic_pointer_cast<trellium::RouteMapViewDelegate>(shared_from_this()),
               _routeRecorder->state());
}

void TripViewController::startObserving() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  if (platform::Application::isInstalled()) {
    orientationObserver_ = platform::Application::shared().notificationCenter().addObserver(
        platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
          if (auto self = weak.lock()) tripScreen(*self).orientationDidChangeHandler();
        });
  }
  auto location = _locationService.get();
  location->locationObserver()->subscribe(
      shared_from_this(), ObservableSubscriptionType::default_, true,
      [weak](const trellium::LocationPointObservingValue& value) {
        if (auto self = weak.lock()) tripScreen(*self).locationDidChange(value);
      });
  location->signalObserver()->subscribe(shared_from_this(), ObservableSubscriptionType::default_,
                                        true, [weak](const trellium::GPSSignalStatus& status) {
                                          if (auto self = weak.lock()) {
                                            tripScreen(*self).signalDidChange(status);
                                          }
                                        });
  observedLocation_ = location;
  appearanceObserver_->subscribe(shared_from_this(), ObservableSubscriptionType::default_, false,
                                 [weak](const std::monostate&) {
                                   if (auto self = weak.lock())
                                     tripScreen(*self).updateAppearance();
                                 });
  mapTypeObserver_->subscribe(shared_from_this(), ObservableSubscriptionType::default_, true,
                              [weak](const platform::MapType& type) {
                                if (auto self = weak.lock())
                                  tripScreen(*self).mapTypeDidChange(type);
                              });
  auto recorder = _routeRecorder.get();
  recorder->addObserver(std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
  observedRecorder_ = recorder;
}

void TripViewController::stopObserving() {
  // The streams hold the screen weakly and drop it at their next publication.
  if (orientationObserver_ && platform::Application::isInstalled()) {
    platform::Application::shared().notificationCenter().removeObserver(orientationObserver_);
  }
  if (auto recorder = observedRecorder_.lock()) recorder->removeObserver(this);
}

void TripViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  updateAppearance();
}

void TripViewController::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  updateTabBar(false);
}

void TripViewController::reset() {
  if (!isMapExpanded_) return;
  isMapExpanded_ = false;
  updateMapSize();
}

// --- appearance and values

void TripViewController::updateAppearance() {
  panel()->configure(TripSpeedometerAppearance::fromSettings(*_settings.get()));
  updateMarkers();
  panel()->updateOdometers();
}

void TripViewController::updateMarkers() {
  panel()->updateMarkers();
}

void TripViewController::locationDidChange(const trellium::LocationPointObservingValue& value) {
  if (value.isDisabledLocationUpdates()) {
    data()->resetLocationValues();
    platform::requireOutlet(mapCurrentSpeedLabel, "mapCurrentSpeedLabel")
        ->setAttributedText(mapSpeedText(*_unitsProvider.get(), std::nullopt));
    return;
  }
  const auto& point = value.locationPoint();
  if (!point) return;
  panel()->update(point->speed());
  platform::requireOutlet(mapCurrentSpeedLabel, "mapCurrentSpeedLabel")
      ->setAttributedText(mapSpeedText(*_unitsProvider.get(), point->speed()));
  updateMarkers();
  panel()->updateOdometers();
  map()->updateUserLocation(*point);
  data()->update(*point);
}

void TripViewController::signalDidChange(const trellium::GPSSignalStatus& status) {
  platform::requireOutlet(mapGPSSignalLevelView, "mapGPSSignalLevelView")->update(status);
  platform::requireOutlet(panel()->gpsSignalLevelView, "gpsSignalLevelView")->update(status);
}

void TripViewController::didUpdate(const trellium::RoutePtr& route) {
  if (!route) return;
  map()->updateRouteLine(*route);
  data()->update(*route);
}

void TripViewController::didChangeState() {
  updateTripState(true);
  updateLocationImage();
  switch (_routeRecorder->state()) {
    case RouteManagerState::readyToRecord:
      data()->setDisabled(false);
      map()->clearRoute();
      data()->resetRouteValues();
      panel()->updateOdometers();
      break;
    case RouteManagerState::recording:
      data()->setDisabled(false);
      break;
    case RouteManagerState::suspended:
      data()->setDisabled(true);
      break;
  }
}

void TripViewController::updateTripState(bool animated) {
  auto speedometer = panel();
  auto redraw = [speedometer] {
    speedometer->updateRouteName();
    speedometer->updateInfoText();
    speedometer->updateButtons();
  };
  if (animated && _routeRecorder->state() == RouteManagerState::readyToRecord) {
    platform::View::animate(kAnimationDuration, redraw);
  } else {
    redraw();
  }
  updateTabBar(animated);
}

void TripViewController::updateTabBar(bool animated) {
  if (auto tabBar = tabBarController()) {
    setTabBarHidden(*tabBar, _routeRecorder->state() == RouteManagerState::recording, animated);
  }
}

void TripViewController::updateLocationImage() {
  updateTripLocationImage(*map(), _routeRecorder->state());
}

// --- orientation and layout

void TripViewController::orientationDidChangeHandler() {
  if (!platform::Application::isInstalled()) return;
  if (!orientationLockAllows(_settings->orientationLockType(),
                             platform::Application::shared().device().orientation())) {
    return;
  }
  applyOrientation();
}

void TripViewController::applyOrientation() {
  const auto* control = orientationControl();
  const bool landscape = control && control->isLandscape();
  platform::requireOutlet(backgroundImageView, "backgroundImageView")
      ->setImage(image(landscape ? ImageKeys::backgroundWithGradientL
                                 : ImageKeys::backgroundWithGradientP));
  updateLayout(true);
}

void TripViewController::updateLayout(bool animated) {
  const auto* control = orientationControl();
  const bool landscape = control && control->isLandscape();
  setPriorities(portraitConstraints, landscape ? kOffPriority : kOnPriority);
  setPriorities(landscapeConstraints, landscape ? kOnPriority : kOffPriority);
  auto root = view();
  if (!animated) {
    root->setNeedsLayout();
    root->layoutIfNeeded();
    return;
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::View::animate(
      kAnimationDuration,
      [root] {
        root->setNeedsLayout();
        root->layoutIfNeeded();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto& screen = tripScreen(*self);
        if (auto tabBar = screen.tabBarController()) {
          setTabBarHidden(*tabBar, screen._routeRecorder->state() == RouteManagerState::recording);
        }
      });
}

double TripViewController::visibleBottom() {
  // The tab's view runs under the tab bar and past the window's edge while the bar is moved
  // away; the areas end where the user still sees them.
  const auto root = view();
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
    const double dataWidth =
        std::min(kTripScreenDataWidth, (right - left - speedometerWidth) / 2 - kTripScreenMargin);
    dataArea = Rect::make(speedometer.maxX() + kTripScreenMargin, top, dataWidth, bottom - top);
    const double mapLeft = dataArea.maxX() + kTripScreenMargin;
    mapArea = Rect::make(mapLeft, top, right - mapLeft, bottom - top);
  } else {
    const double height = std::min(kTripScreenPanelHeight, (bottom - top) * 0.62);
    speedometer = Rect::make(left, top, speedometerWidth, height);
    const double dataLeft = speedometer.maxX() + kTripScreenMargin;
    dataArea = Rect::make(dataLeft, top, right - dataLeft, height);
    const double mapTop = speedometer.maxY() + kTripScreenMargin;
    mapArea = Rect::make(left, mapTop, right - left, bottom - mapTop);
  }
  const bool expanded = isOn(expandedMapConstraints, kOnPriority);
  if (expanded) mapArea = b;
  panel()->setFrame(speedometer);
  data()->setFrame(dataArea);
  map()->setFrame(mapArea);
  platform::requireOutlet(mapStatusBarPlaceholder, "mapStatusBarPlaceholder")
      ->setFrame(Rect::make(0, 0, b.width(), expanded ? safe.top : 0));
  const double inset = mapButtonsSideConstraint.front()->constant();
  const double mapTop = expanded ? safe.top : mapArea.minY();
  platform::requireOutlet(mapCurrentSpeedView, "mapCurrentSpeedView")
      ->setFrame(
          Rect::make(mapArea.minX() + inset, mapTop + inset, kTripMapBoxWidth, kTripMapBoxHeight));
  platform::requireOutlet(mapCurrentSpeedTitleLabel, "mapCurrentSpeedTitleLabel")
      ->setFrame(Rect::make(10, 8, kTripMapBoxWidth - 20, 18));
  platform::requireOutlet(mapCurrentSpeedLabel, "mapCurrentSpeedLabel")
      ->setFrame(Rect::make(10, 26, kTripMapBoxWidth - 20, 36));
  const double buttonsRight = mapArea.maxX() - inset;
  auto signal = platform::requireOutlet(mapGPSSignalLevelView, "mapGPSSignalLevelView");
  const double signalWidth = signal->sizeThatFits({0, kTripMapSignalHeight}).width;
  signal->setFrame(
      Rect::make(buttonsRight - signalWidth, mapTop + inset, signalWidth, kTripMapSignalHeight));
  double y = mapTop + inset + (expanded ? kTripMapSignalHeight + kTripMapButtonGap : 0);
  for (const auto& weak : mapButtons) {
    platform::requireOutlet(weak, "mapButton")
        ->setFrame(Rect::make(buttonsRight - kTripMapButtonSize, y, kTripMapButtonSize,
                              kTripMapButtonSize));
    y += kTripMapButtonSize + kTripMapButtonGap;
  }
}

// --- the map

void TripViewController::updateMapSize() {
  platform::requireOutlet(changeMapSizeButton, "changeMapSizeButton")
      ->setImage(imageNamed(isMapExpanded_ ? "mapCollapseIcon" : "mapExpandIcon"),
                 platform::ControlState::normal);
  map()->layer()->setCornerRadius(isMapExpanded_ ? 0 : kMapCornerRadius);
  auto box = platform::requireOutlet(mapCurrentSpeedView, "mapCurrentSpeedView");
  auto bars = platform::requireOutlet(mapGPSSignalLevelView, "mapGPSSignalLevelView");
  if (isMapExpanded_) {
    setPriorities(collapsedMapConstraints, kOffPriority);
    setPriorities(expandedMapConstraints, kOnPriority);
    for (const auto& side : mapButtonsSideConstraint) side->setConstant(kExpandedButtonsInset);
  } else {
    box->setHidden(true);
    bars->setHidden(true);
    setPriorities(expandedMapConstraints, kOffPriority);
    setPriorities(collapsedMapConstraints, kOnPriority);
    for (const auto& side : mapButtonsSideConstraint) side->setConstant(kCollapsedButtonsInset);
  }
  auto root = view();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::View::animate(
      kAnimationDuration,
      [root, weak] {
        root->setNeedsLayout();
        root->layoutIfNeeded();
        if (auto self = weak.lock()) self->setNeedsStatusBarAppearanceUpdate();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto& screen = tripScreen(*self);
        screen.updateStatusBarPlaceholder();
        if (!screen.isMapExpanded_) return;
        screen.mapCurrentSpeedView.lock()->setHidden(false);
        screen.mapGPSSignalLevelView.lock()->setHidden(false);
      });
}

platform::StatusBarStyle TripViewController::preferredStatusBarStyle() const {
  if (!isMapExpanded_) return platform::StatusBarStyle::lightContent;
  const auto loaded = viewIfLoaded();
  const auto tripMap = tripMapView.lock();
  if (!loaded || !tripMap) return platform::StatusBarStyle::lightContent;
  return statusBarStyleOverMap(tripMap->mapType(), loaded->traitCollection().isDark());
}

void TripViewController::updateStatusBarPlaceholder() {
  platform::requireOutlet(mapStatusBarPlaceholder, "mapStatusBarPlaceholder")
      ->apply(statusBarPlaceholderOption(map()->mapType()));
}

void TripViewController::traitCollectionDidChange(const platform::TraitCollection& previous) {
  BaseController::traitCollectionDidChange(previous);
  const auto loaded = viewIfLoaded();
  if (!loaded || loaded->traitCollection().isDark() == previous.isDark()) return;
  setNeedsStatusBarAppearanceUpdate();
  updateStatusBarPlaceholder();
}

void TripViewController::mapTypeDidChange(platform::MapType type) {
  map()->setMapType(type);
  _settings->setMapType(platform::rawValue(type));
  updateStatusBarPlaceholder();
  setNeedsStatusBarAppearanceUpdate();
}

void TripViewController::updateFollowButton() {
  platform::requireOutlet(followUserLocationButton, "followUserLocationButton")
      ->setImage(imageNamed(followIconName(map()->trackingMode())), platform::ControlState::normal);
}

void TripViewController::toggleFollowMode() {
  auto tripMap = map();
  tripMap->setTrackingMode(nextFollowMode(tripMap->trackingMode()));
  updateFollowButton();
}

void TripViewController::mapExpandCollapseButtonAction() {
  isMapExpanded_ = !isMapExpanded_;
  updateMapSize();
}

void TripViewController::mapSettingsButtonAction() {
  if (!onMapSettings_) platform::fatalError("The trip screen's map-settings hook is missing");
  onMapSettings_();
}

void TripViewController::zoomInButtonAction() {
  map()->zoomIn();
}

void TripViewController::zoomOutButtonAction() {
  map()->zoomOut();
}

void TripViewController::followUserLocationButtonAction() {
  toggleFollowMode();
}

}  // namespace korvane
