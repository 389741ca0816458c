#pragma once

#include <optional>
#include <string>

#include "platform/foundation/date.hpp"

namespace platform {

/// A time zone by its IANA identifier ("UTC", "Europe/Berlin"). A value; the zone rules come from
/// ICU's data. An identifier ICU does not know behaves as GMT (see `isKnown()`).
class TimeZone {
 public:
  explicit TimeZone(std::string identifier);

  /// The user's zone: the test override when one is set, else TZ (a leading ':' is ignored), else
  /// the zone the host is configured with.
  static TimeZone current();

  /// Pins `current()` for tests; nullopt goes back to the environment. Thread-safe.
  static void setCurrentOverride(std::optional<std::string> identifier);

  const std::string& identifier() const { return identifier_; }

  /// Whether ICU knows the identifier (an unknown one is treated as GMT).
  bool isKnown() const;

  /// Offset of local time from GMT at `date`, daylight saving included, in seconds.
  int secondsFromGMT(Date date) const;

  bool operator==(const TimeZone&) const = default;

 private:
  std::string identifier_;
};

}  // namespace platform
