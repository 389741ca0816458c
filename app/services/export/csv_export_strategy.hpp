#pragma once

#include <memory>

#include "app/services/export/csv_export_measure_info_description.hpp"
#include "app/services/export/route_export_strategy.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {

/// A trip as a CSV file, one row per point:
///
///   Date, Time, Elapsed time (sec), Distance (km), Speed (km/h), Latitude, Longitude, ...
///   13/03/23, 10:11 AM GMT+1, 0, 0.0, 36.0, 52.52, 13.405, 5.0, 34.0
///
/// Cells joined by ", ", lines by a line feed, none after the last line; cells are never
/// quoted (they hold numbers and dates only). Dates and times are in the locale and time zone
/// given at creation (the device's by default); numbers follow NumberText. The distance is a
/// running total that adds nothing for a step that starts at a pause point. Stateless between
/// calls; not to be shared between threads while writing.
class CSVExportStrategy final : public RouteExportStrategy {
 public:
  CSVExportStrategy(
      CSVExportMeasureInfoDescription measureInfoDescription,
      std::shared_ptr<const trellium::ILocationPointCalculator> locationPointCalculator,
      platform::Locale locale = platform::Locale::current(),
      platform::TimeZone timeZone = platform::TimeZone::current());

  std::string fileExtension() const override { return ".csv"; }
  bool write(const trellium::Route& route, const RoutePointFeed& points,
             TextOutput& output) const override;

  const CSVExportMeasureInfoDescription& measureInfoDescription() const {
    return measureInfoDescription_;
  }

 private:
  CSVExportMeasureInfoDescription measureInfoDescription_;
  std::shared_ptr<const trellium::ILocationPointCalculator> locationPointCalculator_;
  platform::Locale locale_;
  platform::TimeZone timeZone_;
};

}  // namespace korvane
