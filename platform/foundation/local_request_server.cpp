#include "platform/foundation/local_request_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

// While a connection is open the worker looks at the clock at least this often, milliseconds:
// the clock may be a virtual one that moves without waking anybody.
constexpr int kClockCheckMilliseconds = 100;
// Bytes read from one connection per turn, so that one busy peer cannot starve the others.
constexpr std::size_t kReadChunkBytes = 4096;

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

/// Fills `address` for `path`; false when the path does not fit.
bool makeAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

std::optional<uid_t> peerUid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

/// Writes what the socket takes at once of `text`: the byte count, or -1 when the peer is gone.
ssize_t sendSome(int fd, std::string_view text) {
  while (true) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return n;
  }
}

/// Milliseconds until `when` on `clock`, within [0, kClockCheckMilliseconds].
int millisecondsUntil(Date when, const Clock& clock) {
  const double seconds = when.timeIntervalSince(clock.now());
  if (!(seconds > 0)) return 0;
  return static_cast<int>(std::min(seconds * 1000.0 + 1, double{kClockCheckMilliseconds}));
}

}  // namespace

/// One accepted connection: its descriptor and its side of the protocol.
struct LocalRequestServer::Connection {
  int fd = -1;
  LocalRequestConnection protocol;
};

std::filesystem::path defaultLocalRequestSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path folder =
      runtime && *runtime ? std::filesystem::path(runtime) / "korvane"
                          : std::filesystem::path("/tmp") / ("korvane-" + std::to_string(getuid()));
  return folder / "requests.sock";
}

std::optional<std::string> preparePrivateFolder(const std::filesystem::path& folder, uid_t uid) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return systemError("cannot make the folder " + folder.string());
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    return systemError("cannot read the folder " + folder.string());
  }
  if (!S_ISDIR(status.st_mode)) return folder.string() + " is not a folder";
  if (status.st_uid != uid) {
    return folder.string() + " belongs to uid " + std::to_string(status.st_uid) + ", not to us";
  }
  if ((status.st_mode & 07777) != 0700) {
    return folder.string() + " is open to others (mode must be 0700)";
  }
  return std::nullopt;
}

bool isPeerAllowed(std::optional<uid_t> peerUid, uid_t ourUid) {
  return peerUid && *peerUid == ourUid;
}

Result<std::unique_ptr<LocalRequestServer>, std::string> LocalRequestServer::start(
    const std::filesystem::path& socketPath, Handler handler, RunLoop& loop,
    std::shared_ptr<const Clock> clock) {
  sockaddr_un address{};
  if (!makeAddress(socketPath, address)) {
    return "the socket path " + socketPath.string() + " is empty or too long";
  }
  if (auto error = preparePrivateFolder(socketPath.parent_path(), ::geteuid())) return *error;

  // Something at the path already: a live server keeps it; a dead one's socket is replaced;
  // anything else is not ours to remove.
  struct stat existing {};
  if (::lstat(socketPath.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      return socketPath.string() + " exists and is not a socket";
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return systemError("cannot make a socket");
    const bool live =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (live) return "another korvane is already listening on " + socketPath.string();
    if (::unlink(socketPath.c_str()) != 0 && errno != ENOENT) {
      return systemError("cannot remove the stale socket " + socketPath.string());
    }
  }

  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0) return systemError("cannot make a socket");
  auto fail = [&](const std::string& what) {
    std::string message = systemError(what);
    ::close(listenFd);
    return message;
  };
  if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail("cannot bind " + socketPath.string());
  }
  // The folder is 0700 already, so nobody else reaches the file between bind and chmod.
  struct stat bound {};
  if (::chmod(socketPath.c_str(), 0600) != 0 || ::lstat(socketPath.c_str(), &bound) != 0) {
    std::string message = fail("cannot restrict " + socketPath.string());
    ::unlink(socketPath.c_str());
    return message;
  }
  if (::listen(listenFd, kListenBacklog) != 0) {
    std::string message = fail("cannot listen on " + socketPath.string());
    ::unlink(socketPath.c_str());
    return message;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    std::string message = fail("cannot make a pipe");
    ::unlink(socketPath.c_str());
    return message;
  }
  return std::unique_ptr<LocalRequestServer>(
      new LocalRequestServer(socketPath, std::move(handler), loop, std::move(clock), listenFd,
                             wake[0], wake[1], bound.st_dev, bound.st_ino));
}

LocalRequestServer::LocalRequestServer(std::filesystem::path socketPath, Handler handler,
                                       RunLoop& loop, std::shared_ptr<const Clock> clock,
                                       int listenFd, int wakeRead, int wakeWrite, dev_t device,
                                       ino_t inode)
    : socketPath_(std::move(socketPath)),
      handler_(std::move(handler)),
      loop_(loop),
      clock_(std::move(clock)),
      listenFd_(listenFd),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      device_(device),
      inode_(inode) {
  worker_ = std::thread([this] { serve(); });
}

LocalRequestServer::~LocalRequestServer() {
  // Closing the write end makes the read end readable (end of file): the worker wakes and leaves.
  ::close(wakeWrite_);
  worker_.join();
  ::close(wakeRead_);
  ::close(listenFd_);
  struct stat current {};
  if (::lstat(socketPath_.c_str(), &current) == 0 && current.st_dev == device_ &&
      current.st_ino == inode_) {
    ::unlink(socketPath_.c_str());
  }
}

void LocalRequestServer::serve() {
  std::vector<Connection> connections;
  std::vector<pollfd> watched;
  while (true) {
    watched.clear();
    watched.push_back({wakeRead_, POLLIN, 0});
    watched.push_back({listenFd_, POLLIN, 0});
    int timeout = -1;
    for (const Connection& connection : connections) {
      const short events = static_cast<short>((connection.protocol.wantsInput() ? POLLIN : 0) |
                                              (connection.protocol.unsent().empty() ? 0 : POLLOUT));
      watched.push_back({connection.fd, events, 0});
      const int untilDeadline = millisecondsUntil(connection.protocol.deadline(), *clock_);
      timeout = timeout < 0 ? untilDeadline : std::min(timeout, untilDeadline);
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot wait any longer; the destructor still cleans up
    }
    if (watched[0].revents != 0) break;

    for (std::size_t i = 0; i < connections.size(); ++i) {
      serveConnection(connections[i], watched[i + 2].revents);
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    if (watched[1].revents != 0) acceptAll(connections);
  }
  for (Connection& connection : connections) ::close(connection.fd);
}

void LocalRequestServer::serveConnection(Connection& connection, short events) const {
  LocalRequestConnection& protocol = connection.protocol;
  auto close = [&] {
    ::close(connection.fd);
    connection.fd = -1;
  };
  if ((events & (POLLIN | POLLHUP | POLLERR)) != 0 && protocol.wantsInput()) {
    char buffer[kReadChunkBytes];
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      protocol.receive(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      protocol.endOfInput();  // the peer hung up or will send no more
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      close();
      return;
    }
  }
  // Hand out what is complete and write what the socket takes; again while the socket takes
  // bytes, since that makes room for lines held back behind a full answer queue.
  const Date now = clock_->now();
  while (true) {
    while (auto request = protocol.takeRequest(now)) {
      loop_.post([handler = handler_, request = std::move(*request)] { handler(request); });
    }
    const std::string_view unsent = protocol.unsent();
    if (unsent.empty()) break;
    const ssize_t written = sendSome(connection.fd, unsent);
    if (written < 0) {  // the peer is gone; nobody is left to answer
      close();
      return;
    }
    protocol.sent(static_cast<std::size_t>(written), now);
    if (written == 0) break;  // the socket is full: POLLOUT says when to go on
  }
  if (protocol.isFinished()) {
    close();
  } else if (protocol.isOverdue(now)) {
    // Best effort: say why, if the socket takes it at once.
    sendSome(connection.fd, localRequestAnswerLine("no complete request within " +
                                                   std::to_string(static_cast<int>(
                                                       LocalRequestConnection::kProgressDeadline)) +
                                                   " seconds"));
    close();
  }
}

void LocalRequestServer::reapHungUp(std::vector<Connection>& connections) const {
  // Peers may have hung up since the turn began; their places are free before anyone is refused.
  std::vector<pollfd> watched;
  for (const Connection& connection : connections) watched.push_back({connection.fd, 0, 0});
  if (::poll(watched.data(), watched.size(), 0) <= 0) return;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if ((watched[i].revents & (POLLHUP | POLLERR)) != 0) {
      serveConnection(connections[i], watched[i].revents);
    }
  }
  std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
}

void LocalRequestServer::acceptAll(std::vector<Connection>& connections) const {
  const uid_t ourUid = ::geteuid();
  while (true) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left (EAGAIN), or out of descriptors: the rest wait for the next turn
    }
    std::optional<std::string> refusal;
    if (!isPeerAllowed(peerUid(fd), ourUid)) {
      refusal = "this user may not send requests";
    } else {
      if (connections.size() >= kMaxConnections) reapHungUp(connections);
      if (connections.size() >= kMaxConnections) refusal = "too many open connections; try again";
    }
    if (refusal) {
      sendSome(fd, localRequestAnswerLine(refusal));  // a short line into an empty buffer
      ::close(fd);
    } else {
      connections.push_back({fd, LocalRequestConnection(clock_->now())});
    }
  }
}

}  // namespace platform
