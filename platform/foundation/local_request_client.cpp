/*
 * Carries one request over a Unix stream socket and turns whatever comes back, or goes wrong, into
 * a LocalRequestAnswer. send() encodes the request, exchange() connects, writes the line and reads
 * up to the first newline, and send() then parses that line. No state is kept between calls: an
 * exchange opens its own socket and closes it on return.
 */
#include "platform/foundation/local_request_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/json.hpp"

namespace platform {

namespace {

/// Closes the socket on every way out.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  // Not copyable, because a copy would close the same descriptor a second time.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Splits milliseconds into seconds and microseconds: 2500 gives 2 s and 500000 us. The floor of 1
// ms matters because a zero timeval tells the socket to wait without limit.
timeval asTimeval(std::chrono::milliseconds timeout) {
  const auto count = std::max<std::chrono::milliseconds::rep>(timeout.count(), 1);
  return {static_cast<time_t>(count / 1000), static_cast<suseconds_t>((count % 1000) * 1000)};
}

}  // namespace

Result<std::string, LocalRequestClient::ExchangeError> LocalRequestClient::exchange(
    const std::filesystem::path& socketPath, std::string_view line,
    std::chrono::milliseconds timeout) {
  // Anything but a missing listener is the socket that could not be used.
  auto unreachable = [](std::string reason) {
    return ExchangeError{LocalRequestAnswer::Failure::unreachable, std::move(reason)};
  };
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socketPath.native();
  // sun_path must hold the path and its terminating zero: with the 108 bytes Linux gives it, 107
  // characters fit and 108 are refused. The memcpy below relies on this check.
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    return unreachable("the socket path " + text + " is empty or too long");
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) {
    return unreachable(std::string("cannot make a socket: ") + std::strerror(errno));
  }
  // Bounds connect (a full backlog) and every send and receive below.
  const timeval limit = asTimeval(timeout);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A socket file left behind by a process that is gone gives ECONNREFUSED, so it counts as not
    // listening, just as a missing path does.
    if (errno == ENOENT || errno == ECONNREFUSED) {
      return ExchangeError{LocalRequestAnswer::Failure::notListening,
                           "no korvane is listening on " + text};
    }
    return unreachable("cannot reach korvane on " + text + ": " + std::strerror(errno));
  }

  std::string request(line);
  request += '\n';
  std::string_view rest = request;
  while (!rest.empty()) {
    // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE, which by default
    // ends the process. One call may take only part of the line, so the loop goes on with the
    // rest.
    const ssize_t n = ::send(socket.fd(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The server may have answered and hung up before taking it all (an oversized line):
      // its answer is still worth reading.
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }

  std::string answer;
  while (answer.find('\n') == std::string::npos) {
    char buffer[512];
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // This is how SO_RCVTIMEO running out shows itself.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return unreachable("korvane did not answer in time");
    }
    if (n < 0) return unreachable(std::string("cannot read the answer: ") + std::strerror(errno));
    if (n == 0) return unreachable("korvane closed the connection without an answer");
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  // The loop ends only once a newline is there, so find() cannot return npos; bytes after it are
  // dropped.
  answer.resize(answer.find('\n'));
  return answer;
}

LocalRequestAnswer LocalRequestClient::send(const std::filesystem::path& socketPath,
                                            const LocalRequest& request,
                                            std::chrono::milliseconds timeout) {
  using Failure = LocalRequestAnswer::Failure;
  std::string line;
  try {
    line = encodeLocalRequest(request);
  } catch (const json::EncodeError& e) {
    return {false, std::string("cannot encode the request: ") + e.what(), Failure::unreachable};
  }
  const auto answer = exchange(socketPath, line, timeout);
  if (!answer) return {false, answer.error().reason, answer.error().failure};
  try {
    const json::Json value = json::parse(*answer);
    if (!json::getBool(value, "ok"))
      return {false, json::getString(value, "error"), Failure::refused};
    LocalRequestAnswer delivered{true, {}, Failure::none};
    // A plain {"ok":true} has no dialog member, so dialog stays empty for it.
    if (json::optionalMember(value, "dialog")) delivered.dialog = json::getString(value, "dialog");
    return delivered;
  } catch (const json::DecodeError& e) {
    return {false, std::string("korvane's answer is not understood: ") + e.what(),
            Failure::unreachable};
  }
}

}  // namespace platform
