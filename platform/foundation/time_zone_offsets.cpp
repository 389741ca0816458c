/*
 * Answers offset queries from one remembered span, asking ICU only when a time falls outside it.
 * Each successful lookup replaces the offset and both ends of the span together, so even queries
 * out of time order get correct answers.
 */
#include "platform/foundation/time_zone_offsets.hpp"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <cmath>
#include <limits>

namespace platform {

struct TimeZoneOffsets::Impl {
  std::unique_ptr<icu::TimeZone> zone;
  // Points into `zone`, which owns the object; null when the cast fails.
  icu::BasicTimeZone* transitions = nullptr;  // the same zone when ICU can list its transitions
  double validFrom = 1;                       // ms since 1970, inclusive; empty span at first
  double validUntil = 0;                      // ms since 1970, exclusive
  int offset = 0;                             // seconds
};

TimeZoneOffsets::TimeZoneOffsets(const TimeZone& zone) : impl_(std::make_unique<Impl>()) {
  impl_->zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
  impl_->transitions = dynamic_cast<icu::BasicTimeZone*>(impl_->zone.get());
}

TimeZoneOffsets::~TimeZoneOffsets() = default;

int TimeZoneOffsets::secondsFromGMT(double unixSeconds) {
  const double ms = unixSeconds * 1000.0;
  // NaN fails both comparisons and so reaches the finite check below.
  if (ms >= impl_->validFrom && ms < impl_->validUntil) return impl_->offset;
  if (!std::isfinite(ms)) return 0;

  UErrorCode status = U_ZERO_ERROR;
  int32_t rawOffset = 0;
  int32_t dstOffset = 0;
  impl_->zone->getOffset(ms, false, rawOffset, dstOffset, status);
  // Returning before anything is stored leaves the previous span and offset matched.
  if (U_FAILURE(status)) return 0;
  impl_->offset = (rawOffset + dstOffset) / 1000;

  constexpr double kForever = std::numeric_limits<double>::infinity();
  impl_->validFrom = ms;
  // Without a transition list the span holds just this one value, so a different time looks the
  // zone up again.
  impl_->validUntil = std::nextafter(ms, kForever);
  if (impl_->transitions != nullptr) {
    icu::TimeZoneTransition transition;
    // true includes a transition exactly at ms, whose new offset already applies; the next one is
    // searched strictly after ms, matching the exclusive end.
    impl_->validFrom = impl_->transitions->getPreviousTransition(ms, true, transition)
                           ? transition.getTime()
                           : -kForever;
    impl_->validUntil = impl_->transitions->getNextTransition(ms, false, transition)
                            ? transition.getTime()
                            : kForever;
  }
  return impl_->offset;
}

}  // namespace platform
