/*
 * Compiles a UTF-8 pattern with ICU and lists its matches in a UTF-8 text, with positions in
 * UTF-16 units. A pattern that fails to compile leaves the implementation pointer null, which the
 * search answers with an empty list. Copies share one compiled pattern, while each search converts
 * its text anew.
 */
#include "platform/foundation/regular_expression.hpp"

#include <unicode/regex.h>

#include <cstdint>

namespace platform {

struct RegularExpression::Impl {
  // A compiled RegexPattern is immutable and may be shared between threads; every search makes its
  // own RegexMatcher.
  std::unique_ptr<icu::RegexPattern> compiled;
};

RegularExpression::RegularExpression(std::string pattern, Options options)
    : pattern_(std::move(pattern)) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(pattern_), options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
      parseError, status));
  if (U_SUCCESS(status) && compiled) {
    impl_ = std::make_shared<const Impl>(Impl{std::move(compiled)});
  }
}

RegularExpression::~RegularExpression() = default;
// Declaring the copy operations suppresses the implicit moves, so moving copies: the source stays
// usable.
RegularExpression::RegularExpression(const RegularExpression&) = default;
RegularExpression& RegularExpression::operator=(const RegularExpression&) = default;

std::vector<RegularExpression::Match> RegularExpression::matches(std::string_view text) const {
  std::vector<Match> result;
  // ICU strings are indexed by int32_t; a longer text cannot be searched.
  if (!impl_ || text.size() > static_cast<std::size_t>(INT32_MAX)) return result;
  // The matcher refers to this string without copying it, so it must outlive the matcher.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(input, status));
  if (U_FAILURE(status)) return result;
  // An error partway ends the loop but keeps the matches already found. ICU steps past empty
  // matches, so "x*" on "ab" ends after matches at 0, 1 and 2.
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) break;
    Match match;
    // For "b" after "a" and U+1F600 the location is 3, although its byte offset is 5.
    match.utf16 = {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
    input.tempSubStringBetween(start, end).toUTF8String(match.text);
    result.push_back(std::move(match));
  }
  return result;
}

std::size_t RegularExpression::utf16Length(std::string_view text) {
  // A text too long for ICU gives 0, the same as an empty one.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
  return static_cast<std::size_t>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
          .length());
}

}  // namespace platform
