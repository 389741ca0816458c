/*
 * Helpers for turning track file text into believable, complete locations: parsing numbers and
 * dates, checking stated values, and describing what was left out. The two passes over a whole
 * list feed it through a streaming filter or deriver and collect what comes out by callback; each
 * needs its finish() call to be complete.
 */
#include "platform/location/replay_track.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/location/implausible_jump_filter.hpp"
#include "platform/location/missing_motion_deriver.hpp"

namespace platform {

ReplayAccuracies accuraciesFromDilution(std::optional<double> hdop, std::optional<double> vdop,
                                        bool hasAltitude) {
  ReplayAccuracies result{kDefaultHorizontalAccuracy, -1.0};
  // An HDOP of 1.2 gives 6 m; a negative or NaN one fails the test and leaves the default.
  if (hdop && *hdop >= 0) result.horizontal = *hdop * kUserEquivalentRangeError;
  if (hasAltitude) {
    result.vertical =
        (vdop && *vdop >= 0) ? *vdop * kUserEquivalentRangeError : kDefaultVerticalAccuracy;
  }
  return result;
}

bool isPlausible(const StatedFixValues& values) {
  // Written so that NaN fails every comparison and so every check.
  const auto within = [](std::optional<double> value, double lowest, double highest) {
    return !value || (*value >= lowest && *value <= highest);
  };
  // Lets negative numbers through but not minus infinity, which is below the lowest finite double.
  const double unbounded = std::numeric_limits<double>::lowest();
  return within(values.speed, unbounded, kMaxPlausibleSpeed) &&
         within(values.altitude, kMinPlausibleAltitude, kMaxPlausibleAltitude) &&
         within(values.hdop, unbounded, kMaxPlausibleDilution) &&
         within(values.vdop, unbounded, kMaxPlausibleDilution);
}

std::size_t dropImplausibleJumps(std::vector<Location>& locations) {
  std::vector<Location> kept;
  kept.reserve(locations.size());
  ImplausibleJumpFilter filter([&kept](const Location& fix) { kept.push_back(fix); });
  for (const Location& fix : locations) filter.add(fix);
  // Must run before kept is moved away and the drops are counted, as the last fixes may be settled
  // only here.
  filter.finish();
  locations = std::move(kept);
  return filter.dropped();
}

void deriveMissingMotion(std::vector<Location>& locations) {
  std::size_t next = 0;
  // Each location comes out after the one behind it went in, so it can take its own place.
  MissingMotionDeriver deriver([&](const Location& location) { locations[next++] = location; });
  for (std::size_t i = 0; i < locations.size(); ++i) deriver.add(locations[i]);
  // The last location has none behind it, so it is written back only here.
  deriver.finish();
}

files::FileReader openTrackFile(const std::filesystem::path& path) {
  auto reader = files::FileReader::open(path, kMaxTrackFileBytes);
  if (!reader) throw LocationFileError(path.string() + ": " + reader.error().description);
  return std::move(reader).value();
}

std::string trackFileReadError(int errorNumber) {
  return files::readError(errorNumber, kMaxTrackFileBytes).description;
}

std::string countedList(std::initializer_list<Counted> counts) {
  std::string list;
  for (const Counted& counted : counts) {
    if (counted.count == 0) continue;
    // Testing the list rather than the position keeps a skipped zero from leaving a stray comma.
    if (!list.empty()) list += ", ";
    list += std::to_string(counted.count) + " " +
            std::string(counted.count == 1 ? counted.one : counted.many);
  }
  return list;
}

std::string_view trimmedText(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<double> finiteNumber(std::string_view text) {
  // from_chars accepts a leading minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12abc"; the finite check is needed because
  // from_chars reads "inf" and "nan" as numbers.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Years are counted from March, so a leap day falls at the end of its year. For 2001-01-01, y is
// 2000, era 5, yearOfEra 0 and dayOfYear 306, which gives 5 * 146097 + 306 - 719468 = 11323 days.
Date dateFromUtc(int year, int month, int day, double secondsOfDay) {
  // Days from 1970-01-01 of a civil date (H. Hinnant's algorithm).
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates towards zero, so negative years are shifted first: -1 belongs to era -1,
  // not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  // March becomes month 0 and February month 11; the formula gives 0 days before March, 31 before
  // April and 61 before May.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return Date::fromUnixTime(static_cast<double>(days) * 86400.0 + secondsOfDay);
}

}  // namespace platform
