/*
 * Loads the table of texts from JSON and looks them up by key, picking plural forms with ICU's
 * rules. Loading sorts each entry by its JSON kind, objects into the plural map and the rest into
 * the plain one, and refuses the whole file on the first bad entry. Lookups rely on that check:
 * they read the "other" form without testing for it. A count is first turned into a category, then
 * into the form stored for it.
 */
#include "platform/localization/localization.hpp"

#include <unicode/plurrule.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/resources.hpp"

namespace platform {

namespace {

constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one",  "two",
                                                               "few",  "many", "other"};

LocalizationTable::PluralForms pluralForms(const std::string& key, const json::Json& value) {
  LocalizationTable::PluralForms forms;
  for (const auto& [category, text] : json::getObject(value)) {
    // An unknown category is refused, not skipped, so a misspelt one shows up at load and not as a
    // form that is never picked.
    if (std::find(kPluralCategories.begin(), kPluralCategories.end(), category) ==
        kPluralCategories.end()) {
      throw json::DecodeError("key \"" + key + "\": no plural category \"" + category + "\"");
    }
    forms.emplace(category, json::getString(text));
  }
  if (forms.find("other") == forms.end()) {
    throw json::DecodeError("key \"" + key + "\": plural forms without \"other\"");
  }
  return forms;
}

/// The CLDR category of `count` in `language` ("other" when ICU has no rules for it).
std::string pluralCategory(long long count, const std::string& language) {
  // ICU functions do nothing when handed a failed status, so it has to start as success.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(
      icu::PluralRules::forLocale(icu::Locale::createCanonical(language.c_str()), status));
  if (U_FAILURE(status) || !rules) return "other";
  std::string category;
  // English rules give "one" for 1 and "other" for 0, 2 or 5, so a "zero" form in an English table
  // is not picked for 0.
  rules->select(static_cast<int32_t>(count)).toUTF8String(category);
  return category;
}

}  // namespace

LocalizationTable::LocalizationTable(std::map<std::string, std::string, std::less<>> texts)
    : texts_(std::move(texts)) {}

Result<LocalizationTable, std::string> LocalizationTable::load(const std::filesystem::path& file,
                                                               std::string language) {
  constexpr std::uint64_t kMaxBytes = 16 << 20;  // every text of the app in every language
  const std::optional<std::string> bytes = files::read(file, kMaxBytes);
  if (!bytes) return "cannot read " + file.string();
  try {
    const json::Json document = json::parse(*bytes);
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, PluralForms, std::less<>> plurals;
    for (const auto& [key, value] : json::getObject(document)) {
      try {
        if (value.is_object()) {
          plurals.emplace(key, pluralForms(key, value));
        } else {
          texts.emplace(key, json::getString(value));
        }
      } catch (const json::DecodeError& wrongKind) {
        // The outer handler knows only the file, so the key is added here.
        throw json::DecodeError("key \"" + key + "\": " + wrongKind.what());
      }
    }
    LocalizationTable table(std::move(texts));
    // The public constructor takes plain texts alone; the plural forms and the language are set on
    // the finished object.
    table.plurals_ = std::move(plurals);
    table.language_ = std::move(language);
    return table;
  } catch (const json::DecodeError& decodeError) {
    return file.string() + ": " + decodeError.what();
  }
}

const LocalizationTable& LocalizationTable::main() {
  static const LocalizationTable table = [] {
    Result<LocalizationTable, std::string> loaded = load(resourcesDirectory() / "localizable.json");
    if (!loaded) fatalError("The localisation table is missing or malformed: " + loaded.error());
    return std::move(loaded).value();
  }();
  return table;
}

std::string LocalizationTable::localized(std::string_view key) const {
  if (const auto found = texts_.find(key); found != texts_.end()) return found->second;
  if (const auto found = plurals_.find(key); found != plurals_.end()) {
    // Dereferenced unchecked: plural entries come only from load, where pluralForms has required
    // "other".
    return found->second.find("other")->second;
  }
  return std::string(kNotFound);
}

std::string LocalizationTable::localizedPlural(std::string_view key, long long count) const {
  const auto found = plurals_.find(key);
  // A plain text and an unknown key both end here, and localized tells them apart.
  if (found == plurals_.end()) return localized(key);
  const PluralForms& forms = found->second;
  const auto form = forms.find(pluralCategory(count, language_));  // invariant 1
  return form != forms.end() ? form->second : forms.find("other")->second;
}

std::string localizedString(std::string_view key) {
  return LocalizationTable::main().localized(key);
}

}  // namespace platform
