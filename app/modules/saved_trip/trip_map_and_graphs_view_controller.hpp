#pragma once

// TripMapAndGraphsViewController: the phone's full-screen view of one saved trip's route and
// graph: a MapControlView above (the route map with close, settings, fit, maximum and expand
// buttons) and a TripGraphContainer below (speed or altitude, the picker graph and the picked
// point's description). Presented full screen by the trip-log coordinator, normally with the
// complete route from the info screen, or with a header for the last-trip actions.
//
// Invariants:
//  1. The graph area is kGraphHeight plus the bottom safe-area inset, or taller where that would
//     leave the chart less than kMinimumChartHeight (a short screen: the map gives up the rest),
//     or 0 while the map is expanded; it is worked out again on every layout and safe-area
//     change.
//  2. The map type is the latest value of mapTypeObserver, which starts at the muted standard
//     type on every opening; it is never stored in the settings.
//  3. Point descriptions arrive through the view model, which drops all but the latest
//     request's; the completion holds the screen weakly and does nothing once it is gone.
// A missing outlet, viewModel, mapTypeObserver or onClose stops the program.

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/status_bar_placeholder_view.hpp"
#include "app/modules/maps/map_type_observable.hpp"
#include "app/modules/saved_trip/map_control_view.hpp"
#include "app/modules/saved_trip/saved_trip_view_controller.hpp"
#include "app/modules/saved_trip/trip_graph_container.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace korvane {

class TripMapAndGraphsViewController : public SavedTripViewController,
                                       public MapControlViewDelegate,
                                       public TripGraphContainerDelegate {
 public:
  static constexpr std::string_view typeName = "TripMapAndGraphsViewController";
  static constexpr double kGraphHeight = 350;  // points above the bottom safe-area inset
  /// The least chart height whose value labels stand clear of each other and of the unit.
  static constexpr double kMinimumChartHeight = 80;  // points
  static constexpr std::array<TripMapAndGraphsGraphOption, 2> availableGraphOptions = {
      TripMapAndGraphsGraphOption::speed, TripMapAndGraphsGraphOption::altitude};

  /// Adds the scene to the "TripLog" storyboard (the phone's only).
  static void registerScene();
  static std::shared_ptr<TripMapAndGraphsViewController> make(SavedTripServices services);

  // Outlets.
  std::weak_ptr<MapControlView> mapControlView;
  std::weak_ptr<TripGraphContainer> tripGraph;
  std::weak_ptr<platform::LayoutConstraint> graphHeightConstraint;
  std::weak_ptr<StatusBarPlaceholderView> statusBarPlaceholder;

  std::shared_ptr<TripMapAndGraphsViewModelInput> viewModel;
  std::shared_ptr<MapTypeObservable> mapTypeObserver;
  std::function<void()> onClose;
  std::function<void()> onMapSettings;

  void layoutGraphHeight();
  void updateStatusBarPlaceholder(platform::MapType type);
  void mapTypeDidChange(platform::MapType type);
  void showPointDescription(const TripPointDescription& description);

  // The map control's delegate.
  std::shared_ptr<MapControlView> controlView() const override { return mapControlView.lock(); }
  const std::function<void()>& closeHook() const override { return onClose; }
  const std::function<void()>& mapSettingsHook() const override { return onMapSettings; }
  void centerRoute() override;
  void toggleMapExpanded() override;
  void updateMaxValueAnnotation() override;
  // The graph container's delegate.
  void didSelectGraphOption(std::size_t index) override;
  void didSelectEntry(std::size_t index) override;

  void routeDidLoad() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewSafeAreaInsetsDidChange() override;
  platform::StatusBarStyle preferredStatusBarStyle() const override;

 private:
  /// Fits routes below the status-bar band with room for a callout raised over a flag.
  void keepFittedRouteBelowTheBand();
  std::shared_ptr<MapControlView> control() const;
  std::shared_ptr<TripGraphContainer> graph() const;
  TripMapAndGraphsViewModelInput& model() const;

  platform::Subscription mapTypeSubscription_;
};

}  // namespace korvane
