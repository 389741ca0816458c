#pragma once

// The store a mirror works on: its file, the entities of its configuration, the mirror's own
// connection to the file and the identity of this install.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/arrival_limits.hpp"
#include "platform/cloud/cloud_error.hpp"
#include "platform/cloud/key_rule.hpp"
#include "platform/foundation/date.hpp"
#include "platform/store/database.hpp"
#include "platform/store/managed_object_model.hpp"

namespace platform {

struct MirroredStore {
  std::filesystem::path url;
  std::shared_ptr<const ManagedObjectModel> model;  // keeps `entities` alive
  std::vector<const EntityDescription*> entities;   // those of the mirrored configuration
  std::unique_ptr<Database> db;                     // the mirror's own, from the coordinator
  std::string deviceID;                             // this install, as records name it
  std::string zone;                                 // where the records live
  std::vector<AttributeLimit> limits;               // on the values that arrive
  std::vector<KeyRule> keys;                        // that installs hand out by themselves
  CloudLog log;

  const EntityDescription* entity(const std::string& name) const {
    for (const EntityDescription* e : entities) {
      if (e->name() == name) return e;
    }
    return nullptr;
  }
  void write(LogLevel level, const std::string& message) const {
    if (log) log(level, message);
  }
};

/// Which side keeps a record both changed: the later modification, and on a tie the larger
/// device identifier, so every install decides the same way.
inline bool localChangeWins(Date local, const std::string& localDevice, Date server,
                            const std::string& serverDevice) {
  if (local.sinceReferenceDate != server.sinceReferenceDate) {
    return local.sinceReferenceDate > server.sinceReferenceDate;
  }
  return localDevice > serverDevice;
}

}  // namespace platform
