#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "platform/maps/map_point.hpp"
#include "tracking/location_point.hpp"
#include "tracking/location_point_calculator.hpp"

namespace trellium {

/// The statistics of a route's points. A value: the route replaces it as a whole on every
/// change (setPoints computes it over the full list, append updates it from the new point
/// and the last point alone).
///
/// Invariants of a computed value (full computation, or updates chained from one):
///  1. It describes exactly the list it was computed over, with the first point setting
///     every extreme, so a trip whose altitudes are all negative has a negative maximum.
///  2. averageSpeedMoving is the sum of the moving points' speeds, added in list order,
///     divided by their count; the tally behind it travels with the value, so appending
///     points one by one gives bit for bit the mean setPoints gives over the same list.
///  3. Every value is finite: a value that is not (NaN, infinity), or one that would carry a
///     sum past the largest double (a corrupt speed of 1e308), is left out of the extremes,
///     sums and mean alike; a moving point whose speed is left out is not counted either.
/// A value built from its twelve numbers (a stored header) carries no tally; the first
/// append counts the moving points of the list once and goes on from there.
class RouteAdditionalInfo {
 public:
  /// Starting value of the minimums over an empty list.
  static constexpr double kLargestValue = std::numeric_limits<double>::max();

  /// All twelve values 0: a new recording's statistics before its first point.
  RouteAdditionalInfo() = default;

  RouteAdditionalInfo(double distance, double minX, double maxX, double minY, double maxY,
                      double minSpeed, double maxSpeed, double averageSpeedMoving,
                      double minElevation, double maxElevation, double totalAscent,
                      double totalDescent);

  /// The full computation over `points` in order. An empty list gives distance, ascent,
  /// descent and average 0, the minimums kLargestValue and the maximums 0.
  RouteAdditionalInfo(std::span<const LocationPointPtr> points,
                      const ILocationPointCalculator& calculator);

  /// The statistics once `point` is appended to `pointsBefore`, the list these statistics
  /// describe. Reads only the last point of the list (and the tally), never rescans it.
  RouteAdditionalInfo appending(const LocationPoint& point,
                                std::span<const LocationPointPtr> pointsBefore,
                                const ILocationPointCalculator& calculator) const;

  /// Mean of the lowest and highest altitude, metres.
  double averageElevation() const { return (minElevation + maxElevation) / 2; }

  /// Compares distance through maxElevation; ascent and descent are left out because a
  /// stored trip header keeps neither, and statistics rebuilt from one must still match.
  bool operator==(const RouteAdditionalInfo& other) const;

  /// Field per line, for log lines only.
  std::string debugDescription() const;

  double distance = 0;            // metres travelled
  double minX = 0;                // map points (see platform::MapPoint), x grows eastwards
  double maxX = 0;                // map points
  double minY = 0;                // map points, y grows southwards
  double maxY = 0;                // map points
  double minSpeed = 0;            // m/s
  double maxSpeed = 0;            // m/s
  double averageSpeedMoving = 0;  // m/s, mean over the moving points
  double minElevation = 0;        // metres
  double maxElevation = 0;        // metres
  double totalAscent = 0;         // metres climbed between consecutive moving steps
  double totalDescent = 0;        // metres descended between consecutive moving steps

 private:
  // What the running mean of the moving points' speeds is made of.
  struct MovingSpeedTally {
    std::size_t pointsCovered = 0;  // length of the list the statistics describe
    std::size_t movingPoints = 0;
    double speedSum = 0;  // m/s, summed in list order
    // The last point's coordinate and its projection, so that an append projects only the
    // new point; used only while the last point still has that coordinate.
    std::optional<platform::Coordinate2D> lastCoordinate;  // degrees
    platform::MapPoint lastMapPoint;
  };

  MovingSpeedTally tallyBefore(std::span<const LocationPointPtr> pointsBefore) const;
  /// Adds a moving point's speed to the tally; false when it is left out (invariant 3).
  static bool countMovingSpeed(MovingSpeedTally& tally, double speed);
  void foldExtremes(const LocationPoint& point, platform::MapPoint mapPoint, bool isFirstPoint);
  void addStep(const LocationPoint& point, platform::MapPoint mapPoint,
               const LocationPoint& previous, platform::MapPoint previousMapPoint,
               const ILocationPointCalculator& calculator);

  std::optional<MovingSpeedTally> tally_;
};

}  // namespace trellium
