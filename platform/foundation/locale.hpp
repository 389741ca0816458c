#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A process-wide text that tests pin in place of what the environment says (the current locale,
/// the current time zone). Thread-safe.
class EnvironmentOverride {
 public:
  std::optional<std::string> get() const;
  void set(std::optional<std::string> value);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;  // guarded by mutex_
};

/// A locale by its ICU identifier ("en_US", "de_DE", "ja_JP"). A value: copying is cheap, and every
/// formatter takes the locale it should use, so nothing reads the process environment behind a
/// caller's back except `current()`.
class Locale {
 public:
  /// `identifier` may be a POSIX locale name as found in LANG ("de_DE.UTF-8", "sr_RS@latin"); the
  /// encoding is dropped, "C" and "POSIX" mean "en_US_POSIX".
  explicit Locale(std::string identifier);

  /// The user's locale: the test override when one is set, else LC_ALL, LC_MESSAGES, LANG (the
  /// first one set and not empty), else "en_US_POSIX".
  static Locale current();

  /// Pins `current()` for tests; nullopt goes back to the environment. Thread-safe.
  static void setCurrentOverride(std::optional<std::string> identifier);

  const std::string& identifier() const { return identifier_; }
  /// The identifier as an IETF language tag ("en-US"), as HTTP's Accept-Language wants it;
  /// empty when ICU cannot form one.
  std::string languageTag() const;

  /// Whether ICU knows the identifier's language and region (any other text falls back to
  /// ICU's root data).
  bool isKnown() const;

  /// False only where the locale's measurement system is the US one (miles, feet); the UK's mixed
  /// system counts as metric.
  bool usesMetricSystem() const;

  /// `text` (UTF-8) in upper case by this locale's rules ("i" is "İ" in Turkish).
  std::string uppercased(std::string_view text) const;

  bool operator==(const Locale&) const = default;

 private:
  std::string identifier_;
};

}  // namespace platform
