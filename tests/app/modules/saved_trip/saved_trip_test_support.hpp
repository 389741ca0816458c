/*
 * Builds what a trip graph view model needs from a few numbers: settings held in memory, points,
 * routes and a geocoder that answers only when told to. graphViewModel ties them together: it
 * creates the model with a geocoder and a screen of the given profile, then configures it with the
 * route and the settings. The units provider and the model get the same settings object the test
 * holds. Routes come from graphRoute directly, or from sampleDrive, which reads a GPX file and
 * ends in graphRoute as well.
 */
#pragma once

// Trips, settings and a scripted geocoder for the saved-trip graph tests; the replayed sample
// drive as a saved trip.

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::testing {

// Only the units and the location type are stored. The other setters drop their argument, so after
// setting the average speed to overall it still reads moving.
class GraphSettings final : public IMainSettings {
 public:
  trellium::Units units = trellium::Units::km;
  SettingsLocationType location = SettingsLocationType::coordinates;

  trellium::Units speedUnitType() const override { return units; }
  void setSpeedUnitType(trellium::Units value) override { units = value; }
  SettingsAverageSpeedType averageSpeedType() const override {
    return SettingsAverageSpeedType::moving;
  }
  void setAverageSpeedType(SettingsAverageSpeedType) override {}
  SettingsLocationType locationType() const override { return location; }
  void setLocationType(SettingsLocationType value) override { location = value; }
  OrientationLockType orientationLockType() const override { return OrientationLockType::auto_; }
  void setOrientationLockType(OrientationLockType) override {}
  bool isICloudSyncEnabled() const override { return false; }
  void setIsICloudSyncEnabled(bool) override {}
};

/// Keeps every request until the test answers it, in any order.
class ScriptedGeocoder final : public TripPointGeocoding {
 public:
  struct Request {
    platform::Coordinate2D coordinate;
    Completion completion;
  };
  std::vector<Request> requests;
  bool available = true;  // false: an app without a geocoder

  // Nothing completes inside this call. The position in `requests` is the number `answer` takes,
  // and answered requests stay in the list, so later numbers do not shift.
  void geocode(platform::Coordinate2D coordinate, Completion completion) override {
    requests.push_back({coordinate, std::move(completion)});
  }
  bool isAvailable() const override { return available; }
  // A number without a request throws std::out_of_range; std::nullopt is handed on as it is and
  // stands for a failed lookup.
  void answer(std::size_t request, std::optional<std::vector<std::string>> lines) {
    requests.at(request).completion(std::move(lines));
  }
};

inline trellium::LocationPointPtr graphPoint(double t, double speed, double altitude,
                                             platform::Coordinate2D at = {47.3720, 8.5410}) {
  return std::make_shared<trellium::LocationPoint>(trellium::PointType::moving(), t, 3, 5, speed,
                                                   altitude, at, 0);
}

inline trellium::RoutePtr graphRoute(std::vector<trellium::LocationPointPtr> points, double allTime,
                                     double creationTime = 0) {
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  // The info reads the points here, before the call below moves them into the route.
  trellium::RouteAdditionalInfo info =
      points.empty() ? trellium::RouteAdditionalInfo(std::span<const trellium::LocationPointPtr>{},
                                                     *calculator)
                     : trellium::RouteAdditionalInfo(points, *calculator);
  return std::make_shared<trellium::Route>(calculator, info,
                                           std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0),
                                           std::move(points), creationTime);
}

/// The sample drive's fixes as a saved trip, created at its first fix.
inline trellium::RoutePtr sampleDrive() {
  const auto read = platform::readGpxFile(std::filesystem::path(KORVANE_SOURCE_DIR) /
                                          "resources/samples/sample_drive.gpx");
  std::vector<trellium::LocationPointPtr> points;
  for (const auto& location : read.locations) {
    points.push_back(std::make_shared<trellium::LocationPoint>(location));
  }
  // The file must hold at least one fix, since front and back need a non-empty vector. Both times
  // are read before the points are moved: fixes from 1000 to 1600 give a total of 600 and a
  // creation time of 1000.
  const double start = points.front()->timestamp();
  const double allTime = points.back()->timestamp() - start;
  return graphRoute(std::move(points), allTime, start);
}

/// A view model of `route` in the settings' units, for the screen of `profile`.
inline std::shared_ptr<TripMapAndGraphsViewModel> graphViewModel(
    const trellium::RoutePtr& route, const std::shared_ptr<GraphSettings>& settings,
    std::shared_ptr<TripPointGeocoding> geocoder = std::make_shared<ScriptedGeocoder>(),
    const platform::DeviceProfile& profile = platform::DeviceProfile::phone()) {
  // A caller that leaves out the geocoder gets one it cannot reach, so a test that waits for
  // addresses has to pass its own.
  auto model =
      std::make_shared<TripMapAndGraphsViewModel>(std::move(geocoder), platform::Screen(profile));
  model->configure(route, std::make_shared<trellium::UnitsProvider>(settings), settings);
  return model;
}

}  // namespace korvane::testing
