#pragma once

#include <filesystem>

namespace platform {

/// The folder of the app's packaged resources (localisation table, colour and image assets, fonts
/// map): KORVANE_RESOURCES when set; else a "resources" folder beside the running program or in
/// one of its parent folders (a build tree inside the source tree); else the source tree's
/// resources folder the library was built from. The first that exists wins; the last is returned
/// even when it does not exist, so the caller's error names the path it tried.
std::filesystem::path resourcesDirectory();

/// `resourcesDirectory() / name`.
std::filesystem::path resourcePath(const std::filesystem::path& name);

}  // namespace platform
