#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// A span of a text counted in UTF-16 code units, as the platform's text ranges are: a character
/// outside the Basic Multilingual Plane (an emoji, say) counts 2.
struct Utf16Range {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const Utf16Range&) const = default;
};

/// An ICU regular expression, compiled once. Thread-safe: the compiled pattern is immutable and
/// each search has its own matcher.
class RegularExpression {
 public:
  struct Options {
    bool caseInsensitive = false;
  };

  struct Match {
    Utf16Range utf16;  // where the match is, in UTF-16 code units of the searched text
    std::string text;  // the matched text, UTF-8
  };

  /// A pattern that does not compile gives an expression that matches nothing (see `isValid()`).
  RegularExpression(std::string pattern, Options options);
  explicit RegularExpression(std::string pattern)
      : RegularExpression(std::move(pattern), Options{}) {}
  ~RegularExpression();
  RegularExpression(const RegularExpression&);
  RegularExpression& operator=(const RegularExpression&);

  bool isValid() const { return impl_ != nullptr; }
  const std::string& pattern() const { return pattern_; }

  /// Every match in `text` (UTF-8; invalid bytes read as U+FFFD), in order, searched over the whole
  /// text without anchoring bounds.
  std::vector<Match> matches(std::string_view text) const;

  /// Length of `text` in UTF-16 code units.
  static std::size_t utf16Length(std::string_view text);

 private:
  struct Impl;
  std::string pattern_;
  std::shared_ptr<const Impl> impl_;  // null when the pattern did not compile
};

}  // namespace platform
