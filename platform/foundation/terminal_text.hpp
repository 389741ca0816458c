#pragma once

// Text from outside, made safe to print on a terminal.

#include <string>
#include <string_view>

namespace platform {

/// `text` as a terminal shows it, letter for letter: every control character (C0, DEL and C1,
/// which start the terminal's escape sequences) and every byte that is no part of UTF-8 written
/// as "\xNN" for each of its bytes; everything else as it is.
std::string terminalSafe(std::string_view text);

}  // namespace platform
