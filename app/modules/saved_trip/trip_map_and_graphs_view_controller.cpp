/*
 * Joins a route map and a graph panel over one view model. Once the base class has the trip,
 * routeDidLoad() shows it on the map, configures the model and draws the model's graph; a segment
 * change then goes through the model to the map, graph and maximum marker, and a picked entry
 * comes back as a description for both halves. Heights flow one way: layoutGraphHeight() writes
 * the constraints, and viewDidLayoutSubviews() turns them into frames. The view model, map-type
 * stream and onClose must be set before the view loads.
 */
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"

#include <algorithm>
#include <vector>

#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/maps/trip_map_style.hpp"
#include "app/modules/saved_trip/saved_trip_map_updates.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

using platform::Rect;

namespace {

// The cast is unchecked, so pass only controllers known to be this screen: the one its scene
// created, or the one behind its own weak pointer.
TripMapAndGraphsViewController& mapAndGraphs(platform::ViewController& controller) {
  return static_cast<TripMapAndGraphsViewController&>(controller);
}

// The scene: the map control filling the top, the graph container along the bottom with its
// height constraint, and the status-bar strip over the map.
void loadMapAndGraphsView(platform::ViewController& controller) {
  auto& screen = mapAndGraphs(controller);
  auto root = platform::View::create(Rect::make(0, 0, 390, 844));
  root->setBackgroundColor(platform::Color::black());
  auto control = MapControlView::create(Rect::make(0, 0, 390, 460));
  auto graph = TripGraphContainer::create(Rect::make(0, 460, 390, 384));
  auto strip = std::make_shared<StatusBarPlaceholderView>();
  root->addSubviews({control, graph, strip});
  auto height = graph->heightAnchor().constraint(TripMapAndGraphsViewController::kGraphHeight);
  height->setActive(true);
  screen.mapControlView = control;
  screen.tripGraph = graph;
  screen.graphHeightConstraint = height;
  screen.statusBarPlaceholder = strip;
  screen.setView(root);
}

}  // namespace

void TripMapAndGraphsViewController::registerScene() {
  platform::StoryboardRegistry::main().add("TripLog", std::string(typeName), [] {
    return platform::Scene{std::make_shared<TripMapAndGraphsViewController>(),
                           loadMapAndGraphsView};
  });
}

// Services go in before the view loads, because viewDidLoad() takes the tile source from them. The
// caller still has to set the view model, the map-type stream and onClose.
std::shared_ptr<TripMapAndGraphsViewController> TripMapAndGraphsViewController::make(
    SavedTripServices services) {
  auto screen =
      instantiateByTypeName<TripMapAndGraphsViewController>(platform::Storyboard("TripLog"));
  screen->setServices(std::move(services));
  return screen;
}

std::shared_ptr<MapControlView> TripMapAndGraphsViewController::control() const {
  return platform::requireOutlet(mapControlView, "mapControlView");
}

std::shared_ptr<TripGraphContainer> TripMapAndGraphsViewController::graph() const {
  return platform::requireOutlet(tripGraph, "tripGraph");
}

TripMapAndGraphsViewModelInput& TripMapAndGraphsViewController::model() const {
  if (!viewModel) platform::fatalError("The map-and-graphs screen has no view model");
  return *viewModel;
}

void TripMapAndGraphsViewController::viewDidLoad() {
  SavedTripViewController::viewDidLoad();
  if (!mapTypeObserver || !onClose) {
    platform::fatalError("The map-and-graphs screen needs its map-type stream and onClose");
  }
  // Called only for its check: a screen without a view model stops here rather than at the first
  // graph.
  model();
  layoutGraphHeight();
  control()->delegate = std::dynamic_pointer_cast<MapControlViewDelegate>(shared_from_this());
  platform::requireOutlet(control()->mapView, "mapView")
      ->mapView()
      ->setTileSource(environment().tileSource);
  graph()->delegate = std::dynamic_pointer_cast<TripGraphContainerDelegate>(shared_from_this());
  // Gives the strip a style from the control's present map type, without depending on when the
  // stream delivers its first value.
  updateStatusBarPlaceholder(control()->mapType);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The screen holds this subscription, so the callback keeps only a weak pointer; a strong one
  // could keep the screen from being released.
  mapTypeSubscription_ = mapTypeObserver->subscribe(
      [weak](const platform::MapType& type) {
        if (auto self = weak.lock()) mapAndGraphs(*self).mapTypeDidChange(type);
      },
      ObservableStart::withCurrentValue);
}

void TripMapAndGraphsViewController::layoutGraphHeight() {
  // On a short screen (375 x 667 points) 350 points left the chart 25 points for its plot, the
  // value labels on top of each other: there the map gives the chart what it needs.
  const double height = std::max(kGraphHeight + view()->safeAreaInsets().bottom,
                                 TripGraphContainer::heightFor(kMinimumChartHeight));
  // The background keeps the full height even when the map is expanded; only the container's own
  // constraint drops to 0. Collapsing therefore does not lose the height to return to.
  auto container = graph();
  platform::requireOutlet(container->backgroundHeightConstraint, "backgroundHeightConstraint")
      ->setConstant(height);
  platform::requireOutlet(graphHeightConstraint, "graphHeightConstraint")
      ->setConstant(control()->isExpanded ? 0 : height);
}

void TripMapAndGraphsViewController::viewSafeAreaInsetsDidChange() {
  SavedTripViewController::viewSafeAreaInsetsDidChange();
  // The bottom inset is part of the panel's height, so both constants are recomputed when it
  // changes.
  layoutGraphHeight();
}

void TripMapAndGraphsViewController::viewDidLayoutSubviews() {
  SavedTripViewController::viewDidLayoutSubviews();
  // Must precede the frames below, which read the constraint it writes.
  layoutGraphHeight();
  const Rect b = view()->bounds();
  const double graphHeight =
      platform::requireOutlet(graphHeightConstraint, "graphHeightConstraint")->constant();
  // With 844 points of height and a panel of 384, the map gets the upper 460 and the panel starts
  // at y = 460. Expanded, the panel's height is 0 and the map takes all 844.
  control()->setFrame(Rect::make(0, 0, b.width(), b.height() - graphHeight));
  auto container = graph();
  container->setFrame(Rect::make(0, b.height() - graphHeight, b.width(), graphHeight));
  // Hiding is needed as well as the zero height: the container gives its segments 32 points and
  // its description 140 whatever its bounds, so they would reach past the collapsed frame.
  container->setHidden(graphHeight <= 0);
  platform::requireOutlet(statusBarPlaceholder, "statusBarPlaceholder")
      ->setFrame(Rect::make(0, 0, b.width(), view()->safeAreaInsets().top));
}

void TripMapAndGraphsViewController::keepFittedRouteBelowTheBand() {
  // A fitted route stays below the status-bar band, with room above it for a callout raised
  // over a flag at its top.
  auto tripMap = platform::requireOutlet(control()->mapView, "mapView");
  // Reads the present padding and replaces only the top, so the other three edges keep their
  // values.
  platform::EdgeInsets padding = tripMap->fitEdgePadding();
  padding.top = view()->safeAreaInsets().top + tripMap->raisedLabelReach();
  tripMap->setFitEdgePadding(padding);
}

void TripMapAndGraphsViewController::routeDidLoad() {
  const auto& route = displayedRoute();
  // The order matters: layout first, so that the map's frame is current, then the padding, then
  // the route. A fit made earlier would use the old frame or padding.
  view()->layoutIfNeeded();
  keepFittedRouteBelowTheBand();
  // Speed matches segment 0, which the container selects when it wakes.
  control()->showRoute(*route, TripMapAndGraphsGraphOption::speed);
  std::shared_ptr<const IMainSettings> settings = services().settings;
  // The model needs the route before it is asked for the graph's configuration on the next line.
  model().configure(route, services().unitsProvider, settings);
  platform::requireOutlet(graph()->graphView, "graphView")->configure(model().graphConfiguration());
}

void TripMapAndGraphsViewController::mapTypeDidChange(platform::MapType type) {
  auto mapControl = control();
  // Stored before the strip is updated, because preferredStatusBarStyle() reads the type from the
  // control when the status bar asks again.
  mapControl->mapType = type;
  platform::requireOutlet(mapControl->mapView, "mapView")->setMapType(type);
  updateStatusBarPlaceholder(type);
}

void TripMapAndGraphsViewController::updateStatusBarPlaceholder(platform::MapType type) {
  platform::requireOutlet(statusBarPlaceholder, "statusBarPlaceholder")
      ->apply(statusBarPlaceholderOption(type));
  setNeedsStatusBarAppearanceUpdate();
}

platform::StatusBarStyle TripMapAndGraphsViewController::preferredStatusBarStyle() const {
  // viewIfLoaded() keeps a style query from loading the view early. Until the view and its map
  // control exist, the answer is light content.
  const auto loaded = viewIfLoaded();
  const auto mapControl = mapControlView.lock();
  if (!loaded || !mapControl) return platform::StatusBarStyle::lightContent;
  return statusBarStyleOverMap(mapControl->mapType, loaded->traitCollection().isDark());
}

// The index comes straight from the segmented control, so availableGraphOptions must list the
// options in the order of the segment titles. An index past its end stops the program.
void TripMapAndGraphsViewController::didSelectGraphOption(std::size_t index) {
  if (index >= availableGraphOptions.size()) {
    platform::fatalError("A graph segment without an option was selected");
  }
  const auto option = availableGraphOptions[index];
  // The model changes first: the graph configuration and the maximum marker below are both taken
  // from its selected option.
  model().setSelectedGraphOption(option);
  control()->updateRoute(*displayedRoute(), option);
  platform::requireOutlet(graph()->graphView, "graphView")->configure(model().graphConfiguration());
  // Without this, a visible marker would still show the previous option's maximum.
  updateMaxValueAnnotation();
}

void TripMapAndGraphsViewController::didSelectEntry(std::size_t index) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The answer arrives through a callback that holds the screen weakly, so one that comes after
  // the screen is gone is dropped.
  model().describePoint(index, [weak](const TripPointDescription& description) {
    if (auto self = weak.lock()) mapAndGraphs(*self).showPointDescription(description);
  });
}

void TripMapAndGraphsViewController::showPointDescription(const TripPointDescription& description) {
  showTripPointDescription(
      *platform::requireOutlet(graph()->locationDescriptionView, "locationDescriptionView"),
      *platform::requireOutlet(control()->mapView, "mapView"), description);
}

// Whether the marker shows is kept in the map control and which maximum it names in the model;
// both are read afresh on each call.
void TripMapAndGraphsViewController::updateMaxValueAnnotation() {
  auto mapControl = control();
  updateMaxValueMarker(*platform::requireOutlet(mapControl->mapView, "mapView"), model(),
                       mapControl->isMaxValueShowing);
}

void TripMapAndGraphsViewController::toggleMapExpanded() {
  auto mapControl = control();
  // Flipped before layoutGraphHeight(), which reads the flag to choose between 0 and the full
  // height.
  mapControl->isExpanded = !mapControl->isExpanded;
  mapControl->updateExpandButton();
  layoutGraphHeight();
  view()->setNeedsLayout();
  // Forces the pass now, so viewDidLayoutSubviews() applies the new height to both frames before
  // this method returns.
  view()->layoutIfNeeded();
}

void TripMapAndGraphsViewController::centerRoute() {
  auto mapControl = control();
  // The top inset may have changed since the route was first shown, so the padding is renewed
  // before the fit that uses it.
  keepFittedRouteBelowTheBand();
  platform::requireOutlet(mapControl->mapView, "mapView")->fitRoute(*displayedRoute());
  mapControl->isCentered = true;
  mapControl->updateLocationButton();
}

}  // namespace korvane
