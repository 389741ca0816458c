/*
 * Goes through the text once from left to right, so inserted digits are never scanned again.
 */
#include "extensions/quillet/localized_format.hpp"

#include <array>

namespace quillet {

std::string fillIntegerFormat(std::string_view format, std::int64_t value) {
  // None of these is the start of another, so their order does not matter.
  static constexpr std::array<std::string_view, 3> kIntegerPlaceholders = {"%lld", "%ld", "%d"};
  std::string text;
  bool filled = false;
  for (std::size_t i = 0; i < format.size();) {
    const std::string_view rest = format.substr(i);
    // Consumed as a pair: "%%d" gives "%d", whereas stepping by one would leave "%d" to be filled.
    if (rest.starts_with("%%")) {
      text += '%';
      i += 2;
      continue;
    }
    if (!filled) {
      bool matched = false;
      for (const std::string_view placeholder : kIntegerPlaceholders) {
        if (rest.starts_with(placeholder)) {
          text += std::to_string(value);
          i += placeholder.size();
          filled = matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    text += format[i++];
  }
  return text;
}

}  // namespace quillet
