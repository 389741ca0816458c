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
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

// While a connection is open the worker looks at the clock at least this often, milliseconds:
// the clock may be a virtual one that moves without waking anybody.
constexpr int kClockCheckMilliseconds = 100;
// Bytes read from one connection per turn, so that one busy peer cannot starve the others.
constexpr std::size_t kReadChunkBytes = 4096;

}  // namespace

/// One accepted connection: its descriptor and its side of the protocol.
struct LocalRequestServer::Connection {
  int fd = -1;
  LocalRequestConnection protocol;
  std::uint64_t id = 0;  // names the connection to an app intent's answer
};

/// The answers of app intents, handed from the run loop to the worker: a list under a lock and a
/// pipe whose readable end wakes the worker. Shared with the blocks posted to the loop.
class LocalRequestServer::Replies {
 public:
  static std::shared_ptr<Replies> make() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    return std::shared_ptr<Replies>(new Replies(fds[0], fds[1]));
  }
  Replies(const Replies&) = delete;
  Replies& operator=(const Replies&) = delete;
  ~Replies() {
    ::close(readFd_);
    ::close(writeFd_);
  }
  int readFd() const { return readFd_; }

  /// From the run loop: `line` answers the connection `id`.
  void deliver(std::uint64_t id, std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(id, std::move(line));
    }
    const char wake = 1;
    // A full pipe already holds a wake-up the worker has not read.
    [[maybe_unused]] const ssize_t written = ::write(writeFd_, &wake, 1);
  }
  /// On the worker: the answers delivered so far.
  std::vector<std::pair<std::uint64_t, std::string>> take() {
    char drain[64];
    while (::read(readFd_, drain, sizeof drain) > 0) {
    }
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  Replies(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {}
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, std::string>> lines_;  // guarded by mutex_
  int readFd_;
  int writeFd_;
};

std::filesystem::path defaultLocalRequestSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path folder =
      runtime && *runtime ? std::filesystem::path(runtime) / "korvane"
                          : std::filesystem::path("/tmp") / ("korvane-" + std::to_string(getuid()));
  return folder / "requests.sock";
}

Result<std::unique_ptr<LocalRequestServer>, std::string> LocalRequestServer::start(
    const std::filesystem::path& socketPath, Handler handler, RunLoop& loop,
    std::shared_ptr<const Clock> clock, IntentHandler intents, ActivityHandler activities) {
  auto listening = listenOnPrivateSocket(socketPath, kListenBacklog);
  if (!listening) return listening.error();
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    std::string message = systemErrorText("cannot make a pipe");
    closePrivateSocket(*listening, socketPath);
    return message;
  }
  auto replies = Replies::make();
  if (!replies) {
    std::string message = systemErrorText("cannot make a pipe");
    ::close(wake[0]);
    ::close(wake[1]);
    closePrivateSocket(*listening, socketPath);
    return message;
  }
  return std::unique_ptr<LocalRequestServer>(new LocalRequestServer(
      socketPath, std::move(handler), std::move(intents), std::move(activities), loop,
      std::move(clock), *listening, wake[0], wake[1], std::move(replies)));
}

LocalRequestServer::LocalRequestServer(std::filesystem::path socketPath, Handler handler,
                                       IntentHandler intents, ActivityHandler activities,
                                       RunLoop& loop, std::shared_ptr<const Clock> clock,
                                       PrivateListeningSocket listening, int wakeRead,
                                       int wakeWrite, std::shared_ptr<Replies> replies)
    : socketPath_(std::move(socketPath)),
      handler_(std::move(handler)),
      intents_(std::move(intents)),
      activities_(std::move(activities)),
      loop_(loop),
      clock_(std::move(clock)),
      listening_(listening),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      replies_(std::move(replies)) {
  worker_ = std::thread([this] { serve(); });
}

LocalRequestServer::~LocalRequestServer() {
  // Closing the write end makes the read end readable (end of file): the worker wakes and leaves.
  ::close(wakeWrite_);
  worker_.join();
  ::close(wakeRead_);
  closePrivateSocket(listening_, socketPath_);
}

void LocalRequestServer::serve() {
  std::vector<Connection> connections;
  std::vector<pollfd> watched;
  while (true) {
    watched.clear();
    watched.push_back({wakeRead_, POLLIN, 0});
    watched.push_back({listening_.fd, POLLIN, 0});
    watched.push_back({replies_->readFd(), POLLIN, 0});
    int timeout = -1;
    for (const Connection& connection : connections) {
      const short events = static_cast<short>((connection.protocol.wantsInput() ? POLLIN : 0) |
                                              (connection.protocol.unsent().empty() ? 0 : POLLOUT));
      watched.push_back({connection.fd, events, 0});
      const int untilDeadline =
          pollMillisecondsUntil(connection.protocol.deadline(), *clock_, kClockCheckMilliseconds);
      timeout = timeout < 0 ? untilDeadline : std::min(timeout, untilDeadline);
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot wait any longer; the destructor still cleans up
    }
    if (watched[0].revents != 0) break;

    if (watched[2].revents != 0) takeReplies(connections);
    for (std::size_t i = 0; i < connections.size(); ++i) {
      serveConnection(connections[i], watched[i + 3].revents);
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
    while (auto request = protocol.takeRequest(now)) post(connection, std::move(*request));
    const std::string_view unsent = protocol.unsent();
    if (unsent.empty()) break;
    const ssize_t written = sendWithoutBlocking(connection.fd, unsent);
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
    const std::string seconds = std::to_string(
        static_cast<int>(protocol.awaitsReply() ? LocalRequestConnection::kReplyDeadline
                                                : LocalRequestConnection::kProgressDeadline));
    sendWithoutBlocking(
        connection.fd,
        localRequestAnswerLine(protocol.awaitsReply()
                                   ? "the app did not answer within " + seconds + " seconds"
                                   : "no complete request within " + seconds + " seconds"));
    close();
  }
}

void LocalRequestServer::post(const Connection& connection, LocalRequest request) const {
  if (request.kind == LocalRequest::Kind::userActivity && activities_) {
    loop_.post([activities = activities_, replies = replies_, id = connection.id,
                type = std::move(request.value)] {
      replies->deliver(id, localRequestAnswerLine(activities(type)));
    });
    return;
  }
  if (request.kind != LocalRequest::Kind::appIntent) {
    loop_.post([handler = handler_, request = std::move(request)] { handler(request); });
    return;
  }
  loop_.post([intents = intents_, replies = replies_, id = connection.id,
              name = std::move(request.value)] {
    replies->deliver(id, localRequestDialogLine(
                             intents ? intents(name)
                                     : Result<LocalRequestDialog, std::string>(Failure{
                                           std::string("this app performs no app intents")})));
  });
}

void LocalRequestServer::takeReplies(std::vector<Connection>& connections) const {
  const Date now = clock_->now();
  for (auto& [id, line] : replies_->take()) {
    const auto connection = std::find_if(connections.begin(), connections.end(),
                                         [id = id](const Connection& c) { return c.id == id; });
    // A connection closed meanwhile (overdue, or its peer gone) has nobody left to answer.
    if (connection != connections.end()) connection->protocol.reply(line, now);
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

void LocalRequestServer::acceptAll(std::vector<Connection>& connections) {
  const uid_t ourUid = ::geteuid();
  while (true) {
    const int fd = ::accept4(listening_.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left (EAGAIN), or out of descriptors: the rest wait for the next turn
    }
    std::optional<std::string> refusal;
    if (!isPeerAllowed(socketPeerUid(fd), ourUid)) {
      refusal = "this user may not send requests";
    } else {
      if (connections.size() >= kMaxConnections) reapHungUp(connections);
      if (connections.size() >= kMaxConnections) refusal = "too many open connections; try again";
    }
    if (refusal) {
      sendWithoutBlocking(fd,
                          localRequestAnswerLine(refusal));  // a short line into an empty buffer
      ::close(fd);
    } else {
      connections.push_back(
          {fd, LocalRequestConnection(clock_->now(), activities_ != nullptr), ++nextConnectionId_});
    }
  }
}

}  // namespace platform
