/*
 * Builds a one-line system name, trying two os-release files in turn and then the kernel's own
 * name. The file text is cut into key and value pairs, the values are unquoted, and the name and
 * version are looked up among them. A file that gives neither part passes control to the next
 * source.
 */
#include "platform/foundation/operating_system.hpp"

#include <sys/utsname.h>

#include <map>

#include "platform/foundation/files.hpp"

namespace platform {

namespace {

/// A value of the file: quotes removed, backslash escapes read, as a shell would.
std::string unquoted(std::string_view value) {
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
      value.back() != value.front()) {
    return std::string(value);
  }
  const char quote = value.front();
  value = value.substr(1, value.size() - 2);
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only double quotes give the backslash a meaning: "a\$b" becomes a$b, while the same text in
    // single quotes keeps its backslash. A backslash that ends the value is kept as it is.
    if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

}  // namespace

std::optional<std::string> osReleaseName(std::string_view fileText) {
  std::map<std::string, std::string, std::less<>> values;
  while (!fileText.empty()) {
    const auto end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    // The last line may lack a newline; npos + 1 would wrap to 0 and read the same text forever,
    // so that case empties the text instead.
    fileText = end == std::string_view::npos ? std::string_view{} : fileText.substr(end + 1);
    const auto equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos) continue;
    // The split is at the first "=", so a value may contain more of them; a repeated key keeps its
    // last value.
    values[std::string(line.substr(0, equals))] = unquoted(line.substr(equals + 1));
  }
  auto value = [&](std::string_view key) -> std::string {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  };
  const std::string name = value("NAME");
  std::string version = value("VERSION_ID");
  if (version.empty()) version = value("VERSION");
  if (name.empty() && version.empty()) return std::nullopt;
  const std::string shownName = name.empty() ? "Linux" : name;
  return version.empty() ? shownName : shownName + " " + version;
}

std::string operatingSystemText() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (const auto text = files::read(path, 64 * 1024)) {
      if (auto name = osReleaseName(*text)) return *name;
    }
  }
  // uname's nodename is the host name: only the system's name and release are read.
  struct utsname kernel {};
  if (::uname(&kernel) != 0) return "Linux";
  return std::string(kernel.sysname) + " " + kernel.release;
}

}  // namespace platform
