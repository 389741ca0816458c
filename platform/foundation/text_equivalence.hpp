#pragma once

#include <string_view>

namespace platform {

/// Whether two UTF-8 texts are canonically equivalent ("é" as one character or as "e" and a
/// combining accent): equal after normalisation to NFC. Texts that are not valid UTF-8, or that
/// hold U+FFFD, are equivalent only when their bytes are equal.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

}  // namespace platform
