#include "platform/location/gpx_replay_source.hpp"

#include <cmath>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

std::string_view localName(const char* name) {
  std::string_view view(name);
  const auto colon = view.find(':');
  return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

std::optional<double> number(std::string_view text) {
  return finiteNumber(trimmedText(text));
}

/// First child element with the given local name (namespace prefixes ignored).
pugi::xml_node child(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node node : parent.children()) {
    if (node.type() == pugi::node_element && localName(node.name()) == name) return node;
  }
  return {};
}

/// First element with the given local name anywhere under the point's <extensions>.
pugi::xml_node extension(pugi::xml_node point, std::string_view name) {
  pugi::xml_node extensions = child(point, "extensions");
  if (!extensions) return {};
  return extensions.find_node([name](pugi::xml_node node) {
    return node.type() == pugi::node_element && localName(node.name()) == name;
  });
}

std::optional<double> numberOf(pugi::xml_node node) {
  if (!node) return std::nullopt;
  return number(node.child_value());
}

/// Fixed-width unsigned digits at `text[at..at+width)`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

/// ISO 8601 as GPX writes it: YYYY-MM-DDThh:mm:ss[.fff][Z|(+|-)hh:mm]; no zone means UTC.
std::optional<Date> isoDate(std::string_view text) {
  text = trimmedText(text);
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  double seconds = *hour * 3600.0 + *minute * 60.0 + *second;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    double scale = 0.1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      seconds += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  if (at < text.size()) {
    const char zone = text[at];
    if ((zone == 'Z' || zone == 'z') && at + 1 == text.size()) {
      // UTC
    } else if ((zone == '+' || zone == '-') && text.size() == at + 6 && text[at + 3] == ':') {
      const auto offsetHours = digits(text, at + 1, 2), offsetMinutes = digits(text, at + 4, 2);
      if (!offsetHours || !offsetMinutes) return std::nullopt;
      const double offset = *offsetHours * 3600.0 + *offsetMinutes * 60.0;
      seconds -= zone == '+' ? offset : -offset;
    } else {
      return std::nullopt;
    }
  }
  return dateFromUtc(*year, *month, *day, seconds);
}

std::optional<Location> readPoint(pugi::xml_node point) {
  const auto latitude = number(point.attribute("lat").value());
  const auto longitude = number(point.attribute("lon").value());
  const pugi::xml_node timeNode = child(point, "time");
  const auto timestamp = timeNode ? isoDate(timeNode.child_value()) : std::nullopt;
  if (!latitude || !longitude || !timestamp || std::fabs(*latitude) > 90 ||
      std::fabs(*longitude) > 180) {
    return std::nullopt;
  }
  if (trimmedText(child(point, "fix").child_value()) == "none") return std::nullopt;

  Location location;
  location.timestamp = *timestamp;
  location.coordinate = {*latitude, *longitude};
  const auto elevation = numberOf(child(point, "ele"));
  location.altitude = elevation.value_or(0.0);
  const ReplayAccuracies accuracies = accuraciesFromDilution(
      numberOf(child(point, "hdop")), numberOf(child(point, "vdop")), elevation.has_value());
  location.horizontalAccuracy = accuracies.horizontal;
  location.verticalAccuracy = accuracies.vertical;

  auto speed = numberOf(child(point, "speed"));
  if (!speed) speed = numberOf(extension(point, "speed"));
  auto course = numberOf(child(point, "course"));
  if (!course) course = numberOf(extension(point, "course"));
  location.speed = (speed && *speed >= 0) ? *speed : -1.0;
  if (course && *course >= 0) location.course = std::fmod(*course, 360.0);
  return location;
}

}  // namespace

GpxReadResult parseGpx(std::string_view xml) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    throw LocationFileError("not a GPX file: " + std::string(parsed.description()) + " at byte " +
                            std::to_string(parsed.offset));
  }
  const pugi::xml_node root = document.document_element();
  if (localName(root.name()) != "gpx") {
    throw LocationFileError("not a GPX file: the root element is <" + std::string(root.name()) +
                            ">");
  }
  GpxReadResult result;
  for (pugi::xml_node track : root.children()) {
    if (localName(track.name()) != "trk") continue;
    for (pugi::xml_node segment : track.children()) {
      if (localName(segment.name()) != "trkseg") continue;
      for (pugi::xml_node point : segment.children()) {
        if (localName(point.name()) != "trkpt") continue;
        if (auto location = readPoint(point)) {
          result.locations.push_back(*location);
        } else {
          ++result.skippedPoints;
        }
      }
    }
  }
  deriveMissingMotion(result.locations);
  return result;
}

GpxReadResult readGpxFile(const std::filesystem::path& path) {
  const std::optional<std::string> text = files::read(path);
  if (!text) throw LocationFileError("cannot read " + path.string());
  return parseGpx(*text);
}

std::shared_ptr<ReplayLocationSource> makeGpxReplaySource(const std::filesystem::path& path,
                                                          RunLoop& runLoop, ReplayOptions options) {
  return ReplayLocationSource::create(readGpxFile(path).locations, runLoop, options);
}

}  // namespace platform
