/*
 * Turns a flag parsing problem into words for the user and lays out one row of help text; both
 * functions keep no state and return a new string.
 */
#include "platform/foundation/option_table.hpp"

#include <algorithm>

namespace platform::options {

std::string describeOptionError(const OptionError& error) {
  switch (error.kind) {
    case OptionError::Kind::unknownFlag:
      return "unknown argument \"" + error.flag + "\"";
    case OptionError::Kind::missingValue:
      return error.message.empty() ? error.flag + " needs a value" : error.message;
    case OptionError::Kind::badValue:
      break;
  }
  return error.message;
}

std::string flagHelpLines(std::string_view name, std::string_view argument, std::string_view help,
                          std::size_t column) {
  std::string head = "  " + std::string(name);
  if (!argument.empty()) head += " " + std::string(argument);
  // A head too long for the column keeps two blanks before its description.
  head.resize(std::max(column, head.size() + 2), ' ');
  std::string text = head;
  const std::string indent(column, ' ');
  // The inclusive bound lets empty help run once and still end its line. For "a\nb" the passes
  // begin at 0 and 2, then begin is 4, past the size of 3.
  for (std::size_t begin = 0; begin <= help.size();) {
    const std::size_t end = std::min(help.find('\n', begin), help.size());
    if (begin > 0) text += indent;
    text += std::string(help.substr(begin, end - begin)) + "\n";
    begin = end + 1;
  }
  return text;
}

}  // namespace platform::options
