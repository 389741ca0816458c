#pragma once

#include <memory>

#include "platform/foundation/time_zone.hpp"

namespace platform {

/// The offset of local time from GMT along a track, for one time zone. The points of a trip are
/// close together in time, so the offset of the last lookup is kept with the span between the
/// zone's transitions around it, and each later point inside that span costs a comparison.
/// Exact: a point beyond the span looks the zone up again.
///
/// Not thread-safe: one per user (an export, a report).
class TimeZoneOffsets {
 public:
  explicit TimeZoneOffsets(const TimeZone& zone);
  ~TimeZoneOffsets();
  TimeZoneOffsets(const TimeZoneOffsets&) = delete;
  TimeZoneOffsets& operator=(const TimeZoneOffsets&) = delete;

  /// Seconds to add to UTC to get local time at `unixSeconds` (daylight saving included).
  int secondsFromGMT(double unixSeconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
