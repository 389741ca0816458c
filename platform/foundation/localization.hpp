#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/result.hpp"

namespace platform {

/// The texts of the user interface by key: a flat JSON object of key -> text (resources/
/// localizable.json). A key may instead hold the plural forms of a text, an object of CLDR plural
/// categories ("zero", "one", "two", "few", "many", "other") -> text, of which "other" is
/// required; the locale's plural rules pick the form for a number. A key the table does not hold
/// reads as "Not__found", so a missing text shows on screen instead of stopping the app.
/// Immutable once made, so safe to read from any thread.
class LocalizationTable {
 public:
  /// The text shown for a key the table does not hold.
  static constexpr std::string_view kNotFound = "Not__found";
  /// Plural forms by CLDR category.
  using PluralForms = std::map<std::string, std::string, std::less<>>;

  LocalizationTable() = default;
  explicit LocalizationTable(std::map<std::string, std::string, std::less<>> texts);

  /// Reads a table file; why not when the file cannot be read or is not a JSON object whose
  /// values are all texts.
  static Result<LocalizationTable, std::string> load(const std::filesystem::path& file);

  /// The app's table, read once (thread-safe) from `resourcesDirectory()/localizable.json`. The
  /// table is a packaged resource: a missing or malformed file stops the program.
  static const LocalizationTable& main();

  /// The text of `key` (of plural forms, the "other" one), or "Not__found".
  std::string localized(std::string_view key) const;
  /// The form of `key` for `count` by the plural rules of `locale` ("other" when the table lacks
  /// the category; a plain text whatever the count), or "Not__found".
  std::string localizedPlural(std::string_view key, long long count, const Locale& locale) const;
  bool contains(std::string_view key) const {
    return texts_.find(key) != texts_.end() || plurals_.find(key) != plurals_.end();
  }
  std::size_t size() const { return texts_.size() + plurals_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, PluralForms, std::less<>> plurals_;
};

/// `LocalizationTable::main().localized(key)`.
std::string localizedString(std::string_view key);

}  // namespace platform
