/*
 * Classifies a push payload by the first known key found in its ck object and copies out the
 * identifiers.
 */
#include "platform/cloud/cloud_notification.hpp"

#include "platform/foundation/json.hpp"

namespace platform {

std::optional<CloudNotification> CloudNotification::fromRemoteNotification(
    const json::Json& userInfo) {
  try {
    if (!userInfo.is_object() || !userInfo.contains("ck")) return std::nullopt;
    const auto& ck = userInfo.at("ck");
    if (!ck.is_object()) return std::nullopt;
    CloudNotification n;
    const json::Json* body = nullptr;
    // The order decides when several keys are present: qry wins over met, and met over fet.
    if (ck.contains("qry")) {
      n.type = Type::query;
      body = &ck.at("qry");
    } else if (ck.contains("met")) {
      n.type = Type::database;
      body = &ck.at("met");
    } else if (ck.contains("fet")) {
      n.type = Type::recordZone;
      body = &ck.at("fet");
    } else {
      return std::nullopt;
    }
    if (!body->is_object()) return std::nullopt;
    // sid is read from the kind's own object and cid from ck beside it; when either is absent, the
    // result is still a notification.
    if (body->contains("sid")) n.subscriptionID = json::getString(body->at("sid"));
    if (ck.contains("cid")) n.containerIdentifier = json::getString(ck.at("cid"));
    return n;
  } catch (const std::exception&) {
    return std::nullopt;  // a malformed payload is not a cloud notification
  }
}

}  // namespace platform
