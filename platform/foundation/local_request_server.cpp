#include "platform/foundation/local_request_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/foundation/json.hpp"

namespace platform {

namespace {

constexpr const char* kOpenURLKey = "openURL";
constexpr const char* kUserActivityKey = "userActivity";
constexpr int kListenBacklog = 16;
// Open connections at once; more are refused, so idle clients cannot use up the descriptors.
constexpr std::size_t kMaxConnections = 32;

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

/// The one-line answer to a request, newline included.
std::string answerLine(const std::optional<std::string>& error) {
  if (!error) return "{\"ok\":true}\n";
  json::Json answer = {{"ok", false}, {"error", *error}};
  try {
    return json::dump(answer) + "\n";
  } catch (const json::EncodeError&) {
    // The message quoted bytes of the input that are not UTF-8.
    return "{\"ok\":false,\"error\":\"the request is not valid UTF-8 JSON\"}\n";
  }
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

/// Writes all of `text`; false if the peer went away or would block.
bool sendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// One accepted connection and the bytes of its unfinished line.
struct Connection {
  int fd = -1;
  std::string pending;
};

}  // namespace

std::string encodeLocalRequest(const LocalRequest& request) {
  const char* key = request.kind == LocalRequest::Kind::openURL ? kOpenURLKey : kUserActivityKey;
  return json::dump(json::Json{{key, request.value}});
}

std::variant<LocalRequest, std::string> decodeLocalRequest(std::string_view line) {
  try {
    const json::Json value = json::parse(line);
    const auto& object = json::getObject(value);
    if (object.size() != 1) {
      return std::string("a request has exactly one member, openURL or userActivity");
    }
    LocalRequest request;
    const auto& [key, member] = *object.begin();
    if (key == kOpenURLKey) {
      request.kind = LocalRequest::Kind::openURL;
    } else if (key == kUserActivityKey) {
      request.kind = LocalRequest::Kind::userActivity;
    } else {
      return "unknown request '" + key + "' (expected openURL or userActivity)";
    }
    request.value = json::getString(member);
    if (request.value.empty()) return key + " is empty";
    return request;
  } catch (const json::DecodeError& e) {
    return std::string("bad request: ") + e.what();
  }
}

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

std::variant<std::unique_ptr<LocalRequestServer>, std::string> LocalRequestServer::start(
    const std::filesystem::path& socketPath, Handler handler, RunLoop& loop) {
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
      new LocalRequestServer(socketPath, std::move(handler), loop, listenFd, wake[0], wake[1],
                             bound.st_dev, bound.st_ino));
}

LocalRequestServer::LocalRequestServer(std::filesystem::path socketPath, Handler handler,
                                       RunLoop& loop, int listenFd, int wakeRead, int wakeWrite,
                                       dev_t device, ino_t inode)
    : socketPath_(std::move(socketPath)),
      handler_(std::move(handler)),
      loop_(loop),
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
  const uid_t ourUid = ::geteuid();
  auto finish = [&](Connection& connection, const std::optional<std::string>& error) {
    sendAll(connection.fd, answerLine(error));
    ::close(connection.fd);
    connection.fd = -1;
  };
  while (true) {
    std::vector<pollfd> watched;
    watched.push_back({wakeRead_, POLLIN, 0});
    watched.push_back({listenFd_, POLLIN, 0});
    for (const auto& connection : connections) watched.push_back({connection.fd, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot wait any longer; the destructor still cleans up
    }
    if (watched[0].revents != 0) break;

    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& connection = connections[i];
      if (watched[i + 2].revents == 0) continue;
      char buffer[1024];
      const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {  // the peer hung up (an unfinished line is dropped) or failed
        ::close(connection.fd);
        connection.fd = -1;
        continue;
      }
      connection.pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t newline;
      while (connection.fd >= 0 && (newline = connection.pending.find('\n')) != std::string::npos) {
        if (newline > kMaxRequestBytes) break;
        const std::string line = connection.pending.substr(0, newline);
        connection.pending.erase(0, newline + 1);
        auto decoded = decodeLocalRequest(line);
        if (auto* error = std::get_if<std::string>(&decoded)) {
          finish(connection, *error);
          break;
        }
        LocalRequest request = std::get<LocalRequest>(std::move(decoded));
        loop_.post([handler = handler_, request = std::move(request)] { handler(request); });
        if (!sendAll(connection.fd, answerLine(std::nullopt))) {
          ::close(connection.fd);
          connection.fd = -1;
        }
      }
      if (connection.fd >= 0) {
        const std::size_t lineLength = connection.pending.find('\n');
        if ((lineLength == std::string::npos ? connection.pending.size() : lineLength) >
            kMaxRequestBytes) {
          finish(connection,
                 "the request is longer than " + std::to_string(kMaxRequestBytes) + " bytes");
        }
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });

    if (watched[1].revents != 0) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        Connection connection{fd, {}};
        if (!isPeerAllowed(peerUid(fd), ourUid)) {
          finish(connection, std::string("this user may not send requests"));
        } else if (connections.size() >= kMaxConnections) {
          finish(connection, std::string("too many open connections; try again"));
        } else {
          connections.push_back(std::move(connection));
        }
      }
    }
  }
  for (auto& connection : connections) {
    if (connection.fd >= 0) ::close(connection.fd);
  }
}

}  // namespace platform
