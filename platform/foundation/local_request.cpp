#include "platform/foundation/local_request.hpp"

#include "platform/foundation/json.hpp"

namespace platform {

namespace {

constexpr const char* kOpenURLKey = "openURL";
constexpr const char* kUserActivityKey = "userActivity";

}  // namespace

std::string encodeLocalRequest(const LocalRequest& request) {
  const char* key = request.kind == LocalRequest::Kind::openURL ? kOpenURLKey : kUserActivityKey;
  return json::dump(json::Json{{key, request.value}});
}

Result<LocalRequest, std::string> decodeLocalRequest(std::string_view line) {
  try {
    const json::Json value = json::parse(line);
    const auto& object = json::getObject(value);
    if (object.size() != 1) {
      return std::string("a request has exactly one member, openURL or userActivity");
    }
    LocalRequest request;
    const auto& [key, member] = *object.begin();
    if (key == kOpenURLKey) {
      request.kind = LocalRequest::Kind::openURL;
    } else if (key == kUserActivityKey) {
      request.kind = LocalRequest::Kind::userActivity;
    } else {
      return "unknown request " + json::quotedPrefix(key) + " (expected openURL or userActivity)";
    }
    request.value = json::getString(member);
    if (request.value.empty()) return key + " is empty";
    return request;
  } catch (const json::DecodeError& e) {
    return std::string("bad request: ") + e.what();
  }
}

}  // namespace platform
