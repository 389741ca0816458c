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
class CloudStoreMirroring;
class PostgresCloudContainer;
}  // namespace platform

namespace korvane::host {

/// The standard-defaults key that names the cloud database when no flag does.
inline constexpr const char* kCloudDatabaseSetting = "KorvaneCloudDatabase";

/// The cloud's threads as the host holds them, to end them before the process ends: the push
/// listener and the mirror's passes would otherwise run on while the process's static objects
/// are destroyed.
class CloudConnection {
 public:
  /// Lets the mirror's running and asked-for passes end, so what they fetched is in the store;
  /// a pass that has not ended within two seconds (an import of a full server) is stopped, keeping
  /// what arrived: a run ends within seconds whatever the server holds.
  void settle();
  /// Stops listening for pushes and lets a running mirror step finish; nothing runs after.
  void end();

 private:
  friend CloudConnection connectCloud(ShellEnvironment&,
                                      const std::shared_ptr<platform::Application>&,
                                      const std::optional<std::string>&, std::ostream&);
  std::shared_ptr<platform::PostgresCloudContainer> container_;
  // Filled when the store loads and makes its mirror.
  std::shared_ptr<std::weak_ptr<platform::CloudStoreMirroring>> mirroring_ =
      std::make_shared<std::weak_ptr<platform::CloudStoreMirroring>>();
};

/// Fills the environment's cloud container and store mirroring. `databaseName` (the flag) wins
/// over the setting; with neither the account is "no account" and nothing is mirrored. Each push
/// delivered to the application is printed on `out` ("remote-notification new-data"). The
/// container's log lines (why sync is refused) go to the app's log once the store has made its
/// mirror; until then they wait.
CloudConnection connectCloud(ShellEnvironment& environment,
                             const std::shared_ptr<platform::Application>& application,
                             const std::optional<std::string>& databaseName, std::ostream& out);

}  // namespace korvane::host
