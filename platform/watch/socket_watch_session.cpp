/*
 * Serves the phone's side of the watch link from one I/O thread that polls a wake-up pipe, a
 * listening socket and at most one connected peer. Sending calls change state under mutex_, append
 * packed frames to outgoing_ or closures to ioCalls_, and then write to the pipe so that the
 * thread acts on them. Incoming bytes go through reader_ and unpackWatchFrame to handleFrame,
 * which updates the link state or passes a call to the delegate. User info and the application
 * context are stored as well, because they can be handed over before a peer is there to take them.
 */
#include "platform/watch/socket_watch_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/foundation/local_request_server.hpp"

namespace platform::watch {

namespace {

constexpr int kWatchListenBacklog = 4;
// The most one recv takes; reader_ puts a longer frame together over several rounds of serve().
constexpr std::size_t kWatchReadChunkBytes = 4096;

/// Best effort: a short error frame into an empty socket buffer, before the socket is closed.
void refusePeer(int fd, const std::string& reason) {
  sendWithoutBlocking(fd, packWatchFrame(WatchFrame::error(reason)));
  ::close(fd);
}

}  // namespace

std::filesystem::path SocketWatchSession::defaultSocketPath() {
  return defaultLocalRequestSocketPath().parent_path() / "watch.sock";
}

Result<std::unique_ptr<SocketWatchSession>, std::string> SocketWatchSession::start(
    const std::filesystem::path& socketPath, Hooks hooks, std::shared_ptr<const Clock> clock) {
  auto listening = listenOnPrivateSocket(socketPath, kWatchListenBacklog);
  if (!listening) return listening.error();
  int wake[2];
  // Both ends are non-blocking: wake() must not stall a caller on a full pipe, and the drain loop
  // in serve() has to end once the pipe is empty.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    // The text is made before the cleanup, whose own system calls could overwrite errno.
    std::string message = systemErrorText("cannot make a pipe");
    closePrivateSocket(*listening, socketPath);
    return message;
  }
  return std::unique_ptr<SocketWatchSession>(new SocketWatchSession(
      socketPath, std::move(hooks), std::move(clock), *listening, wake[0], wake[1]));
}

SocketWatchSession::SocketWatchSession(std::filesystem::path socketPath, Hooks hooks,
                                       std::shared_ptr<const Clock> clock,
                                       PrivateListeningSocket listening, int wakeRead,
                                       int wakeWrite)
    : socketPath_(std::move(socketPath)),
      hooks_(std::move(hooks)),
      clock_(std::move(clock)),
      listening_(listening),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      replyRoute_(std::make_shared<ReplyRoute>(this)) {
  ioThread_ = std::thread([this] { serve(); });
}

// Must not run on the I/O thread, for instance inside a delegate call, because a thread cannot
// join itself. Replies are cut off first, then the thread is stopped, and only then are the
// descriptors it uses closed.
SocketWatchSession::~SocketWatchSession() {
  {
    std::lock_guard lock(replyRoute_->mutex);
    replyRoute_->session = nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  ioThread_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
  if (peerFd_ >= 0) ::close(peerFd_);
  closePrivateSocket(listening_, socketPath_);
}

void SocketWatchSession::setDelegate(std::weak_ptr<WatchConnectivitySessionDelegate> delegate) {
  {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  // held_ belongs to the I/O thread, so calls kept for a missing delegate are released there and
  // not on the caller's thread.
  runOnIoThread([this] { deliverHeld(); });
}

// The state changes before the delegate hears of it, so activationState() can already say
// activated while the callback is still pending.
void SocketWatchSession::activate() {
  {
    std::lock_guard lock(mutex_);
    state_ = ActivationState::activated;
  }
  // As the platform does without a watch: activation completes at once, on the session's thread.
  runOnIoThread([this] {
    deliver([](WatchConnectivitySessionDelegate& delegate) {
      delegate.activationDidComplete(ActivationState::activated, std::nullopt);
    });
  });
}

ActivationState SocketWatchSession::activationState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool SocketWatchSession::isPaired() const {
  std::lock_guard lock(mutex_);
  return paired_;
}

bool SocketWatchSession::isWatchAppInstalled() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

bool SocketWatchSession::isReachable() const {
  std::lock_guard lock(mutex_);
  return reachable_;
}

std::size_t SocketWatchSession::queuedUserInfoCount() const {
  std::lock_guard lock(mutex_);
  return queuedUserInfo_ ? 1 : 0;
}

// Needs a reachable peer at the moment of the call: unlike user info, a message is not kept for
// later. A failure is reported through the I/O thread, so errorHandler does not run inside this
// call.
void SocketWatchSession::sendMessage(const WatchDictionary& message, ReplyHandler,
                                     ErrorHandler errorHandler) {
  std::optional<std::string> failure;
  if (auto body = jsonFromDictionary(message)) {
    std::lock_guard lock(mutex_);
    if (reachable_) {
      queueFrameLocked(WatchFrame::payload(WatchFrameKind::message, std::move(*body)));
    } else {
      failure = "not reachable";
    }
  } else {
    failure = "the message cannot be written as JSON";
  }
  if (!failure) {
    wake();
  } else if (errorHandler) {
    runOnIoThread([errorHandler = std::move(errorHandler), failure = std::move(*failure)] {
      errorHandler(WatchSessionError(failure));
    });
  }
}

void SocketWatchSession::transferUserInfo(const WatchDictionary& userInfo) {
  auto body = jsonFromDictionary(userInfo);
  if (!body) {
    warn("a user-info dictionary that cannot be written as JSON was dropped");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queuedUserInfo_ = std::move(*body);  // replaces an older, undelivered snapshot
    // Queues the snapshot at once when the peer is reachable; if not, handleFrame() tries again on
    // the next hello or reachability frame.
    flushOutboxLocked();
  }
  wake();
}

void SocketWatchSession::updateApplicationContext(const WatchDictionary& applicationContext) {
  auto body = jsonFromDictionary(applicationContext);
  {
    std::lock_guard lock(mutex_);
    // The checks come before the store, so a throw leaves the earlier context_ as it was.
    if (state_ != ActivationState::activated) throw WatchSessionError("session not activated");
    if (!paired_) throw WatchSessionError("no watch is paired");
    if (!installed_) throw WatchSessionError("the watch app is not installed");
    if (!body) throw WatchSessionError("the application context cannot be written as JSON");
    context_ = *body;
    if (connected_) queueFrameLocked(WatchFrame::payload(WatchFrameKind::context, *body));
  }
  wake();
}

void SocketWatchSession::queueFrameLocked(const WatchFrame& frame) {
  outgoing_ += packWatchFrame(frame);
}

void SocketWatchSession::flushOutboxLocked() {
  if (!connected_ || !reachable_ || !queuedUserInfo_) return;
  queueFrameLocked(WatchFrame::payload(WatchFrameKind::userInfo, std::move(*queuedUserInfo_)));
  // A moved-from optional still holds a value; without the reset the next flush would queue an
  // emptied body.
  queuedUserInfo_.reset();
}

void SocketWatchSession::runOnIoThread(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    ioCalls_.push_back(std::move(call));
  }
  wake();
}

void SocketWatchSession::wake() const {
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost when this write does not fit.
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void SocketWatchSession::warn(std::string_view text) const {
  if (hooks_.warning) hooks_.warning(text);
}

void SocketWatchSession::deliver(DelegateCall call) {
  held_.push_back(std::move(call));  // behind those still held, so that the order stays
  deliverHeld();
}

// The lock covers only the copy of the delegate pointer, because a delegate may call back into the
// session, which takes mutex_ again. The shared pointer keeps the delegate alive until the loop
// ends.
void SocketWatchSession::deliverHeld() {
  std::shared_ptr<WatchConnectivitySessionDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_.lock();
  }
  if (!delegate) {
    // deliver() has already added the new call: with 16 held, a 17th makes the size 17 and is
    // itself removed, while the older 16 stay.
    if (held_.size() > kMaxHeldDeliveries) {
      held_.pop_back();
      warn("dropped a watch frame that came while the app was not yet listening");
    }
    return;
  }
  while (!held_.empty()) {
    const DelegateCall call = std::move(held_.front());
    held_.pop_front();
    call(*delegate);
  }
}

// Called while the request's frame is being handled, so peerNumber_ is still the sender's. If peer
// 1 asks and leaves and peer 2 connects, peerNumber_ is 2 and queueReply() discards the answer
// marked 1.
WatchReplySender SocketWatchSession::replySender(std::uint64_t replyId) const {
  std::uint64_t peer = 0;
  {
    std::lock_guard lock(mutex_);
    peer = peerNumber_;
  }
  return [route = std::weak_ptr<ReplyRoute>(replyRoute_), peer,
          replyId](const WatchDictionary& reply) {
    const auto shared = route.lock();
    if (!shared) return;
    // Held through queueReply(), so the destructor cannot go on while a reply is being queued. The
    // order is this mutex first, then mutex_; taking them the other way round elsewhere could
    // deadlock.
    std::lock_guard lock(shared->mutex);
    if (shared->session) shared->session->queueReply(peer, replyId, reply);
  };
}

void SocketWatchSession::queueReply(std::uint64_t peer, std::uint64_t replyId,
                                    const WatchDictionary& reply) {
  auto body = jsonFromDictionary(reply);
  if (!body) {
    warn("a reply that cannot be written as JSON was dropped");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (!connected_ || peer != peerNumber_) return;  // the peer that asked has left
    queueFrameLocked(WatchFrame::reply(std::move(*body), replyId));
  }
  wake();
}

// One round waits, runs queued calls, serves the peer, checks its deadlines and then accepts. The
// loop ends when stopping_ is seen or when poll fails for a reason other than a signal.
void SocketWatchSession::serve() {
  while (true) {
    // Until the peer says hello, newcomers wait unaccepted (poll skips a negative descriptor)
    // and the clock is looked at for its deadline.
    int timeout = -1;
    if (const auto deadline = nextDeadline()) {
      timeout = pollMillisecondsUntil(*deadline, *clock_, kClockCheckMilliseconds);
    }
    std::vector<pollfd> watched{{wakeRead_, POLLIN, 0},
                                {helloDeadline_ ? -1 : listening_.fd, POLLIN, 0}};
    {
      // The lock is for outgoing_, which callers append to. POLLOUT is asked for only with bytes
      // waiting, as a writable socket would otherwise end each poll at once.
      std::lock_guard lock(mutex_);
      if (peerFd_ >= 0) {
        watched.push_back(
            {peerFd_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0});
      }
    }
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;  // cannot wait any longer; the destructor still cleans up
    }
    std::deque<std::function<void()>> calls;
    if (watched[0].revents != 0) {
      char drain[64];
      // The pipe is emptied before ioCalls_ is taken. A call queued after the swap writes a new
      // byte and wakes the next poll; in the reverse order that byte could be swallowed and the
      // call left lying.
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      calls.swap(ioCalls_);
    }
    // Run without the lock, since these calls reach the delegate and the error handlers, which may
    // use the session.
    for (auto& call : calls) call();
    if (watched.size() > 2) {
      const short events = watched[2].revents;
      bool open = true;
      // A hang-up is handled by reading too, so bytes that came before the close can still be
      // taken; once none are left, recv returns 0 and the peer is dropped.
      if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) open = readFromPeer();
      // Tried without waiting for POLLOUT, so frames queued by the calls above or by
      // readFromPeer() can leave in this round.
      if (open) open = writeToPeer();
      if (!open) dropPeer();
    }
    // Looked at after reading, so a hello that came in this round has already cleared its
    // deadline.
    if (helloDeadline_ && clock_->now() >= *helloDeadline_) {
      dropPeerOverdue("said no hello", "no hello", kHelloDeadline);
    } else if (frameDeadline_ && clock_->now() >= *frameDeadline_) {
      dropPeerOverdue("sent no whole frame", "no whole frame", kFrameDeadline);
    }
    // Last in the round, so that a peer that has just left frees the place before a newcomer is
    // judged.
    if (watched[1].revents != 0) acceptPeers();
  }
}

void SocketWatchSession::acceptPeers() {
  while (true) {
    const int fd = ::accept4(listening_.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!isPeerAllowed(socketPeerUid(fd), ::geteuid())) {
      warn("refused a watch peer of another user");
      refusePeer(fd, "this user may not connect");
      continue;
    }
    bool taken = false;
    {
      std::lock_guard lock(mutex_);
      if (!connected_) {
        connected_ = true;
        ++peerNumber_;
        peerFd_ = fd;
        // A fresh reader: bytes of a frame the last peer left unfinished must not be put in front
        // of this peer's.
        reader_ = WatchFrameReader();
        if (context_) queueFrameLocked(WatchFrame::payload(WatchFrameKind::context, *context_));
        taken = true;
      }
    }
    if (!taken) {
      refusePeer(fd, "another watch is connected");
      continue;
    }
    // This also takes the listening socket out of the poll set in serve() until the hello arrives
    // or the peer is dropped.
    helloDeadline_ = clock_->now().addingTimeInterval(kHelloDeadline);
    if (hooks_.peerChanged) hooks_.peerChanged(true);
    return;  // the next ones wait until this one says hello (invariant 2)
  }
}

bool SocketWatchSession::readFromPeer() {
  char buffer[kWatchReadChunkBytes];
  const ssize_t n = ::recv(peerFd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n == 0) return false;
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  const Date arrived = clock_->now();
  reader_.append(std::string_view(buffer, static_cast<std::size_t>(n)));
  std::string text;
  while (true) {
    switch (reader_.next(text)) {
      case WatchFrameReader::Status::needMore:
        // A frame begun must come whole in time: a peer stalled inside one holds the one place.
        if (reader_.holdsPartOfAFrame() && !frameDeadline_) {
          // Set once per frame and not moved by later bytes: a frame begun at second 10 is due by
          // second 15, however many pieces come in between.
          frameDeadline_ = arrived.addingTimeInterval(kFrameDeadline);
        }
        return true;
      case WatchFrameReader::Status::tooLarge:
        warn("a watch frame above the size limit closed its connection");
        return false;
      case WatchFrameReader::Status::frame:
        // If the same chunk also starts the next frame, the needMore case sets a new deadline for
        // that one.
        frameDeadline_.reset();
        if (auto frame = unpackWatchFrame(text)) {
          handleFrame(*frame);
        } else {
          warn("dropped a watch frame that does not decode");
        }
        break;
    }
  }
}

bool SocketWatchSession::writeToPeer() {
  std::lock_guard lock(mutex_);
  while (!outgoing_.empty()) {
    const ssize_t written = sendWithoutBlocking(peerFd_, outgoing_);
    if (written < 0) return false;
    if (written == 0) return true;  // the socket is full: POLLOUT says when to go on
    // A partial write keeps the rest in order: of 10 queued bytes with 6 taken, the last 4 go
    // first next time.
    outgoing_.erase(0, static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<Date> SocketWatchSession::nextDeadline() const {
  // Both can run together, as when a peer stalls inside its hello frame.
  if (helloDeadline_ && frameDeadline_) return std::min(*helloDeadline_, *frameDeadline_);
  return helloDeadline_ ? helloDeadline_ : frameDeadline_;
}

void SocketWatchSession::dropPeerOverdue(std::string_view what, std::string_view missing,
                                         TimeInterval deadline) {
  const std::string within = " within " + std::to_string(static_cast<int>(deadline)) + " seconds";
  warn("dropped a watch peer that " + std::string(what) + within);
  // Sent directly, not through outgoing_, which dropPeer() clears before another write.
  sendWithoutBlocking(peerFd_, packWatchFrame(WatchFrame::error(std::string(missing) + within)));
  dropPeer();
}

void SocketWatchSession::dropPeer() {
  helloDeadline_.reset();
  frameDeadline_.reset();
  {
    std::lock_guard lock(mutex_);
    ::close(peerFd_);
    peerFd_ = -1;
    connected_ = false;
    reachable_ = false;
    // Whatever is left here was meant for this peer and may begin in the middle of a frame, so the
    // next one must not receive it.
    outgoing_.clear();
  }
  // Called after the lock is released, so the hook may ask the session for its state.
  if (hooks_.peerChanged) hooks_.peerChanged(false);
}

void SocketWatchSession::handleFrame(const WatchFrame& frame) {
  switch (frame.kind) {
    case WatchFrameKind::hello:
    case WatchFrameKind::reachability: {
      std::lock_guard lock(mutex_);
      if (frame.kind == WatchFrameKind::hello) {
        helloDeadline_.reset();
        paired_ = frame.paired;
        installed_ = frame.installed;
      }
      reachable_ = frame.reachable;
      flushOutboxLocked();
      return;
    }
    case WatchFrameKind::message:
    case WatchFrameKind::userInfo:
    case WatchFrameKind::context: {
      auto dictionary = dictionaryFromJson(frame.body);
      if (!dictionary) {
        warn("dropped a watch frame whose body is no dictionary");
        return;
      }
      WatchReplySender reply = frame.wantsReply ? replySender(frame.replyId) : nullptr;
      // The call may be held until a delegate is set, so it owns the dictionary and the reply
      // sender and does not refer to the frame, which is gone by then.
      deliver([kind = frame.kind, dictionary = std::move(*dictionary),
               reply = std::move(reply)](WatchConnectivitySessionDelegate& delegate) {
        if (kind == WatchFrameKind::message && reply) delegate.didReceiveMessage(dictionary, reply);
        if (kind == WatchFrameKind::message && !reply) delegate.didReceiveMessage(dictionary);
        if (kind == WatchFrameKind::userInfo) delegate.didReceiveUserInfo(dictionary);
        if (kind == WatchFrameKind::context) delegate.didReceiveApplicationContext(dictionary);
      });
      return;
    }
    case WatchFrameKind::data:
      deliver([data = frame.data](WatchConnectivitySessionDelegate& delegate) {
        delegate.didReceiveMessageData(data);
      });
      return;
    case WatchFrameKind::reply:
    case WatchFrameKind::error:
      return;  // the phone asks the watch nothing, and has nobody to tell of an error
  }
}

}  // namespace platform::watch
