#pragma once

// BundleInfo: the app bundle's information dictionary (name, short version, build, ...), read
// from a JSON object in the resources folder: { "CFBundleName": "Korvane", ... }.
//
// Values keep their JSON kinds, so a reader can tell a text from a number: the version text
// accepts texts only. Immutable once made; the main one is read once, thread-safely.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/foundation/result.hpp"

namespace platform {

class BundleInfo {
 public:
  static constexpr std::string_view nameKey = "CFBundleName";
  static constexpr std::string_view shortVersionKey = "CFBundleShortVersionString";
  static constexpr std::string_view versionKey = "CFBundleVersion";

  BundleInfo() = default;
  explicit BundleInfo(json::Json::object_t entries) : entries_(std::move(entries)) {}

  /// Parses the JSON text of the dictionary; why not unless it is an object.
  static Result<BundleInfo, std::string> parse(std::string_view text);
  static Result<BundleInfo, std::string> load(const std::filesystem::path& file);
  /// The app's dictionary, `resourcesDirectory()/bundle_info.json`, read once; a missing or
  /// malformed file is a packaging error and stops the program.
  static const BundleInfo& main();

  /// The entry, whatever its kind; null when absent.
  const json::Json* entry(std::string_view key) const;
  /// The entry when it is a text; nothing when absent or of another kind.
  std::optional<std::string> string(std::string_view key) const;

  std::optional<std::string> name() const { return string(nameKey); }
  std::optional<std::string> shortVersion() const { return string(shortVersionKey); }
  std::optional<std::string> build() const { return string(versionKey); }

 private:
  json::Json::object_t entries_;
};

}  // namespace platform
