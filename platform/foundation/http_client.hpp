#pragma once

// httpGet: one blocking HTTP(S) GET through libcurl, for worker threads.
//
// Invariants:
//  1. Never called on the main thread (debug builds stop the program): a slow server must not
//     freeze the interface. Callers run it on a dispatch queue and post the outcome back.
//  2. Only http and https are spoken, also across redirects (at most kMaxRedirects), so an URL
//     named by the user or a server cannot make the client read files or other schemes.
//  3. A body larger than kMaxBodyBytes is cut off and reported as a failure: a response from
//     outside never grows memory without bound.
//  4. A transfer that takes longer than the request's timeout is abandoned and reported with
//     timedOut set; no response means status 0 and a non-empty error.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/date.hpp"

namespace platform {

struct HttpRequest {
  std::string url;
  /// Extra request headers, name and value ("Accept-Language", "en").
  std::vector<std::pair<std::string, std::string>> headers;
  std::string userAgent;
  TimeInterval timeout = 10;  // seconds for the whole transfer
};

struct HttpResponse {
  long status = 0;  // the HTTP status; 0 when no response came
  std::string body;
  /// Response headers by lower-case name (the last one wins when a name repeats).
  std::map<std::string, std::string, std::less<>> headers;
  std::string error;  // why no (complete) response came; empty when one did
  bool timedOut = false;

  /// A complete response arrived (of any status).
  bool received() const { return error.empty(); }
  /// A complete response with a 2xx status.
  bool succeeded() const { return received() && status >= 200 && status < 300; }
  std::optional<std::string> header(std::string_view lowerCaseName) const;
};

inline constexpr int kMaxRedirects = 3;
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

/// Performs the request and waits for its outcome (see the invariants).
HttpResponse httpGet(const HttpRequest& request);

/// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", and the older forms HTTP still allows);
/// nothing when the text is not one.
std::optional<Date> parseHttpDate(std::string_view text);

}  // namespace platform
