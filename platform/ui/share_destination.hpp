#pragma once

// ShareDestination: where the items of completed share sheets land, so that a share leaves real
// files behind (the host names the folder with --share-folder). Each completed share gets a new
// folder DIR/NNN-<activity short name>/ holding what that activity received:
//   - a file: a copy under its own base name, byte for byte;
//   - an image: a PNG named after the sheet's link-metadata title (sanitised) + ".png";
//   - a text: text-N.txt (N counts the texts from 1);
//   - share.json: the subject, the activity type, the excluded types, the link metadata (title,
//     whether it had an image) and the items in order with their kind and file name.
//
// Invariants:
//   1. NNN is one more than the highest number already in the folder (001 for an empty one), so
//      a second run into the same folder never mixes its shares with the first's.
//   2. Folders are made 0700 and files 0600, each file written atomically; a name never leaves
//      its share's folder (no "/", no leading dot, no control character nor direction mark).
//   3. Nothing is written for a cancelled sheet: only complete() of a sheet calls write().
//   4. A share appears whole or not at all: it is written under a hidden name and renamed once
//      every file is in; a failed write removes what it had written.
// Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"

namespace platform {

class ActivityViewController;

class ShareDestination {
 public:
  /// The longest image name, in bytes of UTF-8, before ".png".
  static constexpr std::size_t kMaxImageNameBytes = 100;

  explicit ShareDestination(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }

  /// Writes what `sheet` hands to `activityType` into the next share folder; that folder, or
  /// what went wrong (and then nothing is left of this share).
  Result<std::filesystem::path, std::string> write(const ActivityViewController& sheet,
                                                   const std::string& activityType);

  /// The file name of an image titled `title`: no "/", NUL or control characters (direction
  /// marks included), no leading
  /// dot, at most kMaxImageNameBytes cut at a character boundary, "image" when nothing is left;
  /// then ".png".
  static std::string imageFileName(std::string_view title);

 private:
  /// Writes the items and share.json into `shareFolder`.
  Result<void, std::string> writeShare(const ActivityViewController& sheet,
                                       const std::string& activityType,
                                       const std::filesystem::path& shareFolder);

  std::filesystem::path folder_;
  std::optional<int> lastNumber_;  // the NNN of the newest share; read from the folder at first
};

/// The short name of an activity type ("save-to-files", "save-image", "mail", "message",
/// "copy"; other types: their last dotted component).
std::string activityShortName(std::string_view activityType);
/// The activity type a short name (or a full type) stands for; nothing for an unknown name.
std::optional<std::string> activityTypeNamed(std::string_view name);

}  // namespace platform
