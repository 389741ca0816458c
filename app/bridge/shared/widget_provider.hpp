#pragma once

#include <cstdint>
#include <optional>

#include "app/bridge/shared/trip.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// A writer of widget payloads, told by the widget service what the widgets should show. It
/// writes a payload only when it differs from the stored one.
class WidgetProvider {
 public:
  virtual ~WidgetProvider() = default;
  /// Idle: `rides` saved trips of `distance` metres and `time` seconds in all.
  virtual void statistics(std::int64_t rides, const trellium::IUnitsProvider& units,
                          double distance, double time) = 0;
  /// Recording: the trip's distance (m), all time (s) and last point's speed (m/s).
  virtual void tracking(const trellium::IUnitsProvider& units, double distance, double time,
                        double speed) = 0;
  virtual void paused() = 0;
  /// The newest trip's preview changed.
  virtual void reload() = 0;
  virtual void lastTrip(const std::optional<Trip>& trip) = 0;
};

}  // namespace korvane
