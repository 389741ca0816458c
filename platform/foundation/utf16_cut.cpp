#include "platform/foundation/utf16_cut.hpp"

#include <algorithm>

namespace platform {

std::string cutToUtf16Length(const std::string& text, std::size_t maxLength) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = bytes == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
    if (units + width > maxLength) break;
    units += width;
    at += bytes;
  }
  return text.substr(0, std::min(at, text.size()));
}

}  // namespace platform
