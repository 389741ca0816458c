#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"

namespace platform {

/// The texts of the user interface by key: a flat JSON object of key -> text (resources/
/// localizable.json), all in one language. A key may instead hold the plural forms of a text, an
/// object of CLDR plural categories ("zero", "one", "two", "few", "many", "other") -> text, of
/// which "other" is required. A key the table does not hold reads as "Not__found", so a missing
/// text shows on screen instead of stopping the app. Immutable once made, so safe to read from
/// any thread.
///
/// Invariants:
///   1. A plural form is picked by the plural rules of the language the table is written in,
///      whatever the user's locale: the table holds no translation, so an English text counts
///      in English ("1 month") under a Japanese locale too.
class LocalizationTable {
 public:
  /// The text shown for a key the table does not hold.
  static constexpr std::string_view kNotFound = "Not__found";
  /// The language the app's tables are written in.
  static constexpr std::string_view kDevelopmentLanguage = "en";
  /// Plural forms by CLDR category.
  using PluralForms = std::map<std::string, std::string, std::less<>>;

  LocalizationTable() = default;
  /// Texts in the development language.
  explicit LocalizationTable(std::map<std::string, std::string, std::less<>> texts);

  /// Reads a table file written in `language`; why not when the file cannot be read or is not a
  /// JSON object whose values are all texts.
  static Result<LocalizationTable, std::string> load(
      const std::filesystem::path& file, std::string language = std::string(kDevelopmentLanguage));

  /// The app's table, read once (thread-safe) from `resourcesDirectory()/localizable.json`. The
  /// table is a packaged resource: a missing or malformed file stops the program.
  static const LocalizationTable& main();

  /// The text of `key` (of plural forms, the "other" one), or "Not__found".
  std::string localized(std::string_view key) const;
  /// The form of `key` for `count` by the plural rules of the table's language (invariant 1;
  /// "other" when the table lacks the category; a plain text whatever the count), or
  /// "Not__found".
  std::string localizedPlural(std::string_view key, long long count) const;
  /// The language identifier the texts are written in ("en").
  const std::string& language() const { return language_; }
  bool contains(std::string_view key) const {
    return texts_.find(key) != texts_.end() || plurals_.find(key) != plurals_.end();
  }
  std::size_t size() const { return texts_.size() + plurals_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, PluralForms, std::less<>> plurals_;
  std::string language_ = std::string(kDevelopmentLanguage);
};

/// `LocalizationTable::main().localized(key)`.
std::string localizedString(std::string_view key);

}  // namespace platform
