#include "platform/foundation/url_text.hpp"

namespace platform {

namespace {

constexpr std::string_view kURLHexDigits = "0123456789ABCDEF";

bool isURLHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character that isURLHexDigit() accepts; anything else falls through to the last line
// and gives a meaningless number.
int urlHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
bool isURLLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isURLDigit(char c) {
  return c >= '0' && c <= '9';
}
// The bytes a file URL's path keeps as they are.
bool keepsInFilePath(char c) {
  return isURLLetter(c) || isURLDigit(c) ||
         std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

}  // namespace

bool isAbsoluteURL(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isURLLetter(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isURLLetter(c) && !isURLDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    const char c = text[i];
    // Bytes of 0x80 and up are refused whether char is signed (negative, so below the blank) or
    // unsigned (above 0x7f).
    if (c <= ' ' || c >= 0x7f ||
        std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos) {
      return false;
    }
    if (c == '%' &&
        (i + 2 >= text.size() || !isURLHexDigit(text[i + 1]) || !isURLHexDigit(text[i + 2]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> fileURL(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolutePath = std::filesystem::absolute(path, error);
  if (error || !absolutePath.is_absolute()) return std::nullopt;
  std::string url = "file://";
  for (const char c : absolutePath.string()) {
    // "%", "?" and "#" are not in the kept set, so a file named "50%?" becomes "50%25%3F" and
    // decodes to the same name.
    if (keepsInFilePath(c)) {
      url += c;
    } else {
      // Unsigned before the shift: a negative char would give a negative index. Byte 0xC3 becomes
      // "%C3".
      const auto byte = static_cast<unsigned char>(c);
      url += '%';
      url += kURLHexDigits[byte >> 4];
      url += kURLHexDigits[byte & 0xf];
    }
  }
  return url;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view url) {
  constexpr std::string_view kPrefix = "file://";
  if (!isAbsoluteURL(url) || url.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view rest = url.substr(kPrefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  // Drops a query or fragment. With neither, npos minus slash is still past the end, and substr()
  // stops there.
  rest = rest.substr(slash, rest.find_first_of("?#") - slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    const char decoded =
        static_cast<char>(urlHexValue(rest[i + 1]) * 16 + urlHexValue(rest[i + 2]));
    if (decoded == '\0') return std::nullopt;
    path += decoded;
    i += 2;
  }
  return std::filesystem::path(path);
}

}  // namespace platform
