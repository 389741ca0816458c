#include "tracking/log_writer.hpp"

namespace trellium {

std::string_view ILogWriter::callerFunctionName(std::string_view signature) {
  // The parameter list opens at the first "(" outside template arguments; the return type, if
  // any, ends at the last blank before it (outside template arguments too).
  int depth = 0;
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (depth == 0 && c == ' ') {
      nameStart = i + 1;
    } else if (depth == 0 && c == '(') {
      break;
    }
  }
  return signature.substr(nameStart);
}

}  // namespace trellium
