#pragma once

// Cutting UTF-8 text to a length counted in UTF-16 units, the unit a text field's ranges and
// the limits of what the app holds count in.

#include <cstddef>
#include <string>

namespace platform {

/// `text` cut after at most `maxLength` UTF-16 units, never inside a character.
std::string cutToUtf16Length(const std::string& text, std::size_t maxLength);

}  // namespace platform
