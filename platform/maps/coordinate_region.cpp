#include "platform/maps/coordinate_region.hpp"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

double latitudeAt(double y) {
  return coordinateForMapPoint(MapPoint{0, y}).latitude;
}

// The latitude span of a rect `height` high centred on `centerY`.
double latitudeSpan(double centerY, double height) {
  return latitudeAt(centerY - height / 2) - latitudeAt(centerY + height / 2);
}

// The height at which latitudeSpan reaches `span`: the span grows with the height, so halving
// the interval 64 times narrows it below a millionth of a map point.
double heightForLatitudeSpan(double centerY, double span) {
  if (!(span > 0)) return 0;
  double low = 0;
  double high = kMapWorldSize;
  if (latitudeSpan(centerY, high) <= span) return high;
  for (int step = 0; step < 64; ++step) {
    const double middle = (low + high) / 2;
    (latitudeSpan(centerY, middle) < span ? low : high) = middle;
  }
  return (low + high) / 2;
}

enum class DegreeDirection { northSouth, eastWest };

// Metres per degree at `center`, north-south or east-west, over a step small enough for the
// ellipsoid to be flat across it.
constexpr double kMeasuringStep = 0.01;  // degrees
double metersPerDegree(Coordinate2D center, DegreeDirection direction) {
  const double half = kMeasuringStep / 2;
  const bool northSouth = direction == DegreeDirection::northSouth;
  const Coordinate2D a = northSouth ? Coordinate2D{center.latitude - half, center.longitude}
                                    : Coordinate2D{center.latitude, center.longitude - half};
  const Coordinate2D b = northSouth ? Coordinate2D{center.latitude + half, center.longitude}
                                    : Coordinate2D{center.latitude, center.longitude + half};
  return metersBetweenMapPoints(mapPointForCoordinate(a), mapPointForCoordinate(b)) /
         kMeasuringStep;
}

}  // namespace

bool CoordinateRegion::isFinite() const {
  return std::isfinite(center.latitude) && std::isfinite(center.longitude) &&
         std::isfinite(span.latitudeDelta) && std::isfinite(span.longitudeDelta);
}

CoordinateRegion regionForMapRect(const MapRect& rect) {
  return CoordinateRegion{
      coordinateForMapPoint(rect.center()),
      CoordinateSpan{latitudeAt(rect.minY()) - latitudeAt(rect.maxY()),
                     rect.size.width / kMapWorldSize * 360.0},
  };
}

MapRect mapRectForRegion(const CoordinateRegion& region) {
  const MapPoint center = mapPointForCoordinate(region.center);
  const double width = std::max(0.0, region.span.longitudeDelta) / 360.0 * kMapWorldSize;
  const double height = heightForLatitudeSpan(center.y, region.span.latitudeDelta);
  return MapRect::make(center.x - width / 2, center.y - height / 2, width, height);
}

CoordinateRegion regionWithDistance(Coordinate2D center, double latitudeMeters,
                                    double longitudeMeters) {
  return CoordinateRegion{
      center,
      CoordinateSpan{latitudeMeters / metersPerDegree(center, DegreeDirection::northSouth),
                     longitudeMeters / metersPerDegree(center, DegreeDirection::eastWest)},
  };
}

}  // namespace platform
