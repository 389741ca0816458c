/*
 * Turns a store error into a log line and into the cause a user is told.
 */
#include "platform/store/store_error.hpp"

#include <sqlite3.h>

namespace platform {

std::string StoreError::userInfoDescription() const {
  std::string text = "{";
  bool first = true;
  // The map is sorted by key, so equal details always give the same line; none give "{}".
  for (const auto& [key, value] : userInfo) {
    text += first ? "" : "; ";
    text += key + " = " + value;
    first = false;
  }
  return text + "}";
}

// The store's own code decides first, and SQLite's only where that names no cause. For example,
// code sqlite with sqliteCode 1032 (SQLITE_READONLY_DBMOVED) masks to 8 and gives readOnly, while
// 0 gives other.
StoreError::Cause StoreError::cause() const {
  switch (code) {
    case Code::notADatabase:
    case Code::corrupt:
      return Cause::damaged;
    case Code::incompatibleVersion:
      return Cause::newerVersion;
    case Code::unmigratableVersion:
    case Code::migrationFailed:
      return Cause::cannotMigrate;
    case Code::foreignDatabase:
      return Cause::otherProgram;
    default:
      break;
  }
  switch (sqliteCode & 0xff) {  // the primary code of an extended one
    case SQLITE_FULL:
      return Cause::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Cause::readOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Cause::damaged;
    default:
      return Cause::other;
  }
}

}  // namespace platform
