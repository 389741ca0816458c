#include "platform/widgets/widget_center.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform::widgets {

std::optional<std::filesystem::path> reloadFilePath(const std::filesystem::path& groupContainer,
                                                    std::string_view kind) {
  if (kind.empty() || kind == "." || kind == ".." || kind.find('/') != std::string_view::npos ||
      kind.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return groupContainer / "WidgetKit" / ("reload-" + std::string(kind));
}

std::optional<ReloadRecord> readReloadRecord(const std::filesystem::path& file) {
  const std::optional<std::string> bytes = files::read(file);
  if (!bytes) return std::nullopt;
  try {
    const json::Json document = json::parse(*bytes);
    return ReloadRecord{json::getString(document, "kind"), json::getInt64(document, "sequence"),
                        json::getDouble(document, "time")};
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

WidgetCenter::WidgetCenter(std::filesystem::path groupContainer, std::shared_ptr<const Clock> clock)
    : groupContainer_(std::move(groupContainer)), clock_(std::move(clock)) {}

void WidgetCenter::reloadTimelines(const std::string& kind) {
  requests_.push_back(kind);
  const std::optional<std::filesystem::path> file = reloadFilePath(groupContainer_, kind);
  if (!file) {
    std::cerr << "widget center: refused to reload the kind \"" << kind << "\"\n";
    return;
  }
  const std::optional<ReloadRecord> previous = readReloadRecord(*file);
  const json::Json record{{"kind", kind},
                          {"sequence", previous ? previous->sequence + 1 : 1},
                          {"time", clock_->now().unixTime()}};
  if (files::createDirectories(file->parent_path()) &&
      files::writeAtomically(*file, json::dump(record), 0666, files::Durability::unsynced)) {
    if (writeFailures_.succeeded()) std::cerr << "widget center: reload files are written again\n";
  } else if (writeFailures_.failed()) {
    std::cerr << "widget center: cannot write " << file->string() << " (" << std::strerror(errno)
              << "); later failures go unreported until a reload file is written again\n";
  }
}

std::size_t WidgetCenter::count(std::string_view kind) const {
  return static_cast<std::size_t>(std::count(requests_.begin(), requests_.end(), kind));
}

}  // namespace platform::widgets
