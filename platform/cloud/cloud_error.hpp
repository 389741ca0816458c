#pragma once

#include <functional>
#include <string>

#include "platform/foundation/logging.hpp"
#include "platform/foundation/result.hpp"

namespace platform {

/// An error of the cloud database: a code the caller can act on and words for the log.
struct CloudError {
  // The codes callers tell apart.
  static constexpr int notConfigured = 1;        // no private database is named
  static constexpr int networkUnavailable = 3;   // the server did not answer (try again later)
  static constexpr int invalidArguments = 4;     // a request the server refused as malformed
  static constexpr int permissionFailure = 5;    // the role may not use the database
  static constexpr int serverRecordChanged = 6;  // a save met a newer record (a conflict)
  static constexpr int unknownItem = 7;          // no such record
  static constexpr int serverRejected = 8;       // any other refusal of the server
  static constexpr int schemaUnavailable = 9;    // no usable schema there: an administrator's task

  int code = 0;
  std::string localizedDescription;
};

/// Where the cloud layer's log lines go (any thread); the app hands in its log writer.
using CloudLog = std::function<void(LogLevel, const std::string&)>;

/// A value or a CloudError.
template <typename T>
using CloudResult = Result<T, CloudError>;

}  // namespace platform
