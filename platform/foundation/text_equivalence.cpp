/*
 * Compares two texts by bytes first, then by their NFC forms. An ICU failure in either conversion
 * counts as not equivalent.
 */
#include "platform/foundation/text_equivalence.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <optional>

namespace platform {

namespace {

std::optional<icu::UnicodeString> nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance; it must not be deleted.
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString normalized = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::nullopt;
  return normalized;
}

}  // namespace

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  // Besides saving the conversion, this is the one way texts with invalid bytes or U+FFFD can
  // match, since the check further down refuses them.
  if (a == b) return true;
  const std::optional<icu::UnicodeString> left = nfc(a);
  const std::optional<icu::UnicodeString> right = nfc(b);
  if (!left || !right) return false;
  // fromUTF8 turns invalid bytes into U+FFFD, which would make two different broken texts equal.
  if (left->indexOf(static_cast<UChar>(0xFFFD)) >= 0 ||
      right->indexOf(static_cast<UChar>(0xFFFD)) >= 0) {
    return false;
  }
  return *left == *right;
}

}  // namespace platform
