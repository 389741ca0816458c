#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The texts of the user interface by key: a flat JSON object of key -> text (resources/
/// localizable.json). A key the table does not hold reads as "Not__found", so a missing text shows
/// on screen instead of stopping the app. Immutable once made, so safe to read from any thread.
class LocalizationTable {
 public:
  /// The text shown for a key the table does not hold.
  static constexpr std::string_view kNotFound = "Not__found";

  LocalizationTable() = default;
  explicit LocalizationTable(std::map<std::string, std::string, std::less<>> texts);

  /// Reads a table file. Nothing when the file cannot be read or is not a JSON object whose
  /// values are all texts; `error` then says why.
  static std::optional<LocalizationTable> load(const std::filesystem::path& file,
                                               std::string* error = nullptr);

  /// The app's table, read once (thread-safe) from `resourcesDirectory()/localizable.json`. The
  /// table is a packaged resource: a missing or malformed file stops the program.
  static const LocalizationTable& main();

  /// The text of `key`, or "Not__found".
  std::string localized(std::string_view key) const;
  bool contains(std::string_view key) const { return texts_.find(key) != texts_.end(); }
  std::size_t size() const { return texts_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

/// `LocalizationTable::main().localized(key)`.
std::string localizedString(std::string_view key);

}  // namespace platform
