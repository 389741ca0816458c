/*
 * Makes a Unix-domain listening socket in a folder of mode 0700 and later removes its file, with
 * helpers for sending, poll timeouts and peer checks. Listening is a fixed sequence: address,
 * folder, whatever already sits at the path, bind, chmod, listen. The file's device and inode are
 * recorded on the way, and closing compares them before it unlinks. Setup failures come back as
 * text, not as exceptions.
 */
#include "platform/foundation/private_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

/// Fills `address` for `path`; false when the path does not fit.
bool makeSocketAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The terminating zero needs a byte too, so a path as long as the array is refused: with Linux's
  // 108 bytes, 107 is the longest that fits.
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

std::string systemErrorText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::optional<std::string> preparePrivateFolder(const std::filesystem::path& folder, uid_t uid) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return systemErrorText("cannot make the folder " + folder.string());
  }
  struct stat status {};
  // lstat() does not follow a symbolic link, so a link to a folder fails the folder test below.
  if (::lstat(folder.c_str(), &status) != 0) {
    return systemErrorText("cannot read the folder " + folder.string());
  }
  if (!S_ISDIR(status.st_mode)) return folder.string() + " is not a folder";
  if (status.st_uid != uid) {
    return folder.string() + " belongs to uid " + std::to_string(status.st_uid) + ", not to us";
  }
  // The mask includes the setuid, setgid and sticky bits, so 02700 is refused just as 0755 is.
  if ((status.st_mode & 07777) != 0700) {
    return folder.string() + " is open to others (mode must be 0700)";
  }
  return std::nullopt;
}

ssize_t sendWithoutBlocking(int fd, std::string_view text) {
  while (true) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE, and
    // MSG_DONTWAIT keeps this call from waiting even on a blocking socket. A short count leaves
    // the rest of `text` with the caller.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return n;
  }
}

int pollMillisecondsUntil(Date when, const Clock& clock, int maxMilliseconds) {
  const double seconds = when.timeIntervalSince(clock.now());
  // Written as a negation so that NaN also gives 0.
  if (!(seconds > 0)) return 0;
  // The added 1 keeps a wait under a millisecond from truncating to 0 and making the caller spin:
  // 0.0004 s gives 1.4, so 1. Taking the minimum before the cast keeps a far-off date from
  // overflowing int.
  return static_cast<int>(std::min(seconds * 1000.0 + 1, static_cast<double>(maxMilliseconds)));
}

bool isPeerAllowed(std::optional<uid_t> peerUid, uid_t ourUid) {
  return peerUid && *peerUid == ourUid;
}

std::optional<uid_t> socketPeerUid(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

Result<PrivateListeningSocket, std::string> listenOnPrivateSocket(
    const std::filesystem::path& socketPath, int backlog) {
  sockaddr_un address{};
  if (!makeSocketAddress(socketPath, address)) {
    return "the socket path " + socketPath.string() + " is empty or too long";
  }
  if (auto error = preparePrivateFolder(socketPath.parent_path(), ::geteuid())) return *error;

  // Something at the path already: a live listener keeps it; a dead one's socket is replaced;
  // anything else is not ours to remove.
  struct stat existing {};
  if (::lstat(socketPath.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      return socketPath.string() + " exists and is not a socket";
    }
    // The probe only connects and closes, so a live listener sees a connection that ends without
    // data.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return systemErrorText("cannot make a socket");
    const bool live =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (live) return "another korvane is already listening on " + socketPath.string();
    // ENOENT means the file vanished since the lstat(), which leaves the path free as wanted.
    if (::unlink(socketPath.c_str()) != 0 && errno != ENOENT) {
      return systemErrorText("cannot remove the stale socket " + socketPath.string());
    }
  }

  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0) return systemErrorText("cannot make a socket");
  bool bound = false;  // the socket file is ours, to remove on a failure
  auto fail = [&](const std::string& what) {
    // Built first, because close() and unlink() may change errno.
    std::string message = systemErrorText(what);
    ::close(listenFd);
    // After a failed bind, a file at the path was not made by this call, so it stays.
    if (bound) ::unlink(socketPath.c_str());
    return message;
  };
  if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return fail("cannot bind " + socketPath.string());
  }
  bound = true;
  // The folder is 0700 already, so nobody else reaches the file between bind and chmod.
  struct stat file {};
  if (::chmod(socketPath.c_str(), 0600) != 0 || ::lstat(socketPath.c_str(), &file) != 0) {
    return fail("cannot restrict " + socketPath.string());
  }
  // Listening comes last, so no peer can connect before the file's mode is 0600.
  if (::listen(listenFd, backlog) != 0) return fail("cannot listen on " + socketPath.string());
  return PrivateListeningSocket{listenFd, file.st_dev, file.st_ino};
}

void closePrivateSocket(const PrivateListeningSocket& socket,
                        const std::filesystem::path& socketPath) {
  ::close(socket.fd);
  // If another socket has since been bound at this path, its inode or device differs and its file
  // is left in place.
  struct stat current {};
  if (::lstat(socketPath.c_str(), &current) == 0 && current.st_dev == socket.device &&
      current.st_ino == socket.inode) {
    ::unlink(socketPath.c_str());
  }
}

}  // namespace platform
