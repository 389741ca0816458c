#include "platform/ui/share_destination.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/ui/activity_view_controller.hpp"

namespace platform {

namespace {

constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;

// The activities a user names by a short word (the host's answers use them too).
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kShortNames = {{
    {"save-to-files", ActivityType::saveToFiles},
    {"save-image", ActivityType::saveToCameraRoll},
    {"mail", ActivityType::mail},
    {"message", ActivityType::message},
    {"copy", ActivityType::copyToPasteboard},
}};

/// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

/// Whether the UTF-8 `sequence` is a control character: C0, DEL, C1, or one of the marks that
/// turn the direction of the text after them (behind U+202E the rest of a name shows backwards,
/// so that its end looks like another kind of file).
bool isControlCharacter(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  switch (sequence.size()) {
    case 1:
      return byte(0) < 0x20 || byte(0) == 0x7F;
    case 2:  // C1, U+061C
      return (byte(0) == 0xC2 && byte(1) <= 0x9F) || (byte(0) == 0xD8 && byte(1) == 0x9C);
    case 3:  // U+200E-U+200F, U+202A-U+202E, U+2066-U+2069
      return byte(0) == 0xE2 && ((byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F ||
                                                      (byte(2) >= 0xAA && byte(2) <= 0xAE))) ||
                                 (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9));
    default:
      return false;
  }
}

/// The share folders' numbers already used in `folder` ("NNN-...").
int highestShareNumber(const std::filesystem::path& folder) {
  int highest = 0;
  for (const auto& entry : files::list(folder)) {
    const std::string name = entry.filename().string();
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc() && end != name.data() && *end == '-') {
      highest = std::max(highest, number);
    }
  }
  return highest;
}

/// Makes `folder` (0700) unless it is there already: a folder the user named keeps its mode.
bool makeFolder(const std::filesystem::path& folder) {
  if (files::isDirectory(folder)) return true;
  if (!files::createDirectories(folder)) return false;
  return ::chmod(folder.c_str(), kFolderMode) == 0;
}

/// A name made unique among `used` by "-2", "-3", ... before its extension.
std::string uniqueName(std::string name, std::vector<std::string>& used) {
  const std::filesystem::path path(name);
  const std::string stem = path.stem().string();
  const std::string extension = path.extension().string();
  for (int n = 2; std::find(used.begin(), used.end(), name) != used.end(); ++n) {
    name = stem + "-" + std::to_string(n) + extension;
  }
  used.push_back(name);
  return name;
}

/// A file's own name kept inside the share folder: sanitised as an image title is, extension
/// included.
std::string fileCopyName(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const std::string safe = ShareDestination::imageFileName(name);
  return safe.substr(0, safe.size() - 4);  // without the ".png" imageFileName() adds
}

}  // namespace

std::string activityShortName(std::string_view activityType) {
  for (const auto& [name, type] : kShortNames) {
    if (type == activityType) return std::string(name);
  }
  const auto dot = activityType.rfind('.');
  std::string last(dot == std::string_view::npos ? activityType : activityType.substr(dot + 1));
  last = ShareDestination::imageFileName(last);
  return last.substr(0, last.size() - 4);
}

std::optional<std::string> activityTypeNamed(std::string_view name) {
  for (const auto& [shortName, type] : kShortNames) {
    if (shortName == name || type == name) return std::string(type);
  }
  // Any other full identifier is taken as it is: it names an activity of the system.
  if (name.find('.') != std::string_view::npos) return std::string(name);
  return std::nullopt;
}

ShareDestination::ShareDestination(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::string ShareDestination::imageFileName(std::string_view title) {
  std::string name;
  for (std::size_t i = 0; i < title.size();) {
    const auto lead = static_cast<unsigned char>(title[i]);
    const std::size_t length = std::min(sequenceLength(lead), title.size() - i);
    if (lead == '/' || isControlCharacter(title.substr(i, length))) {
      i += length;
      continue;
    }
    if (name.size() + length > kMaxImageNameBytes) break;
    name.append(title.substr(i, length));
    i += length;
  }
  const auto firstKept = name.find_first_not_of('.');
  name = firstKept == std::string::npos ? std::string() : name.substr(firstKept);
  if (name.empty()) name = "image";
  return name + ".png";
}

Result<std::filesystem::path, std::string> ShareDestination::write(
    const ActivityViewController& sheet, const std::string& activityType) {
  assertMainThread();
  if (!makeFolder(folder_)) return Failure{"cannot make the share folder " + folder_.string()};
  if (!lastNumber_) lastNumber_ = highestShareNumber(folder_);
  const int number = *lastNumber_ + 1;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03d-", number);
  const std::string name = prefix + activityShortName(activityType);
  const std::filesystem::path shareFolder = folder_ / name;
  // The share is put together under a hidden name and renamed whole, so that a share that fails
  // half-way (a full disk, an unreadable file) leaves nothing that looks like a share.
  const std::filesystem::path partial = folder_ / ("." + name + ".partial");
  files::remove(partial);
  if (!makeFolder(partial)) return Failure{"cannot make " + shareFolder.string()};
  auto written = writeShare(sheet, activityType, partial);
  if (written.ok() && !files::move(partial, shareFolder)) {
    written = Failure{"cannot make " + shareFolder.string()};
  }
  if (!written.ok()) {
    files::remove(partial);
    return Failure{written.error()};
  }
  lastNumber_ = number;
  return shareFolder;
}

Result<void, std::string> ShareDestination::writeShare(const ActivityViewController& sheet,
                                                       const std::string& activityType,
                                                       const std::filesystem::path& shareFolder) {
  const auto metadata = sheet.linkMetadata();
  json::Json items = json::Json::array();
  std::vector<std::string> used = {"share.json"};
  int texts = 0;
  for (const auto& value : sheet.itemsFor(activityType)) {
    std::string kind;
    std::string name;
    std::string bytes;
    if (const auto* text = std::get_if<std::string>(&value)) {
      kind = "text";
      name = "text-" + std::to_string(++texts) + ".txt";
      bytes = *text;
    } else if (const auto* file = std::get_if<SharedFile>(&value)) {
      kind = "file";
      name = fileCopyName(file->path);
      auto read = files::read(file->path, files::kDefaultMaxReadBytes);
      if (!read) return Failure{"cannot read the shared file " + file->path.string()};
      bytes = std::move(*read);
    } else {
      const auto& image = std::get<std::shared_ptr<const Image>>(value);
      kind = "image";
      name = imageFileName(metadata ? metadata->title : std::string());
      if (image) bytes = image->encodePNG();
      if (bytes.empty()) return Failure{std::string("cannot encode a shared image")};
    }
    name = uniqueName(std::move(name), used);
    if (!files::writeAtomically(shareFolder / name, bytes, kFileMode)) {
      return Failure{"cannot write " + name + " into " + folder_.string()};
    }
    items.push_back(json::Json{{"kind", kind}, {"file", name}});
  }

  json::Json record = {
      {"subject", sheet.value("Subject").value_or("")},
      {"activityType", activityType},
      {"excludedActivityTypes", sheet.excludedActivityTypes()},
      {"linkMetadata",
       metadata ? json::Json{{"title", metadata->title}, {"hasImage", metadata->image != nullptr}}
                : json::Json(nullptr)},
      {"items", std::move(items)},
  };
  std::string recordText;
  try {
    recordText = json::dump(record, 2) + "\n";
  } catch (const json::EncodeError& error) {  // a subject or title that is not UTF-8
    return Failure{std::string("cannot describe the share: ") + error.what()};
  }
  if (!files::writeAtomically(shareFolder / "share.json", recordText, kFileMode)) {
    return Failure{"cannot write share.json into " + folder_.string()};
  }
  return {};
}

}  // namespace platform
