#pragma once

// TripDataView: the tablet trip screen's data panel: the time summary, the travel time, the
// maximum speed, the stopped time, the average speed, the altitude, the distance, the heading as
// a compass direction and the current location (coordinates, or a reverse-geocoded street line).
// It subscribes to nothing: the trip screen hands it the recorder's routes and state and the
// location points. Values follow the trip value rules at fixed sizes (28 and 14 points);
// altitudes have no fraction digits.
//
// Design note.
//  1. The panel keeps no trip state: every value comes from the last call. Heading, altitude and
//     location are not reset when a trip ends; they follow the points the screen forwards.
//  2. Geocoder answers apply only to the latest request; a failure is logged and the previous
//     location text stays.

#include <memory>
#include <string_view>
#include <vector>

#include "app/kit/data_view_cell.hpp"
#include "app/kit/xib_view.hpp"
#include "app/services/reverse_geocode.hpp"
#include "platform/ui/label.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class IUserSettings;

/// What the tablet's data panel reads: the units, the average-speed and location settings, and
/// where street names come from (`geocode` may be empty: coordinates) and failures go.
struct TripDataServices {
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<trellium::ILogWriter> log;
  ReverseGeocode geocode;
};

class TripDataView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "TripDataView";
  static constexpr double kValueSize = 28;     // points
  static constexpr double kUnitSize = 14;      // points
  static constexpr double kHeadingSize = 28;   // points
  static constexpr double kLocationSize = 12;  // points

  /// Adds the nib to the app bundle's nibs.
  static void registerNib();
  /// The panel with its nib loaded, its titles set and the app's geocoder.
  static std::shared_ptr<TripDataView> create(const platform::Rect& frame = {});

  using XibView::XibView;
  std::string_view typeName() const override { return kTypeName; }

  // --- outlets (weak: the content view owns them) ---
  std::weak_ptr<DataViewCell> timeSummaryCell;
  std::weak_ptr<DataViewCell> travelTimeCell;
  std::weak_ptr<DataViewCell> maxSpeedCell;
  std::weak_ptr<DataViewCell> stoppedTimeCell;
  std::weak_ptr<DataViewCell> avgSpeedCell;
  std::weak_ptr<DataViewCell> altitudeCell;
  std::weak_ptr<DataViewCell> distanceCell;
  std::weak_ptr<platform::Label> headingTitle;
  std::weak_ptr<platform::Label> headingValue;
  std::weak_ptr<platform::Label> locationTitle;
  std::weak_ptr<platform::Label> locationValue;

  /// Sets what the panel reads (before it shows any value).
  void setServices(TripDataServices services);

  /// The six route values.
  void update(const trellium::Route& route);
  /// Heading, altitude and location.
  void update(const trellium::LocationPoint& point);
  /// The location text alone.
  void updateData(platform::Coordinate2D coordinate);
  /// Dims the six route cells; the altitude keeps its look.
  void setDisabled(bool disabled);
  void resetRouteValues();
  void resetLocationValues();

  void awakeFromNib() override;
  void layoutSubviews() override;

 private:
  void setupTitles();
  std::vector<std::shared_ptr<DataViewCell>> routeCells() const;
  void showLocation(const std::string& text);

  TripDataServices services_;
  LatestAddressLookup addressLookup_;
};

}  // namespace korvane
