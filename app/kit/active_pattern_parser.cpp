/*
 * Finds active elements by running a type's regular expression over UTF-16 text and turning each
 * usable match into an entry of range, element and type. The three finders share one path:
 * matches() gets the compiled expression from the cache and answers ranges in units of the whole
 * text, then the finder drops short matches and cuts out the word. urlElements() may also rewrite
 * the text, so its entries belong with the string it returns, not with its input.
 */
#include "app/kit/active_pattern_parser.hpp"

#include <map>
#include <memory>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/regular_expression.hpp"

namespace korvane {

namespace {

// A compiled pattern depends on its text alone, so one cache serves every app of the process.
const platform::RegularExpression* expression(const std::string& pattern) {
  platform::assertMainThread();
  static std::map<std::string, std::unique_ptr<platform::RegularExpression>> expressionCache;
  // Entries are never removed and each expression is owned through a pointer, so an address handed
  // out earlier stays valid while further patterns are added.
  if (auto it = expressionCache.find(pattern); it != expressionCache.end()) return it->second.get();
  auto compiled = std::make_unique<platform::RegularExpression>(
      pattern, platform::RegularExpression::Options{.caseInsensitive = true});
  if (!compiled->isValid()) return nullptr;  // not cached: tried again next time
  return expressionCache.emplace(pattern, std::move(compiled)).first->second.get();
}

// Tests a single UTF-16 unit, which is enough because every character listed fits in one. The
// no-break space counts as white space; the zero-width space U+200B does not.
bool isWhitespace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
         c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string utf8(std::u16string_view text) {
  return platform::utf8FromUtf16(text);
}

std::u16string substring(const std::u16string& text, platform::TextRange range) {
  return text.substr(range.location, range.length);
}

}  // namespace

std::string escapedPattern(std::string_view text) {
  constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}-#&~ ";
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    // Bytes of a multi-byte UTF-8 character are all outside ASCII, so they pass through unescaped
    // and the character stays whole; "a.b" becomes "a\.b".
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::u16string trimmedWhitespace(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isWhitespace(text[begin])) ++begin;
  while (end > begin && isWhitespace(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::vector<platform::TextRange> ActivePatternParser::matches(const ActiveType& type,
                                                              const std::u16string& text,
                                                              platform::TextRange range) {
  const auto* regex = expression(type.pattern());
  // A start beyond the end would make substr throw, so it gives no matches; a length that runs
  // past the end is merely clipped.
  if (regex == nullptr || range.location > text.size()) return {};
  const std::u16string searched = text.substr(range.location, range.length);
  std::vector<platform::TextRange> found;
  for (const auto& match : regex->matches(utf8(searched))) {
    // The expression saw only the cut-out piece, so its offsets are moved back: a match at 3 in a
    // range starting at 10 is reported at 13.
    found.push_back({match.utf16.location + range.location, match.utf16.length});
  }
  return found;
}

std::pair<std::vector<ActiveElementEntry>, std::u16string> ActivePatternParser::urlElements(
    const std::u16string& text, platform::TextRange range, std::optional<int> maximumLength) {
  std::u16string current = text;
  std::vector<ActiveElementEntry> entries;
  for (const auto& match : matches(ActiveType::url(), text, range)) {
    if (match.length <= 2) continue;
    const std::u16string word = trimmedWhitespace(substring(text, match));
    if (!maximumLength) {
      // Without a limit the text stays as it was, so the match's own range still fits, including
      // any white space that trimming took off the word.
      entries.push_back({match, ActiveElement::url(utf8(word), utf8(word)), ActiveType::url()});
      continue;
    }
    // A negative limit counts as 0; converted directly to an unsigned size it would become huge
    // and nothing would be shortened.
    const auto limit = static_cast<std::size_t>(std::max(0, *maximumLength));
    if (word.size() <= limit) {
      // Earlier shortenings may have moved this address, so its position is looked up in the
      // current text instead of being taken from the match.
      const std::size_t at = current.find(word);
      if (at == std::u16string::npos) continue;
      entries.push_back(
          {{at, word.size()}, ActiveElement::url(utf8(word), utf8(word)), ActiveType::url()});
      continue;
    }
    // With a limit of 10, an address of 25 units becomes 13 units, and the text loses 12 for every
    // occurrence.
    const std::u16string shortened = word.substr(0, limit) + u"...";
    // Every occurrence is shortened, so a repeated address reads the same everywhere.
    for (std::size_t at = current.find(word); at != std::u16string::npos;
         at = current.find(word, at + shortened.size())) {
      current.replace(at, word.size(), shortened);
    }
    const std::size_t at = current.find(shortened);
    entries.push_back({{at, shortened.size()},
                       ActiveElement::url(utf8(word), utf8(shortened)),
                       ActiveType::url()});
  }
  return {std::move(entries), std::move(current)};
}

std::vector<ActiveElementEntry> ActivePatternParser::patternElements(const ActiveType& type,
                                                                     const std::u16string& text,
                                                                     platform::TextRange range,
                                                                     std::size_t minimumLength,
                                                                     const Filter& filter) {
  std::vector<ActiveElementEntry> entries;
  for (const auto& match : matches(type, text, range)) {
    // The length compared is that of the whole match, before trimming, and it must exceed the
    // minimum: with 2, a match of 3 units passes.
    if (match.length <= minimumLength) continue;
    const std::string word = utf8(trimmedWhitespace(substring(text, match)));
    if (filter && !filter(word)) continue;
    entries.push_back({match, ActiveElement::make(type, word), type});
  }
  return entries;
}

std::vector<ActiveElementEntry> ActivePatternParser::markerElements(const ActiveType& type,
                                                                    const std::u16string& text,
                                                                    platform::TextRange range,
                                                                    const Filter& filter) {
  std::vector<ActiveElementEntry> entries;
  for (const auto& match : matches(type, text, range)) {
    if (match.length <= 2) continue;
    // Dropping the first unit removes either the boundary or the marker. " @anna" leaves "@anna",
    // whose marker goes in the next step; "@anna" at the start of the text leaves "anna" at once.
    std::u16string name = text.substr(match.location + 1, match.length - 1);
    if (!name.empty() && (name.front() == u'@' || name.front() == u'#')) name.erase(0, 1);
    const std::string word = utf8(name);
    if (filter && !filter(word)) continue;
    entries.push_back({match, ActiveElement::make(type, word), type});
  }
  return entries;
}

}  // namespace korvane
