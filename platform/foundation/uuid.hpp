#pragma once

#include <string>

namespace platform {

/// A new random (version 4) UUID in its usual upper-case text form,
/// "8-4-4-4-12" hexadecimal digits, e.g. "1B4E28BA-2FA1-41D2-883F-0016D3CCA427".
/// Thread-safe: the bits come from the kernel's random source.
std::string makeUUIDString();

}  // namespace platform
