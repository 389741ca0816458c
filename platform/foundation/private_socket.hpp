#pragma once

// A Unix-domain socket that only its own user reaches: the listening side of the app's local
// sockets (the request socket, the watch link).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/result.hpp"

namespace platform {

/// A bound, listening, non-blocking socket and the file it made, so that only that file is
/// removed later.
struct PrivateListeningSocket {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

/// Makes `folder` (mode 0700) if it does not exist, then checks that it is a real folder (no
/// symbolic link) owned by `uid` with mode 0700. Returns the reason it cannot be used, if any.
std::optional<std::string> preparePrivateFolder(const std::filesystem::path& folder, uid_t uid);

/// Whether a peer may connect: its uid is known and is ours (root included: root is not let in
/// to a user's app).
bool isPeerAllowed(std::optional<uid_t> peerUid, uid_t ourUid);

/// The uid of the process at the other end of a connected socket (SO_PEERCRED).
std::optional<uid_t> socketPeerUid(int fd);

/// Listens at `socketPath`: its folder made private as above, the socket file 0600. A live socket
/// at the path (somebody answers) is never taken over; a stale one is replaced. Returns the
/// reason it could not listen instead.
Result<PrivateListeningSocket, std::string> listenOnPrivateSocket(
    const std::filesystem::path& socketPath, int backlog);

/// Closes the socket and removes its file when the file at `socketPath` is still the one it made.
void closePrivateSocket(const PrivateListeningSocket& socket,
                        const std::filesystem::path& socketPath);

/// Writes what the socket takes at once of `text`: the byte count (0 when it is full), or -1 when
/// the peer is gone.
ssize_t sendWithoutBlocking(int fd, std::string_view text);

/// Milliseconds a server's poll() may wait for the deadline `when` on `clock`: 0 once it is due,
/// else the time left rounded up, but at most `maxMilliseconds`, so that a server on a virtual
/// clock, which moves without waking anybody, still looks at it that often.
int pollMillisecondsUntil(Date when, const Clock& clock, int maxMilliseconds);

/// The system's text for the current errno, after `what`.
std::string systemErrorText(const std::string& what);

}  // namespace platform
