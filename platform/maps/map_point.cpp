#include "platform/maps/map_point.hpp"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kRadiansPerDegree = kPi / 180.0;

// WGS84 ellipsoid.
constexpr double kEquatorialRadius = 6378137.0;  // metres
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kEccentricitySquared = kFlattening * (2.0 - kFlattening);

// The Mercator ordinate of a map point's y, radians: psi = asinh(tan(latitude)).
double mercatorOrdinate(double y) {
  return kPi * (1.0 - 2.0 * y / kMapWorldSize);
}

// Sine and cosine of the latitude at a map point's y, from one exponential: with t = e^-|psi|,
// sin(latitude) = tanh(psi) = +-(1 - t^2) / (1 + t^2) and cos(latitude) = sech(psi) =
// 2t / (1 + t^2). Exact algebra, so no inverse trigonometric function is needed.
struct LatitudeTrig {
  double sin;
  double cos;
};
LatitudeTrig latitudeTrig(double y) {
  const double psi = mercatorOrdinate(y);
  const double t = std::exp(-std::abs(psi));
  const double t2 = t * t;
  const double sinAbs = (1.0 - t2) / (1.0 + t2);
  return LatitudeTrig{psi < 0 ? -sinAbs : sinAbs, 2.0 * t / (1.0 + t2)};
}

double geodesicMeters(MapPoint a, MapPoint b) {
  const Coordinate2D from = coordinateForMapPoint(a);
  const Coordinate2D to = coordinateForMapPoint(b);
  double meters = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude,
                                           meters);
  return meters;
}

}  // namespace

MapPoint mapPointForCoordinate(Coordinate2D coordinate) {
  const double latitude =
      std::clamp(coordinate.latitude, -kMercatorLatitudeLimit, kMercatorLatitudeLimit);
  const double sinLatitude = std::sin(latitude * kRadiansPerDegree);
  return MapPoint{
      (coordinate.longitude + 180.0) / 360.0 * kMapWorldSize,
      (0.5 - std::atanh(sinLatitude) / (2.0 * kPi)) * kMapWorldSize,
  };
}

Coordinate2D coordinateForMapPoint(MapPoint point) {
  return Coordinate2D{
      std::atan(std::sinh(mercatorOrdinate(point.y))) * kDegreesPerRadian,
      point.x / kMapWorldSize * 360.0 - 180.0,
  };
}

double metersBetweenMapPoints(MapPoint a, MapPoint b) {
  // Local ellipsoidal formula: at the mid-latitude the ellipsoid is replaced by its meridian
  // (M) and prime-vertical (N) radii of curvature, giving north and east legs in metres.
  // The flat sum of their squares errs by about (d / R)^2 * tan^2(latitude), up to 1.3e-7
  // near the Mercator limit, so the second-order term of the spherical law of cosines is
  // subtracted; what remains is of order e^2 (d / R)^2, far below 4e-8 for a kilometre.
  // Everything comes from the sines and cosines of the two latitudes (one exponential each):
  // the latitude difference by its sine, the mid-latitude by half-angle formulas.
  const LatitudeTrig p1 = latitudeTrig(a.y);
  const LatitudeTrig p2 = latitudeTrig(b.y);
  const double sinDelta = p2.sin * p1.cos - p2.cos * p1.sin;  // sin(latitude2 - latitude1)
  const double cosDelta = p1.cos * p2.cos + p1.sin * p2.sin;
  const double cosSum = p1.cos * p2.cos - p1.sin * p2.sin;  // cos(latitude1 + latitude2)
  const double sinSum = p1.sin * p2.cos + p1.cos * p2.sin;
  const double cosMid = std::sqrt(0.5 * (1.0 + cosSum));  // mid-latitude is within +-90 deg
  // A step longer than about 6 km in latitude, or one between the poles (beyond the map),
  // goes to the geodesic before any division by a vanishing cosine.
  if (!(std::abs(sinDelta) < 1e-3 && cosDelta > 0 && cosMid > 1e-3)) return geodesicMeters(a, b);
  const double sinMid = sinSum / (2.0 * cosMid);
  // asin by its series: the next term is below 1e-19 of the angle for |x| < 1e-3.
  const double x2 = sinDelta * sinDelta;
  const double deltaLatitude = sinDelta * (1.0 + x2 * (1.0 / 6.0 + x2 * (3.0 / 40.0)));
  const double deltaLongitude = (b.x - a.x) * (2.0 * kPi / kMapWorldSize);

  const double sin2 = sinMid * sinMid;
  const double w2 = 1.0 - kEccentricitySquared * sin2;
  const double primeVertical = kEquatorialRadius / std::sqrt(w2);             // N
  const double meridian = primeVertical * (1.0 - kEccentricitySquared) / w2;  // M
  const double east = primeVertical * cosMid * deltaLongitude;
  const double north = meridian * deltaLatitude;
  const double east2 = east * east;
  const double north2 = north * north;
  const double flat2 = east2 + north2;
  if (flat2 > kLocalDistanceLimit * kLocalDistanceLimit) return geodesicMeters(a, b);
  const double correction = (sin2 * east2 + (1.0 + 2.0 * sin2) * north2) * east2 /
                            (12.0 * cosMid * cosMid * meridian * primeVertical);
  return std::sqrt(flat2 - correction);
}

}  // namespace platform
