/*
 * Shows a saved trip's map with five buttons over it and passes taps on to a delegate. The
 * registered builder creates the map and buttons, awakeFromNib() prepares the map, and showRoute()
 * and updateRoute() put a trip on it. Three flags (centred, expanded, maximum shown) choose the
 * icons, and an icon changes only when its update method is called after the flag is set. The
 * delegate is held weakly, and taps do nothing once it is gone.
 */
#include "app/modules/saved_trip/map_control_view.hpp"

#include <algorithm>
#include <vector>

#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/maps/map_button.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr double kControlMargin = 14;  // points from the map's edges

std::shared_ptr<MapButton> controlButton(std::string_view identifier, std::string_view icon) {
  return MapButton::make(identifier, imageNamed(icon));
}

// The nib: the map filling the view, the close button top left and a column of four buttons top
// right; the icons are those of the initial flags (centred, collapsed, marker hidden).
void addMapControlNib() {
  platform::NibRegistry::main().add(
      std::string(MapControlView::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<MapControlView>();
        auto content = platform::View::create(Rect::make(0, 0, 390, 450));
        auto map = trellium::RouteMapView::create(content->bounds());
        map->setAccessibilityIdentifier("mapControl.map");
        auto close = controlButton(MapControlView::kCloseButton, "tripMapCloseIcon");
        auto settings = controlButton(MapControlView::kSettingsButton, "mapSettingsIcon");
        auto location = controlButton(MapControlView::kLocationButton, "mapFollowUserOnIcon");
        auto maxValue = controlButton(MapControlView::kMaxValueButton, "tripMapShowMaxIcon");
        auto expand = controlButton(MapControlView::kExpandButton, "tripMapExpandIcon");
        // Each button is wired to a method of the owner, the view being loaded, and those methods
        // decide what reaches the delegate.
        close->addTarget(owner, &MapControlView::xMarkTapped, platform::ControlEvent::touchUpInside,
                         "xMarkTapped:");
        settings->addTarget(owner, &MapControlView::infoTapped,
                            platform::ControlEvent::touchUpInside, "infoTapped:");
        location->addTarget(owner, &MapControlView::locationTapped,
                            platform::ControlEvent::touchUpInside, "locationTapped:");
        maxValue->addTarget(owner, &MapControlView::maxValueTapped,
                            platform::ControlEvent::touchUpInside, "maxValueTapped:");
        expand->addTarget(owner, &MapControlView::expandTapped,
                          platform::ControlEvent::touchUpInside, "expandTapped:");
        // The map goes in first so that the buttons lie above it and receive their own taps. The
        // content view also keeps the buttons alive, as the outlets to them are weak.
        content->addSubviews({map, close, settings, location, maxValue, expand});
        owner.mapView = map;
        owner.closeButton = close;
        owner.settingsButton = settings;
        owner.locationButton = location;
        owner.maxValueButton = maxValue;
        owner.expandStateButton = expand;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

// Used for the map's own pictures, where a missing asset stops the app during setup, with the
// asset's name in the message.
std::shared_ptr<const platform::Image> requiredImage(std::string_view name) {
  auto picture = imageNamedIfPresent(name);
  if (!picture) platform::fatalError("Image asset '" + std::string(name) + "' is missing");
  return picture;
}

/// An annotation background ten points wider than its image.
trellium::AnnotationConfig annotationConfig(std::string_view name) {
  auto picture = requiredImage(name);
  const auto size = picture->size();
  return {picture, platform::Size{size.width + 10, size.height}};
}

}  // namespace

void setUpSavedTripMap(trellium::RouteMapView& map) {
  // Our start and end badges are round: their centres stand on the line's ends.
  map.setStartAndFinishAnnotationAnchorPoint({0.5, 0.5});
  map.setRouteMapType(trellium::RouteMapType::renderingRoute);
  map.setRouteLineWidth(trellium::RouteLineWidthType::basedOnMapRoads());
  map.setMapType(platform::MapType::mutedStandard);
  map.setStartImage(requiredImage("startRouteFlag"));
  map.setFinishImage(requiredImage("endRouteFlag"));
  map.setLocationImage(requiredImage("ic_active_location_arrow"));
  map.setPointAnnotationConfig(annotationConfig("pointRouteBG"));
  map.setMaxValueAnnotationConfig(annotationConfig("maxPointRouteBG"));
}

// Sets both what the route's colouring stands for and the gradient used for it, so the two cannot
// disagree. The colours are resolved for `dark` at the time of the call; a later change of
// appearance needs another call.
void applyGraphOption(trellium::RouteMapView& map, TripMapAndGraphsGraphOption option, bool dark) {
  const bool altitude = option == TripMapAndGraphsGraphOption::altitude;
  map.setRouteDisplayType(altitude ? trellium::RouteDisplayType::altitude
                                   : trellium::RouteDisplayType::speed);
  std::vector<platform::Color> colors;
  for (const auto& color : altitude ? altitudeGradientColors() : speedGradientColors()) {
    colors.push_back(color.resolved(dark));
  }
  map.setGradientColors(std::move(colors));
}

void MapControlView::registerNib() {
  addMapControlNib();
}

// Waking the view is a separate step after it has been made, because awakeFromNib() calls
// shared_from_this(), which works only once a shared pointer owns the view.
std::shared_ptr<MapControlView> MapControlView::create(const Rect& frame) {
  auto view = XibView::make<MapControlView>(frame);
  view->awakeFromNib();
  return view;
}

void MapControlView::awakeFromNib() {
  XibView::awakeFromNib();
  auto tripMap = map();
  tripMap->setDelegate(std::static_pointer_cast<MapControlView>(shared_from_this()));
  setUpSavedTripMap(*tripMap);
  // A fitted route, its flags and the maximum's callout stay clear of every control: the close
  // button on the left as well as the button column on the right.
  const double clear = 2 * kControlMargin + MapButton::kSize;
  // The clearance is one button plus a margin of 14 points on each side of it, so 28 points more
  // than the button's size. It applies to the left and right only.
  tripMap->setFitEdgePadding(platform::EdgeInsets{0, clear, 0, clear});
  // These three outlets are the ones the update methods insist on. Checking them here makes a
  // broken nib fail on loading rather than at the first icon change.
  for (const auto* outlet : {&expandStateButton, &locationButton, &maxValueButton}) {
    platform::requireOutlet(*outlet, "a map control button");
  }
}

std::shared_ptr<trellium::RouteMapView> MapControlView::map() const {
  return platform::requireOutlet(mapView, "mapView");
}

// Applies the option before handing over the route, so that the map already has the matching
// display type and gradient when it shows the route.
void MapControlView::showRoute(const trellium::Route& route, TripMapAndGraphsGraphOption option) {
  auto tripMap = map();
  applyGraphOption(*tripMap, option, traitCollection().isDark());
  tripMap->showRoute(route);
}

// Differs from showRoute() only in its last step: the map is asked to update the route's line
// instead of showing the route anew.
void MapControlView::updateRoute(const trellium::Route& route, TripMapAndGraphsGraphOption option) {
  auto tripMap = map();
  applyGraphOption(*tripMap, option, traitCollection().isDark());
  tripMap->updateRouteLine(route);
}

// Reads the flag and does not change it, so set isCentered first. The expand and maximum buttons
// follow the same rule with their own flags.
void MapControlView::updateLocationButton() {
  platform::requireOutlet(locationButton, "locationButton")
      ->setImage(imageNamed(isCentered ? "mapFollowUserOnIcon" : "mapFollowUserOffIcon"),
                 platform::ControlState::normal);
}

void MapControlView::updateExpandButton() {
  platform::requireOutlet(expandStateButton, "expandStateButton")
      ->setImage(imageNamed(isExpanded ? "tripMapCollapseIcon" : "tripMapExpandIcon"),
                 platform::ControlState::normal);
}

void MapControlView::updateMaxValueButton() {
  platform::requireOutlet(maxValueButton, "maxValueButton")
      ->setImage(imageNamed(isMaxValueShowing ? "tripMapHideMaxIcon" : "tripMapShowMaxIcon"),
                 platform::ControlState::normal);
}

// The flags to change are those of the control view the delegate names, which is not assumed to be
// this one. A delegate without a control view is a programming error and stops the app.
std::shared_ptr<MapControlView> MapControlView::delegateControlView(
    MapControlViewDelegate& owner) const {
  auto control = owner.controlView();
  if (!control) platform::fatalError("The map control's delegate has no control view");
  return control;
}

// A vanished delegate is ignored, but a delegate without a close hook is fatal, as the button
// would have no effect. The local shared pointer keeps the delegate alive while the hook runs,
// even if closing releases its other owners.
void MapControlView::xMarkTapped() {
  auto owner = delegate.lock();
  if (!owner) return;
  const auto& close = owner->closeHook();
  if (!close) platform::fatalError("The map control's delegate has no close hook");
  close();
}

// Runs the delegate's toggle inside an animation block, so layout changes it makes there can be
// animated. The block holds the delegate weakly and locks it again when run. Neither isExpanded
// nor the icon is touched here.
void MapControlView::expandTapped() {
  std::weak_ptr<MapControlViewDelegate> weak = delegate;
  if (weak.expired()) return;
  platform::View::animate(kExpandAnimationDuration, [weak] {
    if (auto owner = weak.lock()) owner->toggleMapExpanded();
  });
}

void MapControlView::infoTapped() {
  auto owner = delegate.lock();
  if (!owner) return;
  // Unlike the close hook, this one is optional: without it the tap does nothing.
  if (const auto& settings = owner->mapSettingsHook()) settings();
}

// Only asks the delegate to centre the route; the flag and the icon are not changed here.
void MapControlView::locationTapped() {
  if (auto owner = delegate.lock()) owner->centerRoute();
}

void MapControlView::maxValueTapped() {
  auto owner = delegate.lock();
  if (!owner) return;
  auto control = delegateControlView(*owner);
  // The flag is flipped before the delegate is told, so that updateMaxValueAnnotation() can read
  // the new state.
  control->isMaxValueShowing = !control->isMaxValueShowing;
  control->updateMaxValueButton();
  owner->updateMaxValueAnnotation();
}

// A drag means the map no longer follows the route's centre, so the flag is cleared and the icon
// changed. The delegate is not asked to move anything.
void MapControlView::didUserDragMap() {
  auto owner = delegate.lock();
  if (!owner) return;
  auto control = delegateControlView(*owner);
  control->isCentered = false;
  control->updateLocationButton();
}

void MapControlView::layoutSubviews() {
  XibView::layoutSubviews();
  auto content = contentView();
  if (!content) return;
  const Rect b = bounds();
  content->setFrame(b);
  map()->setFrame(b);
  // The controls start 14 points below the safe area: an inset of 47 puts them at 61, and an inset
  // of zero or less at 14.
  const double top = std::max(0.0, safeAreaInsets().top) + kControlMargin;
  if (auto close = closeButton.lock()) {
    close->setFrame(Rect::make(kControlMargin, top, MapButton::kSize, MapButton::kSize));
  }
  // The column gets the same top as the close button, so both start level. The buttons are passed
  // in the order settings, location, maximum, expand, and in a view 390 wide the horizontal
  // position passed is 376.
  layOutMapButtonColumn({settingsButton.lock(), locationButton.lock(), maxValueButton.lock(),
                         expandStateButton.lock()},
                        b.width() - kControlMargin, top);
}

}  // namespace korvane
