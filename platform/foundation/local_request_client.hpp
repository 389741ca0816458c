#pragma once

// The sending side of LocalRequestServer: one connection, one request line, one answer line,
// all within a bounded time. Used by the extensions' programs to hand a tap to the running app.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/local_request_server.hpp"

namespace platform {

/// What came of a request: ok, or the reason it failed (the server's error, no app listening,
/// no answer in time).
struct LocalRequestAnswer {
  bool ok = false;
  std::string error;  // empty when ok
};

class LocalRequestClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

  /// Sends `request` to the app listening at `socketPath` and waits for its answer.
  static LocalRequestAnswer send(const std::filesystem::path& socketPath,
                                 const LocalRequest& request,
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

  /// Sends `line` as it stands (a newline is added) and returns the answer line without its
  /// newline, or the reason there is none in `error`. For tools and tests of the protocol.
  static std::optional<std::string> exchange(const std::filesystem::path& socketPath,
                                             std::string_view line,
                                             std::chrono::milliseconds timeout, std::string& error);
};

}  // namespace platform
