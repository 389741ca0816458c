#pragma once

// The sending side of LocalRequestServer: one connection, one request line, one answer line,
// all within a bounded time. Used by the extensions' programs to hand a tap to the running app.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/local_request_server.hpp"
#include "platform/foundation/result.hpp"

namespace platform {

/// What came of a request: ok (with the dialog of an app intent), or the reason it failed and
/// what kind of failure that was.
struct LocalRequestAnswer {
  enum class Failure {
    none,          // ok
    notListening,  // no socket at the path, or nobody accepts on it
    refused,       // the app answered with an error
    unreachable,   // the socket could not be used, no answer in time, an answer not understood
  };
  bool ok = false;
  std::string error;  // empty when ok
  Failure failure = Failure::none;
  std::optional<std::string> dialog;  // an app intent's answer
};

class LocalRequestClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

  /// Sends `request` to the app listening at `socketPath` and waits for its answer.
  static LocalRequestAnswer send(const std::filesystem::path& socketPath,
                                 const LocalRequest& request,
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

  /// Why an exchange gave no answer line.
  struct ExchangeError {
    LocalRequestAnswer::Failure failure = LocalRequestAnswer::Failure::unreachable;
    std::string reason;
  };

  /// Sends `line` as it stands (a newline is added) and returns the answer line without its
  /// newline, or why there is none. For tools and tests of the protocol.
  static Result<std::string, ExchangeError> exchange(const std::filesystem::path& socketPath,
                                                     std::string_view line,
                                                     std::chrono::milliseconds timeout);
};

}  // namespace platform
