/*
 * Turns times into date text for exports, keeping the last result because neighbouring points
 * mostly share a day or minute. Both caches look up the zone's offset for each time, add it to the
 * floored Unix time and compare the local result with what they hold. CachedDateText then reuses
 * its text whole, while XmlSchemaDateTimes reuses the date and offset and rewrites the time of
 * day.
 */
#include "app/services/export/date_texts.hpp"

#include <cmath>
#include <cstring>
#include <memory>

namespace korvane {
namespace {

// Division in C++ cuts toward zero, which would put times just before 1970 in the wrong day:
// floorDiv(-1, 86400) is -1, where a plain division gives 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's algorithm).
CivilDate civilFromDays(std::int64_t days) {
  // Counts from 1 March of year 0, so a leap day comes last in its year. Day 0 becomes 719468: era
  // 4, yearOfEra 369, dayOfYear 306, mp 10, hence 1 January 1970.
  days += 719468;
  const std::int64_t era = floorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = static_cast<unsigned>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

char* twoDigits(char* out, unsigned value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

// Years 1 to 9999 only: XML Schema readers disagree about years outside four digits.
bool xmlSchemaDateTimeInRange(double unixTime) {
  // The upper bound stops a day early so that a positive offset cannot carry the local date into
  // year 10000.
  return std::isfinite(unixTime) && unixTime >= -62135596800.0 && unixTime < 253402300800.0 - 86400;
}

// An offset that is not a whole number of minutes is written as UTC.
int xmlSchemaWrittenOffset(int offsetSeconds) {
  return offsetSeconds % 60 != 0 ? 0 : offsetSeconds;
}

// Where the "hh:mm:ss" of a date-time starts: after "yyyy-MM-ddT".
constexpr std::size_t kXmlSchemaTimeOfDayStart = 11;

char* writeXmlSchemaTimeOfDay(char* out, unsigned secondOfDay) {
  out = twoDigits(out, secondOfDay / 3600);
  *out++ = ':';
  out = twoDigits(out, secondOfDay / 60 % 60);
  *out++ = ':';
  return twoDigits(out, secondOfDay % 60);
}

}  // namespace

CachedDateText::CachedDateText(platform::DateFormatter formatter, std::int64_t granularity)
    : formatter_(std::move(formatter)),
      offsets_(formatter_.timeZone()),
      granularity_(granularity) {}

const std::string& CachedDateText::text(platform::Date date) {
  const double unixTime = date.unixTime();
  // Kept away from the integer cast below, which is undefined for values that do not fit. Clearing
  // unit_ stops the next ordinary time from matching this text.
  if (!std::isfinite(unixTime) || std::fabs(unixTime) > 1e15) {
    unit_.reset();
    text_ = formatter_.string(date);
    return text_;
  }
  const int offset = offsets_.secondsFromGMT(unixTime);
  const auto localSeconds = static_cast<std::int64_t>(std::floor(unixTime)) + offset;
  const std::int64_t unit = floorDiv(localSeconds, granularity_);
  // The offset is compared too: when clocks go back, the same local minute comes twice with
  // different offsets.
  if (!unit_ || *unit_ != unit || offset_ != offset) {
    text_ = formatter_.string(date);
    unit_ = unit;
    offset_ = offset;
  }
  return text_;
}

std::size_t writeXmlSchemaDateTime(platform::Date date, int offsetSeconds, char* out) {
  const double unixTime = date.unixTime();
  if (!xmlSchemaDateTimeInRange(unixTime)) return 0;
  // Settled before the local time is formed, so the clock fields and the written offset describe
  // the same instant.
  offsetSeconds = xmlSchemaWrittenOffset(offsetSeconds);
  const std::int64_t local = static_cast<std::int64_t>(std::floor(unixTime)) + offsetSeconds;
  const std::int64_t days = floorDiv(local, 86400);
  const auto secondOfDay = static_cast<unsigned>(local - days * 86400);
  const CivilDate civil = civilFromDays(days);
  // A negative offset can move the first hours of year 1 into year 0, which the UTC check lets
  // through.
  if (civil.year < 1 || civil.year > 9999) return 0;

  char* o = out;
  const auto year = static_cast<unsigned>(civil.year);
  o = twoDigits(o, year / 100);
  o = twoDigits(o, year % 100);
  *o++ = '-';
  o = twoDigits(o, civil.month);
  *o++ = '-';
  o = twoDigits(o, civil.day);
  *o++ = 'T';
  o = writeXmlSchemaTimeOfDay(o, secondOfDay);
  *o++ = offsetSeconds < 0 ? '-' : '+';
  // The sign is already written, so the magnitude is split: -12600 gives 210 minutes, "-03:30".
  const unsigned offsetMinutes = static_cast<unsigned>(std::abs(offsetSeconds) / 60);
  o = twoDigits(o, offsetMinutes / 60);
  *o++ = ':';
  o = twoDigits(o, offsetMinutes % 60);
  return static_cast<std::size_t>(o - out);
}

XmlSchemaDateTimes::XmlSchemaDateTimes(const platform::TimeZone& zone) : offsets_(zone) {}

std::size_t XmlSchemaDateTimes::write(platform::Date date, char* out) {
  const double unixTime = date.unixTime();
  // Checked before the kept day: the range is in UTC, so it can cut through a local day.
  if (!xmlSchemaDateTimeInRange(unixTime)) return 0;
  const int offset = xmlSchemaWrittenOffset(offsets_.secondsFromGMT(unixTime));
  const std::int64_t local = static_cast<std::int64_t>(std::floor(unixTime)) + offset;
  // The initial bounds, 1 and 0, admit no time, so the first call builds the text.
  if (offset != offset_ || local < dayStart_ || local >= dayEnd_) {
    length_ = writeXmlSchemaDateTime(date, offset, text_);
    if (length_ == 0) return 0;
    dayStart_ = floorDiv(local, 86400) * 86400;
    dayEnd_ = dayStart_ + 86400;
    offset_ = offset;
  }
  // Only the eight characters of the time of day differ within the kept day and offset.
  std::memcpy(out, text_, length_);
  writeXmlSchemaTimeOfDay(out + kXmlSchemaTimeOfDayStart, static_cast<unsigned>(local - dayStart_));
  return length_;
}

std::string fileNameSafe(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Unsigned, because a UTF-8 byte above 0x7F could be negative as a char and be taken for a
    // control character.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return result;
}

}  // namespace korvane
