#pragma once

#include <span>
#include <string>

#include "app/services/export/text_output.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// One export format of a trip (CSV, GPX, KML). A format writes its document as a stream, so a
/// trip of a million points never has its whole text in memory.
class RouteExportStrategy {
 public:
  virtual ~RouteExportStrategy() = default;

  /// The file extension with its leading dot: ".csv", ".gpx", ".kml".
  virtual std::string fileExtension() const = 0;

  /// Writes the whole document of `route` with `points` (the trip's points in recording order;
  /// the route's own list may be empty when it is a header loaded without points) into
  /// `output`. Writing cannot fail here; a failing output records its own failure.
  virtual void write(const trellium::Route& route,
                     std::span<const trellium::LocationPointPtr> points,
                     TextOutput& output) const = 0;

  /// The whole document of a route that holds its points, as one text (small trips, tests).
  std::string content(const trellium::Route& route) const {
    StringTextOutput output;
    write(route, route.locationPointsArray(), output);
    return output.text();
  }
};

}  // namespace korvane
