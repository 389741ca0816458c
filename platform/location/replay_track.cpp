#include "platform/location/replay_track.hpp"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace platform {

ReplayAccuracies accuraciesFromDilution(std::optional<double> hdop, std::optional<double> vdop,
                                        bool hasAltitude) {
  ReplayAccuracies result{kDefaultHorizontalAccuracy, -1.0};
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
  const double unbounded = std::numeric_limits<double>::lowest();
  return within(values.speed, unbounded, kMaxPlausibleSpeed) &&
         within(values.altitude, kMinPlausibleAltitude, kMaxPlausibleAltitude) &&
         within(values.hdop, unbounded, kMaxPlausibleDilution) &&
         within(values.vdop, unbounded, kMaxPlausibleDilution);
}

namespace {

bool isWithinReach(const Location& from, const Location& to) {
  double meters = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.coordinate.latitude, from.coordinate.longitude,
                                           to.coordinate.latitude, to.coordinate.longitude, meters);
  const double seconds = std::max(std::fabs(to.timestamp.timeIntervalSince(from.timestamp)), 1.0);
  return meters <= kMaxPlausibleSpeed * seconds;
}

}  // namespace

std::size_t dropImplausibleJumps(std::vector<Location>& locations) {
  const std::size_t count = locations.size();
  std::vector<Location> kept;
  kept.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Location& fix = locations[i];
    const Location* next = i + 1 < count ? &locations[i + 1] : nullptr;
    bool jumps = false;
    if (kept.empty()) {
      jumps = i + 2 < count && !isWithinReach(fix, *next) && isWithinReach(*next, locations[i + 2]);
    } else if (!isWithinReach(kept.back(), fix)) {
      const bool confirmed =
          next && isWithinReach(fix, *next) && !isWithinReach(kept.back(), *next);
      jumps = !confirmed;
    }
    if (!jumps) kept.push_back(fix);
  }
  const std::size_t dropped = count - kept.size();
  locations = std::move(kept);
  return dropped;
}

void deriveMissingMotion(std::vector<Location>& locations) {
  const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
  const std::size_t count = locations.size();
  if (count < 2) return;
  // Derived values are written to a copy so that a derived point never feeds its neighbour.
  std::vector<Location> derived = locations;
  for (std::size_t i = 0; i < count; ++i) {
    Location& location = derived[i];
    if (location.hasValidSpeed() && location.hasValidCourse()) continue;
    const Location& before = locations[i == 0 ? 0 : i - 1];
    const Location& after = locations[i + 1 == count ? i : i + 1];
    const double seconds = after.timestamp.timeIntervalSince(before.timestamp);
    if (!(seconds > 0)) continue;
    double meters = 0, azimuth1 = 0, azimuth2 = 0;
    geodesic.Inverse(before.coordinate.latitude, before.coordinate.longitude,
                     after.coordinate.latitude, after.coordinate.longitude, meters, azimuth1,
                     azimuth2);
    if (!location.hasValidSpeed() && meters / seconds <= kMaxPlausibleSpeed) {
      location.speed = meters / seconds;
    }
    if (!location.hasValidCourse() && meters > 0) {
      location.course = azimuth1 < 0 ? azimuth1 + 360.0 : azimuth1;
      if (location.course >= 360.0) location.course -= 360.0;
    }
  }
  locations = std::move(derived);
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
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

Date dateFromUtc(int year, int month, int day, double secondsOfDay) {
  // Days from 1970-01-01 of a civil date (H. Hinnant's algorithm).
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return Date::fromUnixTime(static_cast<double>(days) * 86400.0 + secondsOfDay);
}

}  // namespace platform
