#pragma once

// A request an extension hands to the running app over the request socket, and its line on the
// wire: one line of JSON, {"openURL": "..."}, {"userActivity": "..."} or {"appIntent": "..."}
// (the name of an app intent to perform).

#include <string>
#include <string_view>

#include "platform/foundation/result.hpp"

namespace platform {

/// One request from an extension.
struct LocalRequest {
  enum class Kind { openURL, userActivity, appIntent };
  Kind kind = Kind::openURL;
  std::string value;
  bool operator==(const LocalRequest&) const = default;
};

/// The answer of an app intent that was performed: the dialog it gives.
struct LocalRequestDialog {
  std::string text;
  bool operator==(const LocalRequestDialog&) const = default;
};

/// The request's line on the wire, without the newline: {"openURL":"..."}.
std::string encodeLocalRequest(const LocalRequest& request);

/// Reads one request line; the error says what is wrong (malformed JSON, no or several known
/// members, a value that is no string or is empty).
Result<LocalRequest, std::string> decodeLocalRequest(std::string_view line);

}  // namespace platform
