#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

/// A localised text with one integer ("%lld rides") filled in: the first "%d", "%ld" or "%lld"
/// becomes the integer's decimal text and "%%" becomes "%". Nothing else is interpreted, so a
/// table text is never a printf format: "%s", "%n" and a second placeholder stay as they are,
/// and a text without a placeholder is shown as it stands.
std::string fillIntegerFormat(std::string_view format, std::int64_t value);

}  // namespace quillet
