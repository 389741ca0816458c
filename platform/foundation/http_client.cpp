/*
 * Runs one blocking GET on a fresh libcurl handle and turns its outcome into an HttpResponse.
 * httpGet first makes sure the global set-up has run, then builds the header list, sets the
 * options and performs the transfer. During the transfer curl calls appendBody and collectHeader,
 * which write into the same response through one shared Transfer. Afterwards the overflow flag and
 * curl's result code decide whether the response counts as received. parseHttpDate is independent
 * of that path.
 */
#include "platform/foundation/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/main_thread.hpp"

namespace platform {
namespace {

struct CurlRelease {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListRelease {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
  HttpResponse* response;
  bool overflowed = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* closure) {
  auto* transfer = static_cast<Transfer*>(closure);
  const std::size_t bytes = size * count;
  // Checked before appending, so the body never passes the limit: exactly 16777216 bytes are
  // accepted, one more is refused.
  if (transfer->response->body.size() + bytes > kMaxBodyBytes) {
    transfer->overflowed = true;
    return 0;  // makes curl stop with a write error
  }
  transfer->response->body.append(data, bytes);
  return bytes;
}

std::string trimmed(std::string_view text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* closure) {
  auto* transfer = static_cast<Transfer*>(closure);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // A new status line (after a redirect) starts a new set of headers.
  if (line.starts_with("HTTP/")) {
    transfer->response->headers.clear();
    return bytes;
  }
  // Splits at the first colon only, so a time such as 08:49:37 stays whole in the value. The blank
  // line that ends the headers has no colon and is skipped, but its full size is still returned,
  // since curl takes any other count as a failure.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string name = trimmed(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  transfer->response->headers[name] = trimmed(line.substr(colon + 1));
  return bytes;
}

// On a thread of its own, which ends at once: TLS set-up leaves per-thread state with the thread
// that starts it, and the dispatch queues' workers live until the program ends.
void initialiseCurlOnce() {
  // Threads that arrive during the set-up wait in call_once until the join is done, so none goes
  // on to create a handle too early.
  static std::once_flag once;
  std::call_once(once, [] { std::thread([] { curl_global_init(CURL_GLOBAL_DEFAULT); }).join(); });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view lowerCaseName) const {
  // Compares exactly against the lower-case keys collectHeader stores: "date" can match, "Date"
  // cannot.
  const auto found = headers.find(lowerCaseName);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

HttpResponse httpGet(const HttpRequest& request) {
#ifndef NDEBUG
  if (isMainThread()) detail::failMainThreadCheck();
#endif
  initialiseCurlOnce();
  HttpResponse response;
  std::unique_ptr<CURL, CurlRelease> curl(curl_easy_init());
  if (!curl) {
    response.error = "cannot start a transfer";
    return response;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    curl_slist* grown = curl_slist_append(list, (name + ": " + value).c_str());
    if (grown == nullptr) {
      // A failed append leaves the old list untouched and still owned here, so it has to be freed
      // by hand.
      curl_slist_free_all(list);
      response.error = "cannot build the request headers";
      return response;
    }
    list = grown;
  }
  // curl keeps only a pointer to this list, so it must live until the transfer is over.
  const std::unique_ptr<curl_slist, HeaderListRelease> headers(list);
  Transfer transfer{&response};
  // The floor gives 1 ms for a zero or negative timeout, because curl reads 0 as its default
  // rather than as an immediate end.
  const long timeoutMs = static_cast<long>(std::max(request.timeout, 0.001) * 1000);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  const CURLcode code = curl_easy_perform(handle);
  // Tested before the code, which for a refused body would only say that writing failed.
  if (transfer.overflowed) {
    response.error = "the response is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
  } else if (code != CURLE_OK) {
    response.error = curl_easy_strerror(code);
    response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  }
  // A partial body is dropped, while headers collected before the failure stay in the response.
  if (!response.received()) {
    response.status = 0;
    response.body.clear();
    return response;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

std::optional<Date> parseHttpDate(std::string_view text) {
  // curl_getdate needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  const time_t seconds = curl_getdate(copy.c_str(), nullptr);
  if (seconds == -1) return std::nullopt;
  return Date::fromUnixTime(static_cast<double>(seconds));
}

}  // namespace platform
