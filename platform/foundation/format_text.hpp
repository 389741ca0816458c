#pragma once

// Filling in the placeholders of a format text from the localisation table.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

/// One argument of a format text: a text for "%@", an integer for "%d".
using FormatArgument = std::variant<std::string, long long>;

/// `format` with its placeholders filled in order: "%@" takes a text, "%d" an integer (written
/// in plain decimal digits), "%%" is a percent sign. A placeholder without an argument of its
/// kind, and any other "%" sequence, is kept as written, so a faulty translation shows itself
/// instead of reading memory it should not.
std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments);

}  // namespace platform
