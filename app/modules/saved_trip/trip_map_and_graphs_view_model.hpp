#pragma once

// TripMapAndGraphsViewModel: what the saved-trip screens show about a trip's graphs: the graph
// of the selected option (speed or altitude), the points of the highest speed and altitude with
// their annotation texts, and the value, place, date and time of a picked graph entry.
//
// Invariants:
//  1. configure() must come before any other operation (a missing route, units or settings is a
//     programmer error and stops the program).
//  2. The speed and altitude entries and the two highest points are worked out once, on first
//     read, and then kept for the life of the view model (an empty result too); the altitude
//     entries are the speed entries with y = altitude in the display unit, so both graphs have
//     the same count, x values and points at every index.
//  3. describePoint() ignores an index the selected entries do not have. Its requests are
//     numbered; a completion arrives only for the latest request, so a late geocoding answer
//     never replaces a newer description. The coordinates path (the setting, or no geocoder
//     in the app) completes before it returns.
//  4. A request holds the view model weakly: an answer after it is gone is dropped.
// Main thread only: configure() and describePoint() assert it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/modules/saved_trip/trip_graph_configuration.hpp"
#include "app/modules/saved_trip/trip_point_geocoding.hpp"
#include "app/services/graph_data/route_graph_data_generator.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/location/location.hpp"
#include "platform/ui/screen.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

enum class TripMapAndGraphsGraphOption { speed, altitude };

/// The location, date and time texts of a picked point, already formatted.
struct LocationDescriptionViewModel {
  platform::AttributedString location;
  platform::AttributedString date;
  platform::AttributedString time;
};

struct TripPointDescription {
  platform::AttributedString value;
  platform::Coordinate2D coordinate;
  LocationDescriptionViewModel locationDescription;
};

/// The view model as the saved-trip screens hold it.
class TripMapAndGraphsViewModelInput {
 public:
  using DescriptionCompletion = std::function<void(const TripPointDescription&)>;

  virtual ~TripMapAndGraphsViewModelInput() = default;
  virtual void configure(trellium::RoutePtr route,
                         std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                         std::shared_ptr<const IMainSettings> settings) = 0;
  virtual TripMapAndGraphsGraphOption selectedGraphOption() const = 0;
  virtual void setSelectedGraphOption(TripMapAndGraphsGraphOption option) = 0;
  virtual TripGraphConfiguration graphConfiguration() = 0;
  virtual void describePoint(std::size_t index, DescriptionCompletion completion) = 0;
  virtual trellium::LocationPointPtr maxSpeedPoint() = 0;
  virtual trellium::LocationPointPtr maxAltitudePoint() = 0;
  virtual platform::AttributedString maxValueTitle() const = 0;
  virtual platform::AttributedString maxValueDescription(
      const trellium::LocationPoint& point) const = 0;
};

class TripMapAndGraphsViewModel final
    : public TripMapAndGraphsViewModelInput,
      public std::enable_shared_from_this<TripMapAndGraphsViewModel> {
 public:
  static constexpr double kAltitudeAxisMargin = 5;  // display units below a flat trip

  /// `geocoder` answers the address setting's location texts; it must not be null. The texts of
  /// a point's place and time grow with `screen`.
  TripMapAndGraphsViewModel(std::shared_ptr<TripPointGeocoding> geocoder,
                            const platform::Screen& screen);

  void configure(trellium::RoutePtr route,
                 std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                 std::shared_ptr<const IMainSettings> settings) override;
  TripMapAndGraphsGraphOption selectedGraphOption() const override { return selected_; }
  void setSelectedGraphOption(TripMapAndGraphsGraphOption option) override { selected_ = option; }
  TripGraphConfiguration graphConfiguration() override;
  void describePoint(std::size_t index, DescriptionCompletion completion) override;
  trellium::LocationPointPtr maxSpeedPoint() override;
  trellium::LocationPointPtr maxAltitudePoint() override;
  platform::AttributedString maxValueTitle() const override;
  platform::AttributedString maxValueDescription(
      const trellium::LocationPoint& point) const override;

  const std::vector<platform::charts::ChartDataEntry>& graphSpeedValues();
  const std::vector<platform::charts::ChartDataEntry>& graphAltitudeValues();
  /// The lowest value of the altitude axis, in the display unit.
  double altitudeAxisMinimum() const;

 private:
  const trellium::Route& route() const;
  const trellium::IUnitsProvider& units() const;
  const std::vector<platform::charts::ChartDataEntry>& selectedEntries();
  platform::AttributedString valueText(const trellium::LocationPoint& point,
                                       const platform::Color& color) const;
  /// Calls `done` with the location text of `coordinate`, at once or later.
  void locationText(platform::Coordinate2D coordinate,
                    std::function<void(platform::AttributedString)> done);
  void complete(std::uint64_t request, const trellium::LocationPoint& point,
                platform::AttributedString location, const DescriptionCompletion& completion);

  std::shared_ptr<TripPointGeocoding> geocoder_;
  double locationFontSize_;  // points
  trellium::RoutePtr route_;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider_;
  std::optional<RouteGraphDataGenerator> generator_;
  std::shared_ptr<const IMainSettings> settings_;
  std::optional<std::vector<platform::charts::ChartDataEntry>> speedValues_;
  std::optional<std::vector<platform::charts::ChartDataEntry>> altitudeValues_;
  std::optional<trellium::LocationPointPtr> maxSpeedPoint_;
  std::optional<trellium::LocationPointPtr> maxAltitudePoint_;
  TripMapAndGraphsGraphOption selected_ = TripMapAndGraphsGraphOption::speed;
  std::uint64_t latestRequest_ = 0;
};

}  // namespace korvane
