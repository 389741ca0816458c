/*
 * Keeps a zone as its identifier alone and builds an ICU zone from it whenever a question needs
 * the rules. current() takes the first source that yields a name, and the pinned override is read
 * before the environment.
 */
#include "platform/foundation/time_zone.hpp"

#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>

#include "platform/foundation/locale.hpp"

namespace platform {
namespace {

// A function-local static is built on first use, so callers do not depend on the order of static
// initialisation.
EnvironmentOverride& currentOverride() {
  static EnvironmentOverride slot;
  return slot;
}

std::string hostZoneIdentifier() {
  // The caller owns the zone ICU returns, hence the unique_ptr.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  std::string result;
  if (zone) zone->getID(id).toUTF8String(result);
  return result.empty() ? "UTC" : result;
}

}  // namespace

TimeZone::TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}

TimeZone TimeZone::current() {
  if (std::optional<std::string> pinned = currentOverride().get()) return TimeZone(*pinned);
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && *tz == ':') ++tz;
  if (tz != nullptr && *tz != '\0') return TimeZone(tz);
  return TimeZone(hostZoneIdentifier());
}

void TimeZone::setCurrentOverride(std::optional<std::string> identifier) {
  currentOverride().set(std::move(identifier));
}

bool TimeZone::isKnown() const {
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier_)));
  // ICU answers an unknown identifier with its unknown zone rather than null, so the comparison is
  // what detects it.
  return zone && *zone != icu::TimeZone::getUnknown();
}

int TimeZone::secondsFromGMT(Date date) const {
  // A zone object of our own per call: ICU zones are cheap to make and this keeps the value free of
  // shared mutable state.
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier_)));
  UErrorCode status = U_ZERO_ERROR;
  int32_t rawOffset = 0;
  int32_t dstOffset = 0;
  // ICU takes milliseconds; false says the time is UTC, not local. Berlin in summer yields 3600000
  // + 3600000, so 7200 seconds.
  zone->getOffset(date.unixTime() * 1000.0, false, rawOffset, dstOffset, status);
  if (U_FAILURE(status)) return 0;
  return (rawOffset + dstOffset) / 1000;
}

}  // namespace platform
