#pragma once

// What every trip file format implements, and the page-by-page feed of points it writes from.

#include <functional>
#include <span>
#include <string>

#include "app/services/export/text_output.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// A page of a trip's points, in recording order.
using RoutePointPage = std::span<const trellium::LocationPointPtr>;
/// Hands a trip's points to `take` a page at a time, in recording order, and says whether it
/// could read them all. A page lives only during its call, so a trip read from the store or a
/// file page by page is never held whole.
using RoutePointFeed = std::function<bool(const std::function<void(RoutePointPage)>& take)>;

/// The feed of points already in memory: one page.
inline RoutePointFeed pointFeedOf(RoutePointPage points) {
  return [points](const std::function<void(RoutePointPage)>& take) {
    take(points);
    return true;
  };
}

/// One export format of a trip (CSV, GPX, KML). A format writes its document as a stream, so a
/// trip of a million points never has its whole text in memory.
class RouteExportStrategy {
 public:
  virtual ~RouteExportStrategy() = default;

  /// The file extension with its leading dot: ".csv", ".gpx", ".kml".
  virtual std::string fileExtension() const = 0;

  /// Writes the whole document of `route` with the points of `points` (the route's own list may
  /// be empty when it is a header loaded without points) into `output`, a page at a time and
  /// keeping no page. False when the feed could not give every point (the document is then not
  /// whole); a failing output records its own failure.
  virtual bool write(const trellium::Route& route, const RoutePointFeed& points,
                     TextOutput& output) const = 0;

  /// The whole document of a route that holds its points, as one text (small trips, tests).
  std::string content(const trellium::Route& route) const {
    StringTextOutput output;
    write(route, pointFeedOf(route.locationPointsArray()), output);
    return output.text();
  }
};

}  // namespace korvane
