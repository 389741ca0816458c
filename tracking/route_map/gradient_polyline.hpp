#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/maps/overlay.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route_map/route_map_types.hpp"

namespace trellium {

/// The map overlay of a route line: per point, its vertex and what its renderer needs to colour
/// it. The vertices are the points' coordinates in order, projected once when it is made; the
/// values and kinds are copied out of the points then, so a line keeps no point alive and its
/// renderer reads flat arrays (a saved trip may have a million points). The fields are set
/// before the overlay is added to a map and not changed afterwards, so renderers read them
/// without a lock; a line that continues this one (on the thread that draws the map) extends
/// the lists they share past this line's points and changes none of them but the kind of this
/// line's last point, which it sets to that point's kind now.
///
/// A trip being recorded is drawn again as it grows: a line made from the line before it
/// (continuing()) shares its vertices, values and kinds (platform::Polyline) and adds only the
/// new points, so the map holds one list of them, not a copy per drawing.
class GradientPolyline : public platform::Polyline {
 public:
  GradientPolyline(std::span<const LocationPointPtr> locationPoints,
                   std::vector<platform::Color> colors, RouteDisplayType displayType);

  /// The line of `locationPoints`, which begin with the points `earlier` was made of (the same
  /// points, only the last of which may have changed its kind since: a pause marks it), with
  /// `earlier`'s colours and display type. Reads only the points `earlier` does not hold, and
  /// the kind of its last one.
  static std::shared_ptr<GradientPolyline> continuing(
      const GradientPolyline& earlier, std::span<const LocationPointPtr> locationPoints);

  std::size_t pointCount() const { return count_; }
  /// The kind of point `index`, in route order.
  PointType pointType(std::size_t index) const { return track_->kinds[index]; }
  /// The speed (m/s) or the altitude (metres) of point `index`, by the display type.
  double value(std::size_t index) const { return track_->values[index]; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  RouteDisplayType displayType() const { return displayType_; }

  /// The value that maps to the first colour (m/s or metres).
  double minValue = 0;
  /// The value that maps to the last colour (m/s or metres).
  double maxValue = 0;
  /// How wide the line is drawn; none draws nothing.
  std::optional<RouteLineWidthType> lineWidthType;

 private:
  struct Vertices;
  struct Track {
    std::vector<double> values;    // route order: m/s or metres
    std::vector<PointType> kinds;  // route order
  };
  GradientPolyline(Vertices vertices, std::vector<platform::Color> colors,
                   RouteDisplayType displayType);
  GradientPolyline(const GradientPolyline& earlier, Vertices added);

  std::shared_ptr<Track> track_;  // shared with the lines this one continues or is continued by
  std::size_t count_ = 0;         // the points of track_ that are this line's
  std::vector<platform::Color> colors_;  // low value to high value
  RouteDisplayType displayType_;
};

}  // namespace trellium
