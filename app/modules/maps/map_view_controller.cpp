/*
 * Builds the live map page's views in code and turns location fixes, map types, GPS status and
 * recorder events into changes on them. make() fills in the services and hooks first, since
 * loading the view needs them; viewDidLoad() then sets the resting look and subscribes last. A fix
 * moves the marker, then the speed, then the line, while the recorder's own calls redraw or clear
 * the same line. The stored map type is the shared state behind the strip and the status bar, so
 * it is written before either is refreshed. Outlets are weak, the view tree being what keeps the
 * views alive.
 */
#include "app/modules/maps/map_view_controller.hpp"

#include <initializer_list>
#include <vector>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/maps/map_button.hpp"
#include "app/modules/maps/trip_map_style.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"

namespace korvane {

namespace {

using platform::Rect;

// Layout of the scene over the map (points); MapPageLayout places the whole of it.
constexpr double kMapPagePanelPadding = 10;
constexpr double kMapPagePanelCornerRadius = 12;
// The title and the speed stack inside the plate: 18 + 34 points of text and 10 of padding above
// and below make it 72 high.
constexpr double kMapPageTitleHeight = 18;
constexpr double kMapPageSpeedHeight = 34;
constexpr double kMapPageReadoutWidth = 140;
constexpr double kMapPageSignalHeight = 32;
constexpr double kMapPageSignalOffset = 14;  // below the readout's top

constexpr std::string_view kMapPageSettingsButton = "map.settings";
constexpr std::string_view kMapPageZoomInButton = "map.zoomIn";
constexpr std::string_view kMapPageZoomOutButton = "map.zoomOut";
constexpr std::string_view kMapPageFollowButton = "map.follow";
constexpr std::string_view kMapPageExpandButton = "map.expand";

// Slightly transparent, so a trace of the map stays visible behind the readout.
const platform::Color kMapPagePanelColor = platform::Color::rgb(28, 28, 30).withAlpha(0.85);
const platform::Color kMapPageReadoutTitleColor = platform::Color::rgb(174, 174, 178);

// Unchecked downcast: it holds because the callers here pass either the controller this scene
// created or the page's own weak reference. Passing another kind of controller would be undefined
// behaviour.
MapViewController& mapPage(platform::ViewController& controller) {
  return static_cast<MapViewController&>(controller);
}

// The scene: the map filling the page, the status-bar strip along the top, the speed readout
// top left, the signal bars top right, and a column of round buttons down the right edge (the
// expand button last, hidden until a screen gives the page its expand hook).
platform::Scene makeMapPageScene() {
  platform::Scene scene;
  scene.controller = std::make_shared<MapViewController>();
  scene.loadView = [](platform::ViewController& controller) {
    auto& screen = mapPage(controller);
    // A starting size only; viewDidLayoutSubviews() frames the map from the real bounds and gives
    // the views created without a frame theirs.
    auto root = platform::View::create(Rect::make(0, 0, 390, 844));
    auto map = trellium::RouteMapView::create(root->bounds());
    map->setAccessibilityIdentifier("map.view");
    map->setClipsToBounds(true);
    auto strip = std::make_shared<StatusBarPlaceholderView>();
    auto panel = platform::View::create();
    panel->setBackgroundColor(kMapPagePanelColor);
    panel->layer()->setCornerRadius(kMapPagePanelCornerRadius);
    auto title = std::make_shared<platform::Label>();
    title->setFont(appFont("SFProDisplay-Bold", 13));
    title->setTextColor(kMapPageReadoutTitleColor);
    auto speed = std::make_shared<platform::Label>();
    speed->setTextColor(platform::Color::white());
    // On its dark plate, as the readout beside it: the white glyph and bars of the bare capsule
    // vanish on a light map and read as no signal.
    auto signal = GPSSignalLevelView::create(
        Rect::make(0, 0, GPSSignalLevelView::kMinimumWidth, kMapPageSignalHeight),
        {.isClickable = true, .isCustom = true, .customBGImageName = "gpsSignalCustomBackground"});
    signal->setAccessibilityIdentifier("map.gps");
    // Built without a picture because its icon depends on the map's tracking mode;
    // updateFollowButton() sets it during viewDidLoad().
    auto follow = MapButton::make(kMapPageFollowButton, nullptr);
    auto zoomIn = MapButton::make(kMapPageZoomInButton, image(ImageKeys::mapPlusChartControlIcon));
    auto zoomOut =
        MapButton::make(kMapPageZoomOutButton, image(ImageKeys::mapMinusChartControlIcon));
    auto settings = MapButton::make(kMapPageSettingsButton, imageNamed("mapSettingsIcon"));
    auto expand = MapButton::make(kMapPageExpandButton, imageNamed("mapExpandIcon"));
    expand->setHidden(true);
    follow->addTarget(mapPage(controller), &MapViewController::followUserLocationButtonAction,
                      platform::ControlEvent::touchUpInside, "followUserLocationButtonAction:");
    zoomIn->addTarget(mapPage(controller), &MapViewController::zoomInButtonAction,
                      platform::ControlEvent::touchUpInside, "zoomInButtonAction:");
    zoomOut->addTarget(mapPage(controller), &MapViewController::zoomOutButtonAction,
                       platform::ControlEvent::touchUpInside, "zoomOutButtonAction:");
    settings->addTarget(mapPage(controller), &MapViewController::mapSettingsButtonAction,
                        platform::ControlEvent::touchUpInside, "mapSettingsButtonAction:");
    expand->addTarget(mapPage(controller), &MapViewController::expandButtonAction,
                      platform::ControlEvent::touchUpInside, "expandButtonAction:");
    // The order matters twice. Later views lie on top, so the map comes first and the plate before
    // its two labels; and viewDidLayoutSubviews() stacks the buttons in this same order, so moving
    // one here moves it in the column.
    root->addSubviews(
        {map, strip, panel, title, speed, signal, follow, zoomIn, zoomOut, settings, expand});
    // The outlets do not own their views. The local pointers keep them alive until the root, which
    // holds them as subviews, is handed to the controller below.
    screen.tripMapView = map;
    screen.statusBarPlaceholder = strip;
    screen.speedPanel = panel;
    screen.currentSpeedTitleLabel = title;
    screen.currentSpeedLabel = speed;
    screen.gpsSignalLevelView = signal;
    screen.followUserLocationButton = follow;
    screen.expandButton = expand;
    screen.setView(root);
  };
  return scene;
}

}  // namespace

void MapViewController::registerScene() {
  // Both storyboards get the same scene, because make() chooses between them by the device idiom
  // and the page is the same on either.
  auto& registry = platform::StoryboardRegistry::main();
  registry.add("Trip", std::string(typeName), makeMapPageScene);
  registry.add("Trip_pad", std::string(typeName), makeMapPageScene);
}

std::shared_ptr<MapViewController> MapViewController::make(
    MapServices services, std::shared_ptr<MapTypeObservable> typeObserver,
    std::function<void()> onGPSSignal, std::function<void()> onSettings) {
  // The idiom is read from the services here, before they are moved into the page two lines down;
  // after the move the argument must not be used.
  auto screen =
      instantiateByTypeName<MapViewController>(Storyboards::trip(services.environment.idiom));
  screen->services_ = std::move(services);
  screen->typeObserver = std::move(typeObserver);
  screen->onGPSSignal = std::move(onGPSSignal);
  screen->onSettings = std::move(onSettings);
  return screen;
}

void MapViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  // Checked once at load, so the later code can subscribe to the stream and call both hooks
  // without testing them. The expand hook is not among them because it is optional.
  if (!typeObserver || !onGPSSignal || !onSettings) {
    platform::fatalError("MapViewController needs its map-type stream and both hooks");
  }
  platform::requireOutlet(currentSpeedTitleLabel, "currentSpeedTitleLabel")
      ->setText(localized(LocalizationKey::dataCellCurrentSpeedTitle));
  configureMap();
  configureGPSSignal();
  updateFollowButton();
  updateExpandButton();
  // The dash has to be set before startObserving(): that subscribes with the current value, and a
  // speed already delivered would otherwise be overwritten by the dash.
  updateSpeed(std::nullopt);
  updateStatusBarPlaceholder();
  startObserving();
}

void MapViewController::setLayout(const MapPageLayout& layout) {
  layout_ = layout;
  // Before the view loads the layout is only stored and the first layout pass picks it up;
  // afterwards a new pass is requested, which runs viewDidLayoutSubviews() again.
  if (const auto loaded = viewIfLoaded()) loaded->setNeedsLayout();
}

void MapViewController::setExpandHook(std::function<void()> onExpand) {
  onExpand_ = std::move(onExpand);
  updateExpandButton();
}

void MapViewController::setExpanded(bool expanded) {
  // Changes the icon alone. Resizing the page is up to the screen that supplied the hook.
  isExpanded_ = expanded;
  updateExpandButton();
}

void MapViewController::updateExpandButton() {
  // Hook and state may be set before the view exists; they are kept in the fields, and
  // viewDidLoad() calls this again to show them.
  if (!isViewLoaded()) return;
  auto expand = platform::requireOutlet(expandButton, "expandButton");
  // An empty hook hides the button, so passing one to setExpandHook() takes the button away again.
  expand->setHidden(!onExpand_);
  expand->setImage(imageNamed(isExpanded_ ? "mapCollapseIcon" : "mapExpandIcon"),
                   platform::ControlState::normal);
}

void MapViewController::viewDidLayoutSubviews() {
  platform::ViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const double top = view()->safeAreaInsets().top;
  auto map = platform::requireOutlet(tripMapView, "tripMapView");
  map->setFrame(b);
  map->layer()->setCornerRadius(layout_.cornerRadius);
  platform::requireOutlet(statusBarPlaceholder, "statusBarPlaceholder")
      ->setFrame(Rect::make(0, 0, b.width(), top));
  // Vertical positions count from below the status-bar strip. With a top inset of 47 and the
  // default layout, the plate starts at 47 + 8 = 55, its text at 65, the speed at 83, the GPS bars
  // at 69 and the buttons at 47 + 96 = 143.
  const double readoutTop = top + layout_.readoutTop;
  auto panel = platform::requireOutlet(speedPanel, "speedPanel");
  panel->setFrame(Rect::make(layout_.margin, readoutTop,
                             kMapPageReadoutWidth + 2 * kMapPagePanelPadding,
                             kMapPageTitleHeight + kMapPageSpeedHeight + 2 * kMapPagePanelPadding));
  const double textLeft = layout_.margin + kMapPagePanelPadding;
  const double textTop = readoutTop + kMapPagePanelPadding;
  auto title = platform::requireOutlet(currentSpeedTitleLabel, "currentSpeedTitleLabel");
  title->setFrame(Rect::make(textLeft, textTop, kMapPageReadoutWidth, kMapPageTitleHeight));
  auto speed = platform::requireOutlet(currentSpeedLabel, "currentSpeedLabel");
  speed->setFrame(Rect::make(textLeft, textTop + kMapPageTitleHeight, kMapPageReadoutWidth,
                             kMapPageSpeedHeight));
  auto signal = platform::requireOutlet(gpsSignalLevelView, "gpsSignalLevelView");
  // The bars choose their own width for the fixed height, and the left edge is worked back from it
  // so that the right edge stays on the margin. At a page width of 390 that edge is at 374.
  const double signalWidth = signal->sizeThatFits({0, kMapPageSignalHeight}).width;
  signal->setFrame(Rect::make(b.width() - layout_.margin - signalWidth,
                              readoutTop + kMapPageSignalOffset, signalWidth,
                              kMapPageSignalHeight));
  for (const auto& readout :
       std::initializer_list<std::shared_ptr<platform::View>>{panel, title, speed, signal}) {
    // Hidden readouts are still framed above, and the flag is applied in both directions, so a
    // later layout can bring them back.
    readout->setHidden(!layout_.showsReadout);
  }
  // The round buttons, top to bottom in the order they were added.
  std::vector<std::shared_ptr<platform::View>> buttons;
  for (const auto& subview : view()->subviews()) {
    // Buttons are found by type, so any MapButton added directly to the root joins the column. The
    // expand button is passed on even while hidden; being last, it cannot come before another
    // button.
    if (std::dynamic_pointer_cast<MapButton>(subview)) buttons.push_back(subview);
  }
  layOutMapButtonColumn(buttons, b.width() - layout_.margin, top + layout_.buttonsTop);
}

// --- set-up

void MapViewController::configureMap() {
  auto map = platform::requireOutlet(tripMapView, "tripMapView");
  map->mapView()->setTileSource(services_.environment.tileSource);
  // The stored type gives the map its first look; the stream's current value follows in
  // startObserving(). The delegate is this same object seen through another base, passed weakly so
  // that the map does not keep its page alive. shared_from_this() requires the page to be owned by
  // a shared pointer, as make() ensures.
  setUpTripMap(*map, storedMapType(), view()->traitCollection().isDark(),
               std::dynamic_pointer_cast<trellium::RouteMapViewDelegate>(shared_from_this()),
               services_.routeRecorder->state());
}

void MapViewController::configureGPSSignal() {
  auto signal = platform::requireOutlet(gpsSignalLevelView, "gpsSignalLevelView");
  // The signal view belongs to the page's view tree, so a strong capture in its tap handler would
  // form a cycle and the page would never be released.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  signal->onTap = [weak] {
    if (auto self = weak.lock()) mapPage(*self).onGPSSignal();
  };
  signalSubscription_ = services_.locationService->signalObserver()->subscribe(
      [weak](const trellium::GPSSignalStatus& status) {
        auto self = weak.lock();
        if (!self) return;
        // Locked rather than required: a status that arrives when the bars no longer exist is
        // dropped instead of treated as an error.
        if (auto bars = mapPage(*self).gpsSignalLevelView.lock()) bars->update(status);
      },
      ObservableStart::withCurrentValue);
}

void MapViewController::startObserving() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  locationSubscription_ = services_.locationService->locationObserver()->subscribe(
      [weak](const trellium::LocationPointObservingValue& value) {
        if (auto self = weak.lock()) mapPage(*self).locationDidChange(value);
      },
      ObservableStart::withCurrentValue);
  // The first value runs through mapTypeDidChange() like any later one, so it is also written back
  // to the settings. From then on the stream, not the stored type, decides what the map shows.
  typeSubscription_ = typeObserver->subscribe(
      [weak](const platform::MapType& type) {
        if (auto self = weak.lock()) mapPage(*self).mapTypeDidChange(type);
      },
      ObservableStart::withCurrentValue);
  recorderSubscription_ = services_.routeRecorder->addObserver(
      std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
  // Called by hand so that the line does not wait for the recorder's next update. Without a trip,
  // or with one that has no points, didUpdate() returns at once.
  didUpdate(services_.routeRecorder->route());  // invariant 5: a trip recovered before the page
}

void MapViewController::stopObserving() {
  // Cancels these three only; the GPS bars go on updating.
  locationSubscription_.cancel();
  typeSubscription_.cancel();
  recorderSubscription_.cancel();
}

// --- what the page shows

void MapViewController::updateLocationImage() {
  updateTripLocationImage(*platform::requireOutlet(tripMapView, "tripMapView"),
                          services_.routeRecorder->state());
}

void MapViewController::updateFollowButton() {
  // The mode is read from the map each time and never copied into the page. That is why a drag,
  // which changes it inside the map, needs only this call to correct the icon.
  platform::requireOutlet(followUserLocationButton, "followUserLocationButton")
      ->setImage(imageNamed(followIconName(
                     platform::requireOutlet(tripMapView, "tripMapView")->trackingMode())),
                 platform::ControlState::normal);
}

void MapViewController::toggleFollowMode() {
  auto map = platform::requireOutlet(tripMapView, "tripMapView");
  // The map must take the new mode first, because updateFollowButton() reads it back from there.
  map->setTrackingMode(nextFollowMode(map->trackingMode()));
  updateFollowButton();
}

void MapViewController::updateSpeed(std::optional<double> metresPerSecond) {
  platform::requireOutlet(currentSpeedLabel, "currentSpeedLabel")
      ->setAttributedText(mapSpeedText(*services_.unitsProvider, metresPerSecond));
}

platform::MapType MapViewController::storedMapType() const {
  return platform::mapTypeFromRawValue(services_.settings->mapType());
}

void MapViewController::updateStatusBarPlaceholder() {
  // Reads the stored type, so a new type has to be saved before this is called.
  platform::requireOutlet(statusBarPlaceholder, "statusBarPlaceholder")
      ->apply(statusBarPlaceholderOption(storedMapType()));
  // On the phone the tab container answers for the status bar; on the tablet the trip screen
  // holding the page does.
  auto answering = parent();
  // The nearest tab container above the page wins. If there is none, the direct parent is asked,
  // and a page without a parent asks nobody.
  for (auto ancestor = answering; ancestor; ancestor = ancestor->parent()) {
    if (std::dynamic_pointer_cast<ITabsViewContainer>(ancestor)) {
      answering = ancestor;
      break;
    }
  }
  if (answering) answering->setNeedsStatusBarAppearanceUpdate();
}

void MapViewController::traitCollectionDidChange(const platform::TraitCollection& previous) {
  platform::ViewController::traitCollectionDidChange(previous);
  const auto loaded = viewIfLoaded();
  // Trait changes other than light or dark, such as a new size class, leave the strip and the
  // status bar as they are.
  if (!loaded || loaded->traitCollection().isDark() == previous.isDark()) return;
  updateStatusBarPlaceholder();
}

platform::StatusBarStyle MapViewController::preferredStatusBarStyle() const {
  const auto loaded = viewIfLoaded();
  // A view that has not loaded counts as light, so the muted standard type gives dark content
  // until the real appearance is known.
  return statusBarStyleOverMap(storedMapType(), loaded && loaded->traitCollection().isDark());
}

// --- streams and the recorder

void MapViewController::locationDidChange(const trellium::LocationPointObservingValue& value) {
  const auto& point = value.locationPoint();
  if (!point) {
    // Without a fix only the speed falls back to the dash; the marker and the line stay at the
    // last known place.
    updateSpeed(std::nullopt);
    return;
  }
  platform::requireOutlet(tripMapView, "tripMapView")->updateUserLocation(*point);
  updateSpeed(point->speed());
  extendRouteLine(point);
}

void MapViewController::extendRouteLine(const trellium::LocationPointPtr& point) {
  // The recorder hears the location stream before any page (it subscribes as the app starts) and
  // has appended the fix by now when it took it. The marker moves with the fix; without this the
  // line would follow only at the recorder's next once-a-second call, ending a second of travel
  // behind the marker.
  const trellium::RoutePtr& route = services_.routeRecorder->route();
  // The emptiness tests come first because back() on an empty list is undefined. The last test
  // compares pointers, not coordinates: a fix the recorder did not take is not its newest point,
  // so the marker moves and the line stays.
  if (!route || route->locationPointsArray().empty() ||
      route->locationPointsArray().back() != point) {
    return;
  }
  platform::requireOutlet(tripMapView, "tripMapView")->updateRouteLine(*route);
}

void MapViewController::mapTypeDidChange(platform::MapType type) {
  platform::requireOutlet(tripMapView, "tripMapView")->setMapType(type);
  // Saved before the strip is refreshed, since both the strip and preferredStatusBarStyle() work
  // from the stored type; in the other order they would show the previous one.
  services_.settings->setMapType(platform::rawValue(type));
  updateStatusBarPlaceholder();
}

void MapViewController::didUpdate(const trellium::RoutePtr& route) {
  // An empty route leaves the drawn line alone. Removing it is the job of didChangeState().
  if (!route || route->locationPointsArray().empty()) return;
  auto map = platform::requireOutlet(tripMapView, "tripMapView");
  map->updateRouteLine(*route);
  map->showPlaceBeforeFirstFix(route->locationPointsArray().back()->coordinate());  // invariant 5
}

void MapViewController::didChangeState() {
  // Only the return to the ready state clears the line; pausing or resuming keeps it and just
  // changes the marker's picture.
  if (services_.routeRecorder->state() == RouteManagerState::readyToRecord) {
    platform::requireOutlet(tripMapView, "tripMapView")->clearRoute();
  }
  updateLocationImage();
}

// --- actions

void MapViewController::mapSettingsButtonAction() {
  onSettings();
}

void MapViewController::expandButtonAction() {
  // Unlike the settings hook this one may be empty, and calling an empty function would throw.
  if (onExpand_) onExpand_();
}

void MapViewController::zoomInButtonAction() {
  platform::requireOutlet(tripMapView, "tripMapView")->zoomIn();
}

void MapViewController::zoomOutButtonAction() {
  platform::requireOutlet(tripMapView, "tripMapView")->zoomOut();
}

void MapViewController::followUserLocationButtonAction() {
  toggleFollowMode();
}

}  // namespace korvane
