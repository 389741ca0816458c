#pragma once

// ActivePatternParser: finds a type's elements in a text with its regular expression.
// Expressions compile case-insensitively once per distinct pattern text and stay in a
// process-wide cache; a pattern that does not compile gives no elements and is tried again
// next time. Main thread only, like the label that calls it: the cache takes no lock and asserts
// the thread instead.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/active_type.hpp"

namespace korvane {

class ActivePatternParser {
 public:
  using Filter = std::function<bool(const std::string&)>;

  /// Web addresses longer than `maximumLength` characters are shortened in the returned text to
  /// their first `maximumLength` characters and "..."; the element keeps the full address.
  static std::pair<std::vector<ActiveElementEntry>, std::u16string> urlElements(
      const std::u16string& text, platform::TextRange range, std::optional<int> maximumLength);

  /// Matches longer than `minimumLength`, trimmed of white space, that the filter accepts.
  static std::vector<ActiveElementEntry> patternElements(const ActiveType& type,
                                                         const std::u16string& text,
                                                         platform::TextRange range,
                                                         std::size_t minimumLength,
                                                         const Filter& filter);

  /// Mentions and hashtags: the name without its marker; the range keeps the boundary in front.
  static std::vector<ActiveElementEntry> markerElements(const ActiveType& type,
                                                        const std::u16string& text,
                                                        platform::TextRange range,
                                                        const Filter& filter);

  /// The matches of a type's pattern within `range` (UTF-16 units).
  static std::vector<platform::TextRange> matches(const ActiveType& type,
                                                  const std::u16string& text,
                                                  platform::TextRange range);
};

/// `text` as a pattern that matches exactly it: every character with a meaning in a regular
/// expression is escaped, so any text (a translation, say) can be part of a larger pattern.
std::string escapedPattern(std::string_view text);

/// `text` with white space and line breaks removed from both ends.
std::u16string trimmedWhitespace(std::u16string_view text);

}  // namespace korvane
