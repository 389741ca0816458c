#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date_formatter.hpp"
#include "tracking/location_point.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_additional_info.hpp"
#include "tracking/route_time_info.hpp"

namespace trellium {

/// One trip: its identity (fixed at creation), name, times, points and their statistics.
///
/// Invariants:
///  1. locationPointsArray() and additionalInfo() change only together, through setPoints()
///     (full computation) and append() (incremental update), so once a route has been given
///     its points the statistics describe exactly those points. The constructor stores what
///     it is given unchecked: a route rebuilt from a stored header has statistics and no
///     points until setPoints().
///  2. routeID, creationTime and defaultName never change; the calculator and the time info
///     are never null.
/// Points are shared with the tracker and the screens; the time info is shared with the
/// recorder, which adds to it every second. Not thread-safe.
class Route {
 public:
  /// Pattern of defaultName, in the device's locale and time zone.
  static constexpr std::string_view kDefaultNamePattern = "MMM dd, yyyy hh:mm:ss a";

  /// The one formatter of default names, created on first use with the device's locale and
  /// time zone. Immutable and thread-safe.
  static const platform::DateFormatter& sharedNameFormatter();

  /// Stores everything as given (nothing is recomputed); derives routeID, defaultName and
  /// name from `creationTime`. With the shared formatter the default name is made when first
  /// read: a list of stored trips, which carry their names, never formats one. Tests pass their
  /// own `nameFormatter` to pin locale and zone; it is used at once, so it need not outlive the
  /// route.
  Route(std::shared_ptr<ILocationPointCalculator> pointCalculator,
        RouteAdditionalInfo additionalInfo, std::shared_ptr<RouteTimeInfo> timeInfo,
        std::vector<LocationPointPtr> points, double creationTime,
        const platform::DateFormatter& nameFormatter = sharedNameFormatter());

  /// `creationTime` truncated toward zero. Callers pass current or stored times; a corrupt
  /// stored time still gives a defined identifier: NaN and times at or below -1 give 0,
  /// times at or above 2^64 the largest identifier.
  static std::uint64_t routeIdentifier(double creationTime);

  /// The creation time a new trip started at `now` takes so that no other trip is replaced:
  /// `now` itself when its identifier is free, else the next whole second whose identifier
  /// `isTaken` does not name (identifier = creation second still holds). A trip started in the
  /// same second as a saved one thus begins a moment later on paper, never on top of it.
  static double firstFreeCreationTime(double now,
                                      const std::function<bool(std::uint64_t)>& isTaken);

  std::uint64_t routeID() const { return routeID_; }
  double creationTime() const { return creationTime_; }
  const std::string& defaultName() const;

  /// The name given, else the default name.
  const std::string& name() const { return name_ ? *name_ : defaultName(); }
  void setName(std::string name) { name_ = std::move(name); }

  const std::shared_ptr<RouteTimeInfo>& timeInfo() const { return timeInfo_; }
  /// Replaces the time info; a null one is a programmer error and stops the program.
  void setTimeInfo(std::shared_ptr<RouteTimeInfo> timeInfo);

  const RouteAdditionalInfo& additionalInfo() const { return additionalInfo_; }
  const std::vector<LocationPointPtr>& locationPointsArray() const { return points_; }
  const std::shared_ptr<ILocationPointCalculator>& pointCalculator() const {
    return pointCalculator_;
  }

  /// Replaces the points and recomputes the statistics over all of them.
  void setPoints(std::vector<LocationPointPtr> points);

  /// Updates the statistics from the new point and the current last point, then adds it.
  void append(LocationPointPtr point);

  /// Identity, name, times, statistics and every point, for log lines only.
  std::string debugDescription() const;

 private:
  std::uint64_t routeID_;
  double creationTime_;                             // seconds since 2001-01-01 00:00:00 UTC
  mutable std::optional<std::string> defaultName_;  // made on first read
  std::optional<std::string> name_;                 // none: the default name
  std::shared_ptr<RouteTimeInfo> timeInfo_;
  RouteAdditionalInfo additionalInfo_;
  std::vector<LocationPointPtr> points_;  // in time order
  std::shared_ptr<ILocationPointCalculator> pointCalculator_;
};

using RoutePtr = std::shared_ptr<Route>;

}  // namespace trellium
