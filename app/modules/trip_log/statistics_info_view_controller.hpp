#pragma once

// StatisticsInfoViewController: nine all-time figures over the trips it was given (times,
// distance, altitudes, speeds, the number of trips), computed once when the view loads; its
// more menu leads to the period report through onExport.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/kit/base_controller.hpp"
#include "app/kit/data_view_cell.hpp"
#include "tracking/route.hpp"
#include "tracking/statistics_calculator.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class IMainSettings;

/// What the statistics screen reads: the average-speed setting, the units of its figures, and
/// the device and screen it lays them out for.
struct StatisticsServices {
  std::shared_ptr<const IMainSettings> settings;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  ScreenEnvironment environment;
};

class StatisticsInfoViewController : public BaseController {
 public:
  static constexpr std::string_view typeName = "StatisticsInfoViewController";
  /// The accessibility identifier of the more button (the host taps it by).
  static constexpr std::string_view kMoreButtonIdentifier = "statistics.more";

  /// Adds the scene to the "TripLog" storyboard.
  static void registerScene();
  /// The screen for `routes`; `onExport` opens the report for a list of trips.
  static std::shared_ptr<StatisticsInfoViewController> make(
      StatisticsServices services, std::vector<trellium::RoutePtr> routes,
      std::function<void(const std::vector<trellium::RoutePtr>&)> onExport);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void localize() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotate() const override { return false; }
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::portrait();
  }

  /// The more menu: export the report, or cancel.
  void moreButtonAction();
  /// The figures shown (after the view loaded).
  const trellium::RoutesStatistics& statistics() const { return statistics_; }

  // Outlets, in the order they are laid out.
  std::weak_ptr<DataViewCell> allTimeCell;
  std::weak_ptr<DataViewCell> distanceCell;
  std::weak_ptr<DataViewCell> travelTimeCell;
  std::weak_ptr<DataViewCell> stoppedTimeCell;
  std::weak_ptr<DataViewCell> maxAltitudeCell;
  std::weak_ptr<DataViewCell> avgAltitudeCell;
  std::weak_ptr<DataViewCell> maxSpeedCell;
  std::weak_ptr<DataViewCell> avgSpeedCell;
  std::weak_ptr<DataViewCell> tripsCountCell;

 private:
  void fillValues();
  std::vector<std::shared_ptr<DataViewCell>> cellsInOrder() const;

  StatisticsServices services_;
  std::optional<std::vector<trellium::RoutePtr>> routes_;
  std::function<void(const std::vector<trellium::RoutePtr>&)> onExport_;
  trellium::RoutesStatistics statistics_;
};

}  // namespace korvane
