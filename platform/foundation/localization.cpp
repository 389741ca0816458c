/*
 * Loads a flat JSON object of texts into a map and looks texts up by key. Loading reports a
 * failure through the optional `error` text and returns no table, while a missing key at lookup
 * gives a placeholder. The app's own table is loaded on first use and shared from then on.
 */
#include "platform/foundation/localization.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/resources.hpp"

namespace platform {

LocalizationTable::LocalizationTable(std::map<std::string, std::string, std::less<>> texts)
    : texts_(std::move(texts)) {}

std::optional<LocalizationTable> LocalizationTable::load(const std::filesystem::path& file,
                                                         std::string* error) {
  // 16 << 20 is 16,777,216 bytes, the limit handed to the read.
  constexpr std::uint64_t kMaxBytes = 16 << 20;  // every text of the app in every language
  const std::optional<std::string> bytes = files::read(file, kMaxBytes);
  if (!bytes) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  try {
    const json::Json document = json::parse(*bytes);
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [key, value] : json::getObject(document)) {
      // The inner catch adds the key and the outer one the file, so a bad value reads as: path:
      // key "title": reason.
      try {
        texts.emplace(key, json::getString(value));
      } catch (const json::DecodeError& wrongKind) {
        throw json::DecodeError("key \"" + key + "\": " + wrongKind.what());
      }
    }
    return LocalizationTable(std::move(texts));
  } catch (const json::DecodeError& decodeError) {
    if (error) *error = file.string() + ": " + decodeError.what();
    return std::nullopt;
  }
}

const LocalizationTable& LocalizationTable::main() {
  static const LocalizationTable table = [] {
    std::string error;
    std::optional<LocalizationTable> loaded =
        load(resourcesDirectory() / "localizable.json", &error);
    // The next line dereferences `loaded`, so this relies on fatalError() not returning.
    if (!loaded) fatalError("The localisation table is missing or malformed: " + error);
    return std::move(*loaded);
  }();
  return table;
}

std::string LocalizationTable::localized(std::string_view key) const {
  const auto found = texts_.find(key);
  return found != texts_.end() ? found->second : std::string(kNotFound);
}

std::string localizedString(std::string_view key) {
  return LocalizationTable::main().localized(key);
}

}  // namespace platform
