/*
 * Opens a Unix stream socket to a path, then moves frames over it in both directions. The
 * descriptor has one owner at a time: connect() wraps it in an object, a move passes it on and
 * leaves -1 behind, and the destructor closes it. Incoming bytes gather in reader_, which outlives
 * each receive() call, so a frame half arrived at a timeout can be completed by a later call.
 */
#include "platform/watch/watch_peer_connection.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/foundation/private_socket.hpp"

namespace platform::watch {

Result<WatchPeerConnection, std::string> WatchPeerConnection::connect(
    const std::filesystem::path& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socketPath.native();
  // The array must also hold the terminating NUL, so a path exactly as long as the array is
  // refused.
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    return "the socket path " + text + " is empty or too long";
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return systemErrorText("cannot make a socket");
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The message is built before close(), which may overwrite errno.
    std::string message = systemErrorText("cannot connect to " + text);
    ::close(fd);
    return message;
  }
  return WatchPeerConnection(fd);
}

WatchPeerConnection::WatchPeerConnection(WatchPeerConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), reader_(std::move(other.reader_)) {}

WatchPeerConnection& WatchPeerConnection::operator=(WatchPeerConnection&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

WatchPeerConnection::~WatchPeerConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool WatchPeerConnection::sendBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    // A stream socket may take only part of the bytes; the loop sends the rest. MSG_NOSIGNAL makes
    // a vanished peer an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

WatchPeerConnection::ReadStatus WatchPeerConnection::receive(WatchFrame& frame, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole call: if part of a frame arrives 300 ms into a 1000 ms wait, the
  // next poll gets about 700.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  while (true) {
    // Held bytes are tried before the socket, since one recv() can bring several frames.
    switch (reader_.next(text)) {
      case WatchFrameReader::Status::tooLarge:
        return ReadStatus::tooLarge;
      case WatchFrameReader::Status::frame:
        if (auto decoded = unpackWatchFrame(text)) {
          frame = std::move(*decoded);
          return ReadStatus::frame;
        }
        return ReadStatus::undecodable;
      case WatchFrameReader::Status::needMore:
        break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched{fd_, POLLIN, 0};
    // A negative timeout would make poll() wait without end, hence the floor of 0, which still
    // picks up bytes that have already arrived.
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ReadStatus::timedOut;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ReadStatus::closed;
    reader_.append(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

}  // namespace platform::watch
