#pragma once

// MapControlView: the map block of the phone's map-and-graphs screen: a route map set up for a
// finished trip, with close, expand, map-settings, fit-route and maximum-value buttons over it.
// It draws the route coloured by speed or altitude on request, keeps three flags whose icons its
// buttons show, and hands every tap to its owner through MapControlViewDelegate; without a
// delegate every button does nothing. It is the map's delegate, to hear when the user drags.
//
// Invariants:
//  1. The nib's icons match the initial flags (centred, collapsed, marker hidden); afterwards an
//     icon changes only through its update operation, which the owner or the view runs after
//     changing a flag.
//  2. The map is configured once, when the view wakes; a missing image asset stops the program.

#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/xib_view.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"
#include "platform/maps/map_type.hpp"
#include "platform/ui/button.hpp"
#include "tracking/route.hpp"
#include "tracking/route_map/route_map_view.hpp"

namespace korvane {

class MapControlView;

/// The owner of a MapControlView; only reference types adopt it, and the view holds it weakly.
class MapControlViewDelegate {
 public:
  virtual ~MapControlViewDelegate() = default;
  /// The owner's control view (the view changes its flags through it).
  virtual std::shared_ptr<MapControlView> controlView() const = 0;
  /// Closes the owner's screen (it must be set).
  virtual const std::function<void()>& closeHook() const = 0;
  /// Opens the map-type settings (may be empty).
  virtual const std::function<void()>& mapSettingsHook() const = 0;
  /// Fits the owner's route and marks the control view centred.
  virtual void centerRoute() = 0;
  /// Flips the control view's isExpanded and switches the owner's layout.
  virtual void toggleMapExpanded() = 0;
  /// Shows or removes the maximum-value marker by the control view's isMaxValueShowing.
  virtual void updateMaxValueAnnotation() = 0;
};

class MapControlView : public XibView, public trellium::RouteMapViewDelegate {
 public:
  static constexpr std::string_view kTypeName = "MapControlView";
  static constexpr double kExpandAnimationDuration = 0.3;  // seconds
  // Accessibility identifiers of the buttons (the host taps them by these).
  static constexpr std::string_view kCloseButton = "mapControl.close";
  static constexpr std::string_view kExpandButton = "mapControl.expand";
  static constexpr std::string_view kSettingsButton = "mapControl.settings";
  static constexpr std::string_view kLocationButton = "mapControl.location";
  static constexpr std::string_view kMaxValueButton = "mapControl.maxValue";

  /// Adds the nib to the app bundle's nibs (the module scenes call it at launch).
  static void registerNib();
  using XibView::XibView;
  /// The view with its nib loaded and awake.
  static std::shared_ptr<MapControlView> create(const platform::Rect& frame = {});
  std::string_view typeName() const override { return kTypeName; }

  /// Display type and gradient of `option`, then the whole route: line, flags, fitted region.
  void showRoute(const trellium::Route& route, TripMapAndGraphsGraphOption option);
  /// Display type and gradient of `option`, then the line alone (the region stays).
  void updateRoute(const trellium::Route& route, TripMapAndGraphsGraphOption option);

  void updateLocationButton();
  void updateExpandButton();
  void updateMaxValueButton();

  // Actions of the nib's buttons.
  void xMarkTapped();
  void expandTapped();
  void infoTapped();
  void locationTapped();
  void maxValueTapped();
  // The map's delegate.
  void didUserDragMap() override;

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlets: the nib's content view owns them.
  std::weak_ptr<trellium::RouteMapView> mapView;
  std::weak_ptr<platform::Button> closeButton;
  std::weak_ptr<platform::Button> settingsButton;
  std::weak_ptr<platform::Button> expandStateButton;
  std::weak_ptr<platform::Button> locationButton;
  std::weak_ptr<platform::Button> maxValueButton;

  std::weak_ptr<MapControlViewDelegate> delegate;
  bool isCentered = true;
  bool isExpanded = false;
  bool isMaxValueShowing = false;
  /// The map type last applied; the owner writes it with the map's own and reads it for its
  /// status-bar style.
  platform::MapType mapType = platform::MapType::mutedStandard;

 private:
  std::shared_ptr<trellium::RouteMapView> map() const;
  /// The delegate's control view, which the flag-changing actions require.
  std::shared_ptr<MapControlView> delegateControlView(MapControlViewDelegate& owner) const;
};

/// Display type and gradient colours of a graph option on a route map (`dark`: the appearance).
void applyGraphOption(trellium::RouteMapView& map, TripMapAndGraphsGraphOption option, bool dark);
/// A finished trip's map: flags on their foot, rendering the route at the roads' width, the
/// muted standard type, the flag, location, point and maximum images.
void setUpSavedTripMap(trellium::RouteMapView& map);

}  // namespace korvane
