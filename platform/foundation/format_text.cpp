/*
 * Scans the format once from left to right, copying ordinary characters and replacing a
 * placeholder with the argument at `next` when the kinds match.
 */
#include "platform/foundation/format_text.hpp"

namespace platform {

std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments) {
  std::string text;
  std::size_t next = 0;  // the argument the next placeholder takes
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char following = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c != '%' || (following != '@' && following != 'd' && following != '%')) {
      text += c;
      continue;
    }
    // Steps over the second character too, so "%%d" gives "%d" as text and takes no argument.
    ++i;
    if (following == '%') {
      text += '%';
      continue;
    }
    const FormatArgument* argument = next < arguments.size() ? &arguments[next] : nullptr;
    if (following == '@' && argument && std::holds_alternative<std::string>(*argument)) {
      text += std::get<std::string>(*argument);
      ++next;
    } else if (following == 'd' && argument && std::holds_alternative<long long>(*argument)) {
      text += std::to_string(std::get<long long>(*argument));
      ++next;
    } else {
      // `next` stays put, so a later placeholder may still take this argument: "%d %@" with the
      // single text "a" gives "%d a".
      text += '%';
      text += following;
    }
  }
  return text;
}

}  // namespace platform
