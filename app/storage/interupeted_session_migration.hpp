#pragma once

// Moves the recording that was running under model version 1 (its route identifier kept in the
// standard defaults under "currentRoute") out of the saved trips into the entities of the trip
// being recorded, so the recorder can rebuild it after launch.
//
// begin(): reads "currentRoute" once; 1 or more is stored back as 0 and becomes one
// "InterruptedSession" object in the source context (so a second begin() inserts nothing).
// createDestinationInstances(): per session, copies the trip's points (and header, or rebuilds
// a header from the points) into "RoutePointInterrupted" / "RouteInfoInterrupted" and deletes
// them from the saved trips. Never reports failure: missing data is skipped.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/user_defaults.hpp"
#include "platform/store/migration.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/route.hpp"

namespace korvane {

class InterupetedSessionMigration : public platform::EntityMigrationPolicy {
 public:
  static constexpr const char* kCurrentRouteKey = "currentRoute";
  using TitleProvider = std::function<std::string(const trellium::Route&)>;

  /// `defaultRouteTitle` names a rebuilt header (the route's default title in the app).
  InterupetedSessionMigration(std::shared_ptr<trellium::ILogWriter> logger,
                              std::shared_ptr<platform::UserDefaults> standardDefaults,
                              TitleProvider defaultRouteTitle);

  bool begin(const platform::EntityMapping& mapping, platform::MigrationManager& manager) override;
  bool createDestinationInstances(const std::shared_ptr<platform::ManagedObject>& source,
                                  const platform::EntityMapping& mapping,
                                  platform::MigrationManager& manager) override;

  /// The interrupted route's identifier, once: the key is set to 0 when it is read.
  std::optional<std::uint64_t> takeInterruptedRouteIdentifier();

 private:
  void log(const std::string& message) const;

  std::shared_ptr<trellium::ILogWriter> logger_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  TitleProvider defaultRouteTitle_;
};

}  // namespace korvane
