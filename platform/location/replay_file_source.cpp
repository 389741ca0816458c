#include "platform/location/replay_file_source.hpp"

#include <optional>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "platform/location/nmea_replay_source.hpp"

namespace platform {

std::shared_ptr<ReplayLocationSource> makeReplaySourceForFile(const std::filesystem::path& path,
                                                              RunLoop& runLoop,
                                                              ReplayOptions options) {
  const std::optional<std::string> text = files::read(path);
  if (!text) throw LocationFileError("cannot read " + path.string());
  const std::string_view content = trimmedText(*text);
  // A byte-order mark may stand before an XML declaration.
  const bool isXml = content.starts_with('<') || content.starts_with("\xEF\xBB\xBF<");
  std::vector<Location> track = isXml ? parseGpx(content).locations : parseNmea(content).locations;
  return ReplayLocationSource::create(std::move(track), runLoop, options);
}

}  // namespace platform
