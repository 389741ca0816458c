#pragma once

// Recognition of the cloud database's push payloads. A payload is a cloud notification when it
// carries a "ck" object with one of "qry" (query subscription fired), "met" (database changed)
// or "fet" (record zone changed); anything else is not one.

#include <optional>
#include <string>

#include "platform/foundation/json_fwd.hpp"

namespace platform {

struct CloudNotification {
  enum class Type { query, database, recordZone };
  Type type = Type::database;
  std::optional<std::string> subscriptionID;
  std::optional<std::string> containerIdentifier;

  /// None when the payload is not a cloud notification (or is malformed).
  static std::optional<CloudNotification> fromRemoteNotification(const json::Json& userInfo);
};

}  // namespace platform
