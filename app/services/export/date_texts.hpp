#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "platform/foundation/time_zone_offsets.hpp"

namespace korvane {

/// A date formatter for a long run of close times (one per track point) whose pattern shows
/// nothing finer than `granularity` seconds of local time ("h:mm a O": 60; "dd/MM/yy": 86400).
/// Two times in the same local unit with the same offset from GMT give the same text, so the
/// last text is kept and the formatter runs once per minute (or day) of the track, not once
/// per point. Not thread-safe: one per export.
class CachedDateText {
 public:
  CachedDateText(platform::DateFormatter formatter, std::int64_t granularity);

  const std::string& text(platform::Date date);

 private:
  platform::DateFormatter formatter_;
  platform::TimeZoneOffsets offsets_;
  std::int64_t granularity_;          // seconds
  std::optional<std::int64_t> unit_;  // local time / granularity of the cached text
  int offset_ = 0;                    // seconds, of the cached text
  std::string text_;
};

/// An XML Schema date-time of a time in local time: "2023-07-13T10:11:12+02:00". Gregorian
/// calendar and ASCII digits whatever the locale, seconds cut toward the past. An offset that is
/// not a whole number of minutes (local mean times before 1900) is written as UTC, "+00:00".
/// Writes at most kXmlSchemaDateTimeMaxLength characters at `out` and returns the length; 0
/// for a time that is not finite or beyond year 9999.
inline constexpr std::size_t kXmlSchemaDateTimeMaxLength = 32;
std::size_t writeXmlSchemaDateTime(platform::Date date, int offsetSeconds, char* out);

/// The XML Schema date-times of a long run of close times (one per track point) in one time
/// zone, each the text writeXmlSchemaDateTime gives with the zone's offset at that time. The text
/// of the last local day is kept with its offset, so a later time in the same day and offset
/// costs the writing of its time of day. Not thread-safe: one per export.
class XmlSchemaDateTimes {
 public:
  explicit XmlSchemaDateTimes(const platform::TimeZone& zone);

  /// As writeXmlSchemaDateTime: at most kXmlSchemaDateTimeMaxLength characters at `out`; 0 for
  /// a time that is not finite or beyond year 9999.
  std::size_t write(platform::Date date, char* out);

 private:
  platform::TimeZoneOffsets offsets_;
  std::int64_t dayStart_ = 1;  // local seconds since 1970 of the kept day; empty at first
  std::int64_t dayEnd_ = 0;    // local seconds, exclusive
  int offset_ = 0;             // seconds, as written in the kept text
  char text_[kXmlSchemaDateTimeMaxLength];
  std::size_t length_ = 0;
};

/// `text` with every character that has a meaning in a path (/ and \), every control character
/// and NUL replaced by "_", so that text from outside can go into a file name.
std::string fileNameSafe(std::string_view text);

}  // namespace korvane
