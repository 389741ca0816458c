#pragma once

// SavedTripInfoPadViewController: the tablet's screen of one saved trip: the info screen's name,
// values, more menu, rename and delete, plus the route map (expand, maximum marker, fit route,
// map settings), the speed or altitude picker graph and the picked point's description.
//
// Layout is data: constraint records in collections whose priorities say which set is on
// (kOnPriority) and which is off (kOffPriority); viewDidLayoutSubviews computes the frames from
// the sets that are on. Portrait or landscape follow the app's orientation control; the map
// expanded fills the screen and hides the navigation bar.
//
// Invariants:
//  1. An expanded map keeps its layout when the device turns; collapsing applies the layout of
//     the orientation the app is in then.
//  2. The map type starts at the muted standard type on every opening and is never stored.
//  3. With the marker shown, the marker is the selected option's maximum, or none when the
//     option has no maximum point (never the other option's).
//  4. Late point descriptions and the map settings' close hook hold the screen weakly.
// A missing outlet, image or viewModel stops the program.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "app/kit/constraint_sets.hpp"
#include "app/kit/coordinator.hpp"
#include "app/kit/status_bar_placeholder_view.hpp"
#include "app/modules/maps/map_type_observable.hpp"
#include "app/modules/saved_trip/location_description_view.hpp"
#include "app/modules/saved_trip/picker_graph_view.hpp"
#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/segmented_control.hpp"
#include "tracking/route_map/route_map_view.hpp"

namespace korvane {

class SavedTripInfoPadViewController : public SavedTripInfoViewController,
                                       public trellium::RouteMapViewDelegate,
                                       public PickerGraphViewDelegate,
                                       public IResettable {
 public:
  static constexpr float kOnPriority = 750;
  static constexpr float kOffPriority = 250;
  static constexpr double kExpandedButtonsInset = 20;   // points
  static constexpr double kCollapsedButtonsInset = 14;  // points
  static constexpr double kMapCornerRadius = 5;         // points
  static constexpr double kAnimationDuration = 0.3;     // seconds
  static constexpr std::array<TripMapAndGraphsGraphOption, 2> availableGraphOptions = {
      TripMapAndGraphsGraphOption::speed, TripMapAndGraphsGraphOption::altitude};
  // Accessibility identifiers of the map buttons (the host taps them by these).
  static constexpr std::string_view kMapSizeButton = "padSavedTrip.mapSize";
  static constexpr std::string_view kMaxValueButton = "padSavedTrip.maxValue";
  static constexpr std::string_view kLocationButton = "padSavedTrip.location";
  static constexpr std::string_view kMapSettingsButton = "padSavedTrip.mapSettings";

  using Constraints = ConstraintSet;

  /// Adds the scene to the "TripLog_pad" storyboard under the info screen's identifier.
  static void registerScene();

  // Outlets.
  std::weak_ptr<PickerGraphView> tripGraph;
  std::weak_ptr<LocationDescriptionView> locationDescriptionView;
  std::weak_ptr<platform::SegmentedControl> graphSegmentedControl;
  std::weak_ptr<StatusBarPlaceholderView> mapStatusBarPlaceholder;
  std::weak_ptr<trellium::RouteMapView> tripMapView;
  std::weak_ptr<platform::Button> changeMapSizeButton;
  std::weak_ptr<platform::Button> maxAnnotationButton;
  std::weak_ptr<platform::Button> locationButton;
  std::weak_ptr<platform::Button> mapSettingsButton;
  Constraints portraitConstraints;
  Constraints landscapeConstraints;
  Constraints expandedMapConstraints;
  Constraints collapsedPortraitMapConstraints;
  Constraints collapsedLandscapeMapConstraints;
  Constraints mapButtonsSideConstraint;

  std::shared_ptr<TripMapAndGraphsViewModelInput> viewModel;

  /// The screen's own map-type stream, made on first use with the muted standard type.
  const std::shared_ptr<MapTypeObservable>& mapTypeObserver();
  bool isMaxValueShowing() const { return isMaxValueShowing_; }
  bool isMapExpanded() const { return isMapExpanded_; }

  // Actions.
  void segmentedControlChanged();
  void mapExpandCollapseButtonAction();
  void maxAnnotationButtonAction();
  void followUserLocationButtonAction();
  void mapSettingsButtonAction();
  void orientationDidChangeHandler();

  void updateMapExpansion();
  void applyOrientationConstraints();
  void updateMapStatusBar();
  void updateMaxValueAnnotation();
  void mapTypeDidChange(platform::MapType type);
  void showPointDescription(const TripPointDescription& description);

  // The map's and the graph's delegate.
  void didUserDragMap() override;
  void didSelectEntry(std::size_t index) override;
  // IResettable: collapses an expanded map.
  void reset() override;

  void routeDidLoad() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;
  platform::StatusBarStyle preferredStatusBarStyle() const override;

  /// Whether a collection is on (its first record at kOnPriority).
  static bool isOn(const Constraints& constraints);

 private:
  std::shared_ptr<trellium::RouteMapView> map() const;
  TripMapAndGraphsViewModelInput& model() const;
  bool appIsLandscape() const;
  /// Whether an animated layout also refreshes the status bar's look.
  enum class StatusBar : bool { kept, updated };
  void layoutAnimated(StatusBar statusBar);

  std::shared_ptr<MapTypeObservable> mapTypeObserver_;
  std::shared_ptr<platform::ViewController> mapSettingsController_;
  platform::ObserverToken orientationObserver_;
  bool isMaxValueShowing_ = false;
  bool isMapExpanded_ = false;
  platform::Subscription mapTypeSubscription_;
};

}  // namespace korvane
