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

/// One side's change of a record: when, by which install, and whether it deletes the object.
struct RecordChange {
  Date when;
  const std::string& device;
  bool deletion = false;
};

/// Which side keeps a record both changed, so every install decides the same way. A deletion wins
/// over any other change, whichever is later: a trip is deleted whole (its header and every
/// point), so a change made without knowing of the deletion (a rename, even one that changed
/// nothing) never brings back a part of it. Otherwise the later modification wins, and on a tie
/// the larger device identifier.
inline bool localChangeWins(const RecordChange& local, const RecordChange& server) {
  if (local.deletion != server.deletion) return local.deletion;
  if (local.when.sinceReferenceDate != server.when.sinceReferenceDate) {
    return local.when.sinceReferenceDate > server.when.sinceReferenceDate;
  }
  return local.device > server.device;
}

}  // namespace platform
