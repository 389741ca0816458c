#include "platform/location/replay_file_source.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/foundation/files.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "platform/location/nmea_replay_source.hpp"

namespace platform {
namespace {

/// Bytes looked at to tell GPX from NMEA, and text from what is not text.
constexpr std::size_t kSniffBytes = 4096;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Whether the first bytes open an XML document: '<' after blanks, after a byte-order mark.
bool looksLikeXml(std::string_view head) {
  if (head.starts_with("\xFF\xFE")) return head.substr(2).starts_with(std::string_view("<\0", 2));
  if (head.starts_with("\xFE\xFF")) return head.substr(2).starts_with(std::string_view("\0<", 2));
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  const auto first = std::find_if_not(head.begin(), head.end(), isBlank);
  return first != head.end() && *first == '<';
}

/// What the first bytes of a file that gave no NMEA fix are, when they are plainly not NMEA
/// text; nothing when they look like text.
std::optional<std::string> contentProblem(std::string_view head) {
  if (std::all_of(head.begin(), head.end(), isBlank)) return "the file is empty";
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    return "the file is UTF-16 text; NMEA logs are ASCII";
  }
  const auto zeros = std::count(head.begin(), head.end(), '\0');
  if (zeros > 0 && static_cast<std::size_t>(zeros) * 3 >= head.size()) {
    // Every other byte zero: ASCII in UTF-16 without a byte-order mark.
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (head[i] == '\0') ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (std::max(evenZeros, oddZeros) * 2 + 2 >= head.size()) {
      return "the file is UTF-16 text; NMEA logs are ASCII";
    }
  }
  const auto control = std::count_if(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && !isBlank(c);
  });
  if (control > 0) return "the file holds binary data, not NMEA sentences or GPX";
  return std::nullopt;
}

}  // namespace

ReplayFileContents readReplayFile(const std::filesystem::path& path) {
  files::FileReader reader = openTrackFile(path);
  const std::string head(reader.peek(kSniffBytes));
  const auto noFix = [&](const std::string& why) {
    return LocationFileError(path.string() + ": no usable fix: " + why);
  };
  if (looksLikeXml(head)) {
    GpxReadResult gpx = readGpx(reader, path);
    if (gpx.locations.empty()) throw noFix(gpx.whyNoFix());
    return {std::move(gpx.locations), gpx.leftOut()};
  }
  NmeaReadResult nmea = readNmea(reader, path);
  if (nmea.locations.empty()) throw noFix(contentProblem(head).value_or(nmea.whyNoFix()));
  return {std::move(nmea.locations), nmea.leftOut()};
}

std::shared_ptr<ReplayLocationSource> makeReplaySourceForFile(const std::filesystem::path& path,
                                                              RunLoop& runLoop,
                                                              ReplayOptions options) {
  return ReplayLocationSource::create(readReplayFile(path).locations, runLoop, options);
}

}  // namespace platform
