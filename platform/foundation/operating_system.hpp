#pragma once

// The name and version of the operating system, as a diagnostic text may name it.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// "NAME VERSION_ID" of an os-release file's text ("Debian GNU/Linux 12"): the version falls back
/// to VERSION, and is left out when neither is there; the name defaults to "Linux" as the file's
/// format says. Nothing when the text has neither a name nor a version.
std::optional<std::string> osReleaseName(std::string_view fileText);

/// The system's name and version: from /etc/os-release, else /usr/lib/os-release, else the
/// kernel's name and release ("Linux 6.1.0-18-amd64"). Never the host name.
std::string operatingSystemText();

}  // namespace platform
