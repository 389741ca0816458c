/*
 * Builds the tablet screen of a saved trip in code and connects its map, graph, value tiles and
 * buttons. Once a route is loaded, the view model is configured from it and feeds the graph; the
 * graph's picks come back through didSelectEntry() and end as a description in the panel and on
 * the map. Orientation and map expansion are recorded as constraint priorities, which
 * viewDidLayoutSubviews() reads before it computes the frames by hand. So a layout change first
 * sets priorities, then asks for a layout through layoutAnimated(). The map type travels through
 * one observable shared with the settings sheet.
 */
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"

#include <algorithm>
#include <vector>

#include "app/kit/constraint_sets.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/kit/rounded_segmented_control.hpp"
#include "app/modules/maps/map_button.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"
#include "app/modules/maps/trip_map_style.hpp"
#include "app/modules/saved_trip/map_control_view.hpp"
#include "app/modules/saved_trip/saved_trip_map_updates.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/tab_bar.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

using platform::LayoutAttribute;
using platform::Rect;

namespace {

using Pad = SavedTripInfoPadViewController;

constexpr double kPadMargin = 20;              // points around and between the areas
constexpr double kPadTileHeight = 84;          // points, a value tile
constexpr double kPadSegmentHeight = 32;       // points
constexpr double kPadDescriptionHeight = 140;  // points
constexpr double kPadLandscapeColumn = 360;    // points, the values' column in landscape

// The cast is unchecked: pass only a controller known to be this screen, as the scene loader and
// the callbacks made from its own weak pointer do.
Pad& padScreen(platform::ViewController& controller) {
  return static_cast<Pad&>(controller);
}

std::shared_ptr<MapButton> padMapButton(std::string_view identifier, std::string_view icon) {
  return MapButton::make(identifier, imageNamed(icon));
}

// The tablet scene: the eight value tiles, the map with its buttons, the graph's segments, the
// picker graph, the point's description and the status-bar strip above an expanded map.
void loadPadScreenView(platform::ViewController& controller) {
  auto& screen = padScreen(controller);
  auto root = platform::View::create(screen.environment().screen->bounds());
  root->setBackgroundColor(platform::Color::black());
  // The outlets are weak, so each tile is added to the root view, which owns it, before the local
  // pointer goes out of scope.
  for (auto* outlet : {&screen.allTimeCell, &screen.distanceCell, &screen.travelTimeCell,
                       &screen.stoppedTimeCell, &screen.maxAltitudeCell, &screen.avgAltitudeCell,
                       &screen.maxSpeedCell, &screen.avgSpeedCell}) {
    auto cell = DataViewCell::create();
    root->addSubview(cell);
    *outlet = cell;
  }
  auto map = trellium::RouteMapView::create(Rect::make(0, 0, 780, 400));
  map->setAccessibilityIdentifier("padSavedTrip.map");
  // The two titles are placeholders that fix the number of segments; viewDidLoad() puts in the
  // localized ones.
  auto segments = std::make_shared<RoundedUISegmentedControl>(std::vector<std::string>{"", ""});
  segments->setAccessibilityIdentifier("padSavedTrip.segments");
  segments->setSelectedSegmentIndex(0);
  segments->addTarget(screen, &Pad::segmentedControlChanged, platform::ControlEvent::valueChanged,
                      "segmentedControlChanged:");
  auto graph = PickerGraphView::create();
  auto description = LocationDescriptionView::create();
  auto strip = std::make_shared<StatusBarPlaceholderView>();
  auto settings = padMapButton(Pad::kMapSettingsButton, "mapSettingsIcon");
  auto location = padMapButton(Pad::kLocationButton, "mapCenterRouteIcon");
  auto maxValue = padMapButton(Pad::kMaxValueButton, "tripMapShowMaxIcon");
  auto size = padMapButton(Pad::kMapSizeButton, "tripMapExpandIcon");
  settings->addTarget(screen, &Pad::mapSettingsButtonAction, platform::ControlEvent::touchUpInside,
                      "mapSettingsButtonAction:");
  location->addTarget(screen, &Pad::followUserLocationButtonAction,
                      platform::ControlEvent::touchUpInside, "followUserLocationButtonAction:");
  maxValue->addTarget(screen, &Pad::maxAnnotationButtonAction,
                      platform::ControlEvent::touchUpInside, "maxAnnotationButtonAction:");
  size->addTarget(screen, &Pad::mapExpandCollapseButtonAction,
                  platform::ControlEvent::touchUpInside, "mapExpandCollapseButtonAction:");
  // The order matters: the map comes after the segments, graph and description so that it covers
  // them when expanded, and the strip and buttons come after the map so that they stay on top of
  // it.
  root->addSubviews({segments, graph, description, map, strip, settings, location, maxValue, size});
  screen.tripGraph = graph;
  screen.locationDescriptionView = description;
  screen.graphSegmentedControl = segments;
  screen.mapStatusBarPlaceholder = strip;
  screen.tripMapView = map;
  screen.mapSettingsButton = settings;
  screen.locationButton = location;
  screen.maxAnnotationButton = maxValue;
  screen.changeMapSizeButton = size;
  // Portrait: the map below the values; landscape: the map right of the values' column.
  auto values = screen.allTimeCell.lock();
  // The scene starts out as portrait with a collapsed map; viewDidLoad() then corrects the
  // priorities for the real orientation.
  screen.portraitConstraints = {constraintRecord(
      map, LayoutAttribute::top, values, LayoutAttribute::bottom, Pad::kOnPriority, kPadMargin)};
  screen.landscapeConstraints = {constraintRecord(map, LayoutAttribute::leading, values,
                                                  LayoutAttribute::trailing, Pad::kOffPriority,
                                                  kPadMargin)};
  // The two collapsed sets hold the same relation but are switched separately, so each orientation
  // can be turned on without touching the other.
  screen.collapsedPortraitMapConstraints = {constraintRecord(
      graph, LayoutAttribute::top, map, LayoutAttribute::bottom, Pad::kOnPriority, kPadMargin)};
  screen.collapsedLandscapeMapConstraints = {constraintRecord(
      graph, LayoutAttribute::top, map, LayoutAttribute::bottom, Pad::kOffPriority, kPadMargin)};
  // Top and bottom are switched as one set; while it is on, the layout gives the map the whole
  // view.
  screen.expandedMapConstraints = {
      constraintRecord(map, LayoutAttribute::top, root, LayoutAttribute::top, Pad::kOffPriority),
      constraintRecord(map, LayoutAttribute::bottom, root, LayoutAttribute::bottom,
                       Pad::kOffPriority)};
  // Its constant serves as the buttons' inset from the map's edge. The layout reads the first
  // record, so this list must never be empty.
  screen.mapButtonsSideConstraint = {constraintRecord(map, LayoutAttribute::trailing, size,
                                                      LayoutAttribute::trailing, 1000,
                                                      Pad::kCollapsedButtonsInset)};
  screen.setView(root);
}

}  // namespace

void SavedTripInfoPadViewController::registerScene() {
  // The factory makes the bare controller and loadPadScreenView() fills in its view and outlets,
  // so no outlet may be used before the view is loaded.
  platform::StoryboardRegistry::main().add("TripLog_pad", std::string(typeName), [] {
    return platform::Scene{std::make_shared<SavedTripInfoPadViewController>(), loadPadScreenView};
  });
}

// Created on first use and then kept, so that this screen and its settings sheet share one object:
// a type set through the sheet arrives in mapTypeDidChange().
const std::shared_ptr<MapTypeObservable>& SavedTripInfoPadViewController::mapTypeObserver() {
  if (!mapTypeObserver_)
    mapTypeObserver_ = MapTypeObservable::create(platform::MapType::mutedStandard);
  return mapTypeObserver_;
}

std::shared_ptr<trellium::RouteMapView> SavedTripInfoPadViewController::map() const {
  return platform::requireOutlet(tripMapView, "tripMapView");
}

// The view model has to be set before a route loads or a control is used; without it the program
// stops here, not at a null dereference further on.
TripMapAndGraphsViewModelInput& SavedTripInfoPadViewController::model() const {
  if (!viewModel) platform::fatalError("The tablet saved-trip screen has no view model");
  return *viewModel;
}

bool SavedTripInfoPadViewController::appIsLandscape() const {
  return services().environment.isLandscape();
}

// A set counts as on by its priority alone, which is how the layout learns of the orientation and
// expansion chosen earlier.
bool SavedTripInfoPadViewController::isOn(const Constraints& constraints) {
  return korvane::isOn(constraints, kOnPriority);
}

void SavedTripInfoPadViewController::viewDidLoad() {
  SavedTripInfoViewController::viewDidLoad();
  auto segments = platform::requireOutlet(graphSegmentedControl, "graphSegmentedControl");
  // The control was made in code and not loaded from a nib, so its wake-up step is run by hand,
  // before the titles are set.
  segments->awakeFromNib();
  segments->setTitle(localized(LocalizationKey::graphsSpeed), 0);
  segments->setTitle(localized(LocalizationKey::graphsAltitude), 1);
  // Has to be in place before the graph is configured: configuring reports the picked entry, and
  // that report fills the description without any tap.
  platform::requireOutlet(tripGraph, "tripGraph")->delegate =
      std::dynamic_pointer_cast<PickerGraphViewDelegate>(shared_from_this());
  auto tripMap = map();
  tripMap->mapView()->setTileSource(environment().tileSource);
  setUpSavedTripMap(*tripMap);
  tripMap->layer()->setCornerRadius(kMapCornerRadius);
  tripMap->setClipsToBounds(true);
  // Speed matches segment 0, which the scene selected, so the line's colours and the control agree
  // from the start.
  applyGraphOption(*tripMap, TripMapAndGraphsGraphOption::speed,
                   view()->traitCollection().isDark());
  tripMap->setDelegate(
      std::dynamic_pointer_cast<trellium::RouteMapViewDelegate>(shared_from_this()));
  applyOrientationConstraints();
  // Both callbacks below hold the screen weakly, because the screen keeps the observer and the
  // subscription itself and strong pointers would form a cycle.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  orientationObserver_ = services().environment.notificationCenter->addObserver(
      platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) padScreen(*self).orientationDidChangeHandler();
      });
  // Asks for the current value as well, so the map and the status-bar strip are set up without
  // waiting for a change. It therefore comes after the map's own setup.
  mapTypeSubscription_ = mapTypeObserver()->subscribe(
      [weak](const platform::MapType& type) {
        if (auto self = weak.lock()) padScreen(*self).mapTypeDidChange(type);
      },
      ObservableStart::withCurrentValue);
}

void SavedTripInfoPadViewController::routeDidLoad() {
  ensurePreview();
  const auto& route = displayedRoute();
  map()->showRoute(*route);
  std::shared_ptr<const IMainSettings> settings = services().settings;
  // The model takes the route before the graph asks it for a configuration; the other way round
  // the graph would show what the model held before.
  model().configure(route, services().unitsProvider, settings);
  platform::requireOutlet(tripGraph, "tripGraph")->configure(model().graphConfiguration());
}

void SavedTripInfoPadViewController::segmentedControlChanged() {
  const int index = platform::requireOutlet(graphSegmentedControl, "graphSegmentedControl")
                        ->selectedSegmentIndex();
  // The options must stand in the order of the segments, speed at 0 and altitude at 1. A negative
  // index, meaning no selection, also stops the program.
  if (index < 0 || static_cast<std::size_t>(index) >= availableGraphOptions.size()) {
    platform::fatalError("A graph segment without an option was selected");
  }
  const auto option = availableGraphOptions[static_cast<std::size_t>(index)];
  // The model switches first, because the graph configuration and the maximum marker below are
  // both derived from its selected option.
  model().setSelectedGraphOption(option);
  auto tripMap = map();
  applyGraphOption(*tripMap, option, view()->traitCollection().isDark());
  // Redraws the line alone, where routeDidLoad() shows the whole route, so switching between speed
  // and altitude does not set the map up again.
  tripMap->updateRouteLine(*displayedRoute());
  platform::requireOutlet(tripGraph, "tripGraph")->configure(model().graphConfiguration());
  // The marker belongs to one option: when it is showing, a switch from speed to altitude has to
  // replace it.
  updateMaxValueAnnotation();
}

// Runs for each pick and also after each graph configuration. The model answers through a
// callback, which holds the screen weakly so that a pending answer does not keep it alive.
void SavedTripInfoPadViewController::didSelectEntry(std::size_t index) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  model().describePoint(index, [weak](const TripPointDescription& description) {
    if (auto self = weak.lock()) padScreen(*self).showPointDescription(description);
  });
}

void SavedTripInfoPadViewController::showPointDescription(const TripPointDescription& description) {
  showTripPointDescription(
      *platform::requireOutlet(locationDescriptionView, "locationDescriptionView"), *map(),
      description);
}

void SavedTripInfoPadViewController::maxAnnotationButtonAction() {
  // Flipped first, since both the icon and the marker follow the flag. The icon shows what the
  // next tap does, so it offers hiding while the marker is visible.
  isMaxValueShowing_ = !isMaxValueShowing_;
  platform::requireOutlet(maxAnnotationButton, "maxAnnotationButton")
      ->setImage(imageNamed(isMaxValueShowing_ ? "tripMapHideMaxIcon" : "tripMapShowMaxIcon"),
                 platform::ControlState::normal);
  updateMaxValueAnnotation();
}

// Brings the marker in line with the flag and the model's current option, so it can be called
// after either of them changes.
void SavedTripInfoPadViewController::updateMaxValueAnnotation() {
  updateMaxValueMarker(*map(), model(), isMaxValueShowing_);
}

void SavedTripInfoPadViewController::followUserLocationButtonAction() {
  // Sets the icon back to the centred one; didUserDragMap() is its counterpart and replaces it as
  // soon as the user moves the map.
  platform::requireOutlet(locationButton, "locationButton")
      ->setImage(imageNamed("mapCenterRouteIcon"), platform::ControlState::normal);
  map()->fitRoute(*displayedRoute());
}

void SavedTripInfoPadViewController::didUserDragMap() {
  platform::requireOutlet(locationButton, "locationButton")
      ->setImage(imageNamed("mapFollowUserOffIcon"), platform::ControlState::normal);
}

void SavedTripInfoPadViewController::mapSettingsButtonAction() {
  // The sheet is made once and presented again on later taps. The screen owns it and it owns the
  // close handler, so the handler holds the screen weakly to avoid a cycle.
  if (!mapSettingsController_) {
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    auto settings = MapSettingsViewController::make(mapTypeObserver(), environment(), [weak] {
      // Dismisses only what this screen presents: a second close finds nothing to dismiss.
      auto self = weak.lock();
      if (self && self->presentedViewController()) self->dismiss(true);
    });
    settings->setModalPresentationStyle(platform::ModalPresentationStyle::formSheet);
    settings->setModalTransitionStyle(platform::ModalTransitionStyle::coverVertical);
    mapSettingsController_ = settings;
  }
  present(mapSettingsController_, true);
}

void SavedTripInfoPadViewController::mapTypeDidChange(platform::MapType type) {
  // The map takes the type first, because the strip and the status-bar style below are both worked
  // out from the map's own type.
  map()->setMapType(type);
  updateMapStatusBar();
  setNeedsStatusBarAppearanceUpdate();
}

void SavedTripInfoPadViewController::updateMapStatusBar() {
  platform::requireOutlet(mapStatusBarPlaceholder, "mapStatusBarPlaceholder")
      ->apply(statusBarPlaceholderOption(map()->mapType()));
}

void SavedTripInfoPadViewController::traitCollectionDidChange(
    const platform::TraitCollection& previous) {
  SavedTripInfoViewController::traitCollectionDidChange(previous);
  const auto loaded = viewIfLoaded();
  // Only a change between light and dark matters here. viewIfLoaded() keeps an early trait change
  // from loading the view, whose outlets would not exist yet.
  if (!loaded || loaded->traitCollection().isDark() == previous.isDark()) return;
  setNeedsStatusBarAppearanceUpdate();
  updateMapStatusBar();
}

platform::StatusBarStyle SavedTripInfoPadViewController::preferredStatusBarStyle() const {
  const auto loaded = viewIfLoaded();
  const auto tripMap = tripMapView.lock();
  // While the map is collapsed the status bar lies over the black root view, so it needs light
  // content. The outlets are checked, not required, because the style can be asked for before the
  // view is loaded.
  if (!isMapExpanded_ || !loaded || !tripMap) return platform::StatusBarStyle::lightContent;
  return statusBarStyleOverMap(tripMap->mapType(), loaded->traitCollection().isDark());
}

// --- layout

void SavedTripInfoPadViewController::mapExpandCollapseButtonAction() {
  isMapExpanded_ = !isMapExpanded_;
  updateMapExpansion();
}

void SavedTripInfoPadViewController::reset() {
  // Does nothing for a collapsed map, so calling it repeatedly starts no extra animation.
  if (!isMapExpanded_) return;
  isMapExpanded_ = false;
  updateMapExpansion();
}

// Brings the icon, corners, priorities, button inset and navigation bar in line with
// isMapExpanded_; callers change the flag first.
void SavedTripInfoPadViewController::updateMapExpansion() {
  platform::requireOutlet(changeMapSizeButton, "changeMapSizeButton")
      ->setImage(imageNamed(isMapExpanded_ ? "tripMapCollapseIcon" : "tripMapExpandIcon"),
                 platform::ControlState::normal);
  map()->layer()->setCornerRadius(isMapExpanded_ ? 0 : kMapCornerRadius);
  // Chosen by the orientation at this moment, which may differ from the one in which the map was
  // expanded.
  const auto& collapsed =
      appIsLandscape() ? collapsedLandscapeMapConstraints : collapsedPortraitMapConstraints;
  if (isMapExpanded_) {
    // In both branches the old set goes off before the new one comes on, so the two opposing sets
    // are not on together in between.
    setPriorities(collapsed, kOffPriority);
    setPriorities(expandedMapConstraints, kOnPriority);
    for (const auto& side : mapButtonsSideConstraint) side->setConstant(kExpandedButtonsInset);
  } else {
    setPriorities(expandedMapConstraints, kOffPriority);
    setPriorities(collapsed, kOnPriority);
    for (const auto& side : mapButtonsSideConstraint) side->setConstant(kCollapsedButtonsInset);
    // Catches up with a rotation skipped while the map was expanded: expanded in portrait and
    // collapsed in landscape, the portrait sets go off here and the landscape sets come on.
    applyOrientationConstraints();
  }
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(isMapExpanded_, false);
  }
  layoutAnimated(StatusBar::updated);
}

// Writes all four sets whatever their state, so the result depends only on the orientation. It
// turns a collapsed set on, so it must not run while the map is expanded.
void SavedTripInfoPadViewController::applyOrientationConstraints() {
  const bool landscape = appIsLandscape();
  setPriorities(portraitConstraints, landscape ? kOffPriority : kOnPriority);
  setPriorities(collapsedPortraitMapConstraints, landscape ? kOffPriority : kOnPriority);
  setPriorities(landscapeConstraints, landscape ? kOnPriority : kOffPriority);
  setPriorities(collapsedLandscapeMapConstraints, landscape ? kOnPriority : kOffPriority);
}

void SavedTripInfoPadViewController::orientationDidChangeHandler() {
  // A rotation that the user's orientation lock forbids leaves the priorities, and so the layout,
  // as they were.
  if (!orientationLockAllows(services().settings->orientationLockType(),
                             services().environment.deviceOrientation())) {
    return;
  }
  // The expanded map fills the view in either orientation; updateMapExpansion() applies the new
  // one when the map collapses.
  if (isMapExpanded_) return;
  applyOrientationConstraints();
  layoutAnimated(StatusBar::kept);
}

void SavedTripInfoPadViewController::layoutAnimated(StatusBar statusBar) {
  const bool updateStatusBar = statusBar == StatusBar::updated;
  auto root = view();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The animation holds the root view strongly so that it lasts until the end, but the controller
  // only weakly.
  platform::View::animate(
      kAnimationDuration,
      [root, weak, updateStatusBar] {
        root->setNeedsLayout();
        // Forces the layout pass inside the animation block, so the frames set in
        // viewDidLayoutSubviews() change as part of the animation.
        root->layoutIfNeeded();
        auto self = weak.lock();
        if (self && updateStatusBar) self->setNeedsStatusBarAppearanceUpdate();
      },
      [weak, updateStatusBar](bool) {
        auto self = weak.lock();
        // The strip is refreshed once the animation has ended, and only for an expansion change; a
        // rotation leaves it alone.
        if (self && updateStatusBar) padScreen(*self).updateMapStatusBar();
      });
}

void SavedTripInfoPadViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const auto safe = view()->safeAreaInsets();
  const double left = safe.left + kPadMargin;
  const double top = safe.top + kPadMargin;
  const double right = b.width() - safe.right - kPadMargin;
  double bottom = b.height() - safe.bottom - kPadMargin;
  // The tab's view runs under the tab bar: the areas end above it.
  if (const auto tabs = tabBarController()) {
    // The tab bar's top is converted into this view's coordinates, and the higher limit wins. In a
    // 1024-point view with a bottom safe inset of 20 the first limit is 984; a tab bar starting at
    // 974 lowers it to 954.
    bottom = std::min(bottom,
                      tabs->tabBar()->convert(platform::Point{0, 0}, view().get()).y - kPadMargin);
  }
  const std::weak_ptr<DataViewCell>* tiles[] = {
      &allTimeCell,     &distanceCell,    &travelTimeCell, &stoppedTimeCell,
      &maxAltitudeCell, &avgAltitudeCell, &maxSpeedCell,   &avgSpeedCell};
  // Read from the priorities and not from the device, so a rotation that was refused or put off
  // keeps the old arrangement.
  const bool landscape = isOn(landscapeConstraints);
  // The values: four columns over the width in portrait, two in the left column in landscape.
  const std::size_t columns = landscape ? 2 : 4;
  const double valuesWidth = landscape ? kPadLandscapeColumn : right - left;
  const double column = valuesWidth / static_cast<double>(columns);
  // Fills row by row: tile 5 lands in column 1 of row 1 with four columns, and in column 1 of row
  // 2 with two.
  for (std::size_t i = 0; i < std::size(tiles); ++i) {
    platform::requireOutlet(*tiles[i], "a saved-trip cell")
        ->setFrame(Rect::make(left + column * static_cast<double>(i % columns),
                              top + kPadTileHeight * static_cast<double>(i / columns), column,
                              kPadTileHeight));
  }
  // The number of tiles must divide evenly by the columns: eight tiles make 2 rows (168 points) in
  // portrait and 4 rows (336 points) in landscape.
  const double valuesBottom =
      top + kPadTileHeight * static_cast<double>(std::size(tiles) / columns);
  Rect mapArea;
  Rect graphArea;  // segments, graph and (portrait) description
  Rect descriptionArea;
  if (landscape) {
    const double mapLeft = left + kPadLandscapeColumn + kPadMargin;
    // In landscape the map takes 55 percent of the height and the graph area the rest below it;
    // the description goes under the tiles in the left column.
    const double mapHeight = (bottom - top) * 0.55;
    mapArea = Rect::make(mapLeft, top, right - mapLeft, mapHeight);
    graphArea = Rect::make(mapLeft, mapArea.maxY() + kPadMargin, right - mapLeft,
                           bottom - mapArea.maxY() - kPadMargin);
    descriptionArea =
        Rect::make(left, valuesBottom + kPadMargin, kPadLandscapeColumn, kPadDescriptionHeight);
  } else {
    const double mapTop = valuesBottom + kPadMargin;
    const double mapHeight = (bottom - mapTop) * 0.5;
    mapArea = Rect::make(left, mapTop, right - left, mapHeight);
    descriptionArea =
        Rect::make(left, bottom - kPadDescriptionHeight, right - left, kPadDescriptionHeight);
    // The graph area gets what the map and the description leave. With top 20 and bottom 954 the
    // map runs from 208 to 581, the description starts at 814, and 954 - 140 - 581 - 20 = 213
    // points remain.
    graphArea = Rect::make(left, mapArea.maxY() + kPadMargin, right - left,
                           descriptionArea.minY() - mapArea.maxY() - kPadMargin);
  }
  const bool expanded = isOn(expandedMapConstraints);
  // Replaced only after the other areas were derived from the collapsed map, so what lies beneath
  // keeps its place while the map covers it.
  if (expanded) mapArea = b;
  map()->setFrame(mapArea);
  platform::requireOutlet(graphSegmentedControl, "graphSegmentedControl")
      ->setFrame(
          Rect::make(graphArea.minX(), graphArea.minY(), graphArea.width(), kPadSegmentHeight));
  // The segments and one margin take 52 points off the top: of 213 points the picker gets 161. The
  // clamp keeps a very low area from giving a negative height.
  platform::requireOutlet(tripGraph, "tripGraph")
      ->setFrame(Rect::make(graphArea.minX(), graphArea.minY() + kPadSegmentHeight + kPadMargin,
                            graphArea.width(),
                            std::max(0.0, graphArea.height() - kPadSegmentHeight - kPadMargin)));
  platform::requireOutlet(locationDescriptionView, "locationDescriptionView")
      ->setFrame(descriptionArea);
  // The strip covers just the top safe area of an expanded map and has no height otherwise.
  platform::requireOutlet(mapStatusBarPlaceholder, "mapStatusBarPlaceholder")
      ->setFrame(Rect::make(0, 0, b.width(), expanded ? safe.top : 0));
  const double inset = mapButtonsSideConstraint.front()->constant();
  // An expanded map starts at the very top of the view, so its buttons are measured from the safe
  // area to stay clear of the status bar.
  const double buttonsTop = (expanded ? safe.top : mapArea.minY()) + inset;
  std::vector<std::shared_ptr<platform::View>> buttons;
  for (const auto* button :
       {&mapSettingsButton, &locationButton, &maxAnnotationButton, &changeMapSizeButton}) {
    buttons.push_back(platform::requireOutlet(*button, "a map button"));
  }
  // The order of the list is the order handed to the column, and the same inset is used from the
  // right edge as from the top.
  layOutMapButtonColumn(buttons, mapArea.maxX() - inset, buttonsTop);
}

}  // namespace korvane
