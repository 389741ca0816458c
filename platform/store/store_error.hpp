#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/result.hpp"

namespace platform {

/// An error of the object store: what went wrong, in words, plus details for the log.
struct StoreError {
  enum class Code {
    sqlite,               // SQLite refused a statement (see sqliteCode)
    notADatabase,         // the store file is not an SQLite database
    corrupt,              // the store file is damaged
    incompatibleVersion,  // the store was written by a newer version of the model
    unmigratableVersion,  // an older store the model has no migration for (or may not migrate)
    foreignDatabase,      // an SQLite database, but no store of this model (another program's)
    migrationFailed,      // a scripted upgrade reported failure
    unknownEntity,        // an entity or attribute the model does not have
    noStores,             // no persistent store is loaded
    conflict,             // the write would replace a different record; refused unwritten
  };

  Code code = Code::sqlite;
  int sqliteCode = 0;  // SQLite's extended result code, 0 when not from SQLite
  std::string description;
  std::map<std::string, std::string> userInfo;

  const std::string& localizedDescription() const { return description; }
  /// The user info as one line, "{key = value; ...}", for log lines.
  std::string userInfoDescription() const;

  /// What lies behind the error, as a user would be told it: each way a store file cannot be
  /// used has a cause of its own (another program's file is not "newer", an old store that
  /// cannot be carried forward is not "damaged").
  enum class Cause {
    diskFull,
    readOnly,
    damaged,
    otherProgram,
    cannotMigrate,
    newerVersion,
    other
  };
  Cause cause() const;
};

}  // namespace platform
