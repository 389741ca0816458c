#pragma once

// The host's part in the cloud: the private cloud database the user named, its pushes delivered
// to the application as remote notifications, and the mirror of the trip store.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/startup/shell_environment.hpp"

namespace platform {
class Application;
}

namespace korvane::host {

/// The standard-defaults key that names the cloud database when no flag does.
inline constexpr const char* kCloudDatabaseSetting = "KorvaneCloudDatabase";

/// Fills the environment's cloud container and store mirroring. `databaseName` (the flag) wins
/// over the setting; with neither the account is "no account" and nothing is mirrored. Each push
/// delivered to the application is printed on `out` ("remote-notification new-data").
void connectCloud(ShellEnvironment& environment,
                  const std::shared_ptr<platform::Application>& application,
                  const std::optional<std::string>& databaseName, std::ostream& out);

}  // namespace korvane::host
