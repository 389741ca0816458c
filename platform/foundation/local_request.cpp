/*
 * Turns a request into its JSON line and a received line back into a request. Both directions
 * share the three key constants, so a kind is written and recognised by the same text. Encoding
 * lets json::EncodeError through to the caller, while decoding turns json::DecodeError into an
 * error text.
 */
#include "platform/foundation/local_request.hpp"

#include "platform/foundation/json.hpp"

namespace platform {

namespace {

constexpr const char* kOpenURLKey = "openURL";
constexpr const char* kUserActivityKey = "userActivity";
constexpr const char* kAppIntentKey = "appIntent";

const char* requestKey(LocalRequest::Kind kind) {
  switch (kind) {
    case LocalRequest::Kind::openURL:
      return kOpenURLKey;
    case LocalRequest::Kind::userActivity:
      return kUserActivityKey;
    case LocalRequest::Kind::appIntent:
      return kAppIntentKey;
  }
  // Reached only by a Kind value outside the enumerators, which is then written as openURL.
  return kOpenURLKey;
}

}  // namespace

std::string encodeLocalRequest(const LocalRequest& request) {
  return json::dump(json::Json{{requestKey(request.kind), request.value}});
}

Result<LocalRequest, std::string> decodeLocalRequest(std::string_view line) {
  try {
    const json::Json value = json::parse(line);
    const auto& object = json::getObject(value);
    // Checked before begin() is dereferenced below, since {} has no first member.
    if (object.size() != 1) {
      return std::string("a request has exactly one member, openURL, userActivity or appIntent");
    }
    LocalRequest request;
    const auto& [key, member] = *object.begin();
    if (key == kOpenURLKey) {
      request.kind = LocalRequest::Kind::openURL;
    } else if (key == kUserActivityKey) {
      request.kind = LocalRequest::Kind::userActivity;
    } else if (key == kAppIntentKey) {
      request.kind = LocalRequest::Kind::appIntent;
    } else {
      return "unknown request " + json::quotedPrefix(key) +
             " (expected openURL, userActivity or appIntent)";
    }
    request.value = json::getString(member);
    // {"openURL":""} is well-formed JSON but ends here with "openURL is empty".
    if (request.value.empty()) return key + " is empty";
    return request;
  } catch (const json::DecodeError& e) {
    return std::string("bad request: ") + e.what();
  }
}

}  // namespace platform
