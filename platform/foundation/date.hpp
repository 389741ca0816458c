#pragma once

#include <compare>

namespace platform {

/// A span of time in seconds.
using TimeInterval = double;

/// An absolute instant: seconds since 2001-01-01 00:00:00 UTC, the reference date
/// every stored time of the app uses.
struct Date {
  /// Seconds between the Unix epoch and the reference date.
  static constexpr TimeInterval kUnixEpochOffset = 978307200.0;

  TimeInterval sinceReferenceDate = 0;  // seconds since 2001-01-01 00:00:00 UTC

  static constexpr Date fromUnixTime(double unixSeconds) {
    return Date{unixSeconds - kUnixEpochOffset};
  }
  constexpr double unixTime() const { return sinceReferenceDate + kUnixEpochOffset; }

  constexpr Date addingTimeInterval(TimeInterval seconds) const {
    return Date{sinceReferenceDate + seconds};
  }
  constexpr TimeInterval timeIntervalSince(Date other) const {
    return sinceReferenceDate - other.sinceReferenceDate;
  }

  constexpr auto operator<=>(const Date&) const = default;
};

}  // namespace platform
