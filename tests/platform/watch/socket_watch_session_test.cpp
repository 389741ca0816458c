// The socket session end to end with a watch peer of the test's own: private files, the hello and
// reachability, delivery of every frame kind on the session's thread, frames held until the app
// listens, replies to the peer that asked only, the newest-only outbox, the application context
// for each peer, and the peers it refuses (a second one, an oversized frame, another user, one
// that says no hello in time, one that stalls inside a frame).

#include "platform/watch/socket_watch_session.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/files.hpp"
#include "platform/watch/watch_peer_connection.hpp"

namespace platform::watch {
namespace {

// An upper limit in real time for one event or frame, independent of the virtual clock. A passing
// test goes on as soon as the event arrives, so the length costs time only on failure.
constexpr int kWatchTestWaitMs = 10000;

/// Events seen by the session's delegate and hooks, as text, for the test thread to wait on.
class EventLog {
 public:
  // Runs on whichever thread reports the event. The text and the thread id are pushed under one
  // lock, so the two queues stay the same length and their fronts belong together.
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    threads_.push_back(std::this_thread::get_id());
    arrived_.notify_all();
  }
  /// The next event, waiting for it; "(none)" when nothing comes.
  std::string next() {
    std::unique_lock lock(mutex_);
    // The predicate covers an event that arrived before the wait began as well as spurious
    // wake-ups.
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(kWatchTestWaitMs),
                           [&] { return !events_.empty(); })) {
      // Returning text instead of blocking on makes the caller's comparison fail with a readable
      // value. The last thread id is left as it was.
      return "(none)";
    }
    std::string event = std::move(events_.front());
    events_.pop_front();
    lastThread_ = threads_.front();
    threads_.pop_front();
    return event;
  }
  // The thread that reported the event last returned by next(). It is read without the lock
  // because only next() writes it, so call both from the same thread.
  std::thread::id lastThread() const { return lastThread_; }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> events_;
  std::deque<std::thread::id> threads_;
  std::thread::id lastThread_;
};

// Gives a text form that tests can compare literally. The conversion result is dereferenced
// unchecked, so the dictionary must have a JSON form.
std::string describe(const WatchDictionary& dictionary) {
  return json::dump(*jsonFromDictionary(dictionary));
}

// Turns each callback into one log line that starts with its kind, so that a test can check kind,
// content and order together. Requests also leave their reply sender here for the test to answer
// later.
class RecordingDelegate final : public WatchConnectivitySessionDelegate {
 public:
  explicit RecordingDelegate(EventLog& log) : log_(log) {}
  void activationDidComplete(ActivationState state, const std::optional<std::string>&) override {
    log_.add("activated " + std::to_string(static_cast<int>(state)));
  }
  void sessionDidBecomeInactive() override { log_.add("inactive"); }
  void sessionDidDeactivate() override { log_.add("deactivated"); }
  void didReceiveMessage(const WatchDictionary& message) override {
    log_.add("message " + describe(message));
  }
  void didReceiveMessage(const WatchDictionary& message, WatchReplySender reply) override {
    {
      // The sender is stored before the event is logged. A test that has seen the "request" line
      // can therefore call takeReply at once; in the other order it might find the queue empty.
      std::lock_guard lock(repliesMutex_);
      replies_.push_back(std::move(reply));
    }
    log_.add("request " + describe(message));
  }
  /// The reply sender of the oldest request not yet taken.
  WatchReplySender takeReply() {
    // Needs a stored sender, so wait for the matching "request" event first. Senders come out in
    // the order the requests arrived.
    std::lock_guard lock(repliesMutex_);
    WatchReplySender reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
  }
  void didReceiveUserInfo(const WatchDictionary& userInfo) override {
    log_.add("userInfo " + describe(userInfo));
  }
  void didReceiveMessageData(const Data& data) override {
    log_.add("data " + std::string(data.begin(), data.end()));
  }
  void didReceiveApplicationContext(const WatchDictionary& context) override {
    log_.add("context " + describe(context));
  }

 private:
  EventLog& log_;
  std::mutex repliesMutex_;
  std::deque<WatchReplySender> replies_;
};

json::Json payloadJson(const char* text) {
  return json::parse(text);
}

class SocketWatchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks write to the same log as the delegate, so connection changes, warnings and
    // payloads form one sequence. The clock is virtual, so the session's deadlines pass only when
    // a test advances it.
    auto started = SocketWatchSession::start(
        socketPath(),
        {.peerChanged =
             [this](bool connected) { log.add(connected ? "peer connected" : "peer left"); },
         .warning = [this](std::string_view text) { log.add("warning " + std::string(text)); }},
        clock);
    ASSERT_TRUE(started.ok()) << started.error();
    session = std::move(started).value();
    session->setDelegate(delegate);
  }

  // The fixture does not create the "korvane" folder, which leaves that to the session and lets a
  // test check the folder's mode too.
  std::filesystem::path socketPath() const { return scratch.path() / "korvane" / "watch.sock"; }

  /// A peer that connected, said hello and whose hello the session has seen (a ping message
  /// after it came through).
  WatchPeerConnection connectPeer(bool paired = true, bool installed = true,
                                  bool reachable = true) {
    auto connected = WatchPeerConnection::connect(socketPath());
    // ASSERT macros return without a value and cannot be used in a function that returns a peer,
    // so the failure is recorded this way.
    if (!connected.ok()) ADD_FAILURE() << connected.error();
    WatchPeerConnection peer = std::move(connected).value();
    EXPECT_EQ(log.next(), "peer connected");
    peer.send(WatchFrame::hello(paired, installed, reachable));
    // The hello leaves no event of its own. Frames are handled in order, so once this ping is
    // logged, the session's paired, installed and reachable values are those of the hello.
    peer.send(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"ping":1})")));
    EXPECT_EQ(log.next(), R"(message {"ping":1})");
    return peer;
  }

  // On a timeout this records a failure and still returns a frame, so the caller's own checks go
  // on.
  WatchFrame receive(WatchPeerConnection& peer) {
    WatchFrame frame;
    EXPECT_EQ(peer.receive(frame, kWatchTestWaitMs), WatchPeerConnection::ReadStatus::frame);
    return frame;
  }

  void activate() {
    session->activate();
    ASSERT_EQ(log.next(), "activated 2");
  }

  files::ScratchDirectory scratch{"watch-session"};
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(Date{});
  EventLog log;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(log);
  // Declared last so that it is destroyed first: its hooks and delegate write to the log, which
  // must outlive it.
  std::unique_ptr<SocketWatchSession> session;
};

TEST_F(SocketWatchSessionTest, FilesArePrivateAndActivationCompletesOnTheSessionThread) {
  struct stat folder {};
  struct stat socket {};
  ASSERT_EQ(::stat(socketPath().parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::stat(socketPath().c_str(), &socket), 0);
  // The mask strips the file type and keeps the permission, set-id and sticky bits, so an extra
  // special bit would fail as well.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(socket.st_mode & 07777, 0600u);

  EXPECT_EQ(session->activationState(), ActivationState::notActivated);
  activate();
  // The callback has to come from the session's own thread and not from inside activate().
  EXPECT_NE(log.lastThread(), std::this_thread::get_id());
  EXPECT_EQ(session->activationState(), ActivationState::activated);
  EXPECT_EQ(SocketWatchSession::defaultSocketPath().filename(), "watch.sock");
}

TEST_F(SocketWatchSessionTest, EveryPayloadKindReachesTheDelegateInOrder) {
  WatchPeerConnection peer = connectPeer();
  EXPECT_TRUE(session->isReachable());
  const json::Json command = payloadJson(R"({"stopRoute":true})");
  peer.send(WatchFrame::payload(WatchFrameKind::userInfo, command));
  peer.send(WatchFrame::payload(WatchFrameKind::context, command));
  peer.send(WatchFrame::bytes(Data{'{', '}'}));
  // Valid JSON, but the null value has no place in a dictionary, so this frame is dropped with a
  // warning and the connection stays open.
  peer.send(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"n":null})")));
  peer.send(WatchFrame::request(command, 7));
  // Four length bytes announcing 3, then three bytes that are no valid frame. The explicit count
  // of 7 is needed because a string built from the literal alone would stop at the first zero
  // byte.
  peer.sendBytes(std::string("\0\0\0\x03{x}", 7));
  peer.send(WatchFrame::reply(command, 8));  // the phone asked nothing
  // Shows that the stray reply left no trace: the log goes from the decode warning straight to
  // this message.
  peer.send(WatchFrame::payload(WatchFrameKind::message, command));

  EXPECT_EQ(log.next(), R"(userInfo {"stopRoute":true})");
  EXPECT_NE(log.lastThread(), std::this_thread::get_id());
  EXPECT_EQ(log.next(), R"(context {"stopRoute":true})");
  EXPECT_EQ(log.next(), "data {}");
  EXPECT_EQ(log.next(), "warning dropped a watch frame whose body is no dictionary");
  EXPECT_EQ(log.next(), R"(request {"stopRoute":true})");
  EXPECT_EQ(log.next(), "warning dropped a watch frame that does not decode");
  EXPECT_EQ(log.next(), R"(message {"stopRoute":true})");
}

TEST_F(SocketWatchSessionTest, AReplyReachesThePeerThatAskedAndNoOther) {
  // Declared outside the block so that it outlives the peer it answers.
  WatchReplySender late;
  {
    WatchPeerConnection asking = connectPeer();
    asking.send(WatchFrame::request(payloadJson(R"({"neededUpdate":"_"})"), 41));
    asking.send(WatchFrame::request(payloadJson(R"({"startRoute":"_"})"), 42));
    EXPECT_EQ(log.next(), R"(request {"neededUpdate":"_"})");
    EXPECT_EQ(log.next(), R"(request {"startRoute":"_"})");
    // Takes the older of the two requests, so the answer must carry id 41 even though 42 is
    // already waiting.
    delegate->takeReply()({{"routeState", 0}});
    const WatchFrame reply = receive(asking);
    EXPECT_EQ(reply.kind, WatchFrameKind::reply);
    EXPECT_EQ(reply.replyId, 41u);
    EXPECT_EQ(reply.body, payloadJson(R"({"routeState":0})"));
    late = delegate->takeReply();
  }
  // The peer's connection closed at the end of the block. Waiting for this event frees the place
  // before the next peer connects.
  EXPECT_EQ(log.next(), "peer left");

  // The answer to the peer that left is not handed to the next one: the next frame it sees is
  // the marker sent after it.
  WatchPeerConnection next = connectPeer();
  late({{"routeState", 1}});
  session->sendMessage({{"marker", true}}, nullptr, nullptr);
  const WatchFrame frame = receive(next);
  EXPECT_EQ(frame.kind, WatchFrameKind::message);
  EXPECT_EQ(frame.body, payloadJson(R"({"marker":true})"));

  session.reset();
  late({{"routeState", 2}});  // after the session is gone: nothing, and no crash
}

// Does not use the fixture, whose SetUp installs a delegate at once; here the time before that is
// what matters.
TEST(SocketWatchSessionStartTest, FramesBeforeTheDelegateIsSetWaitForItInOrder) {
  files::ScratchDirectory scratch{"watch-session"};
  EventLog log;
  auto started = SocketWatchSession::start(
      scratch.path() / "watch.sock",
      {.peerChanged = [&](bool connected) { log.add(connected ? "peer connected" : "peer left"); },
       .warning = [&](std::string_view text) { log.add("warning " + std::string(text)); }});
  ASSERT_TRUE(started.ok()) << started.error();
  auto connected = WatchPeerConnection::connect(scratch.path() / "watch.sock");
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_EQ(log.next(), "peer connected");
  connected->send(WatchFrame::hello(true, true, true));
  // Two more than the session holds, so the frames numbered from 0 to the limit less 1 are kept
  // and the last two are dropped. Both warnings come at once, as the hook does not wait for a
  // delegate.
  const std::size_t sent = SocketWatchSession::kMaxHeldDeliveries + 2;
  for (std::size_t n = 0; n < sent; ++n) {
    connected->send(WatchFrame::payload(WatchFrameKind::message,
                                        json::Json::object({{"n", static_cast<int>(n)}})));
  }
  // Those above the number kept are dropped, each with a warning; the rest wait.
  EXPECT_EQ(log.next(),
            "warning dropped a watch frame that came while the app was not yet listening");
  EXPECT_EQ(log.next(),
            "warning dropped a watch frame that came while the app was not yet listening");

  auto delegate = std::make_shared<RecordingDelegate>(log);
  (*started)->setDelegate(delegate);
  // Setting the delegate releases the held frames oldest first, before anything that arrives
  // later.
  for (std::size_t n = 0; n < SocketWatchSession::kMaxHeldDeliveries; ++n) {
    EXPECT_EQ(log.next(), "message {\"n\":" + std::to_string(n) + "}");
  }
  connected->send(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"after":1})")));
  EXPECT_EQ(log.next(), R"(message {"after":1})");
}

TEST_F(SocketWatchSessionTest, LiveMessagesNeedAReachablePeerAndFailOnTheSessionThread) {
  activate();
  std::thread::id failedOn;
  std::string failure;
  // Both variables are written before the log entry, and the log's lock orders them before the
  // test's read. Reading them without waiting for "failed" would be a data race.
  session->sendMessage({{"routeState", 1}}, nullptr, [&](const WatchSessionError& error) {
    failure = error.what();
    failedOn = std::this_thread::get_id();
    log.add("failed");
  });
  EXPECT_EQ(log.next(), "failed");
  EXPECT_EQ(failure, "not reachable");
  EXPECT_NE(failedOn, std::this_thread::get_id());

  WatchPeerConnection peer = connectPeer();
  // Without a reply handler the frame goes out as a plain message, not as a request.
  session->sendMessage({{"routeState", 1}}, nullptr, nullptr);
  const WatchFrame frame = receive(peer);
  EXPECT_EQ(frame.kind, WatchFrameKind::message);
  EXPECT_EQ(frame.body, payloadJson(R"({"routeState":1})"));
}

TEST_F(SocketWatchSessionTest, TheOutboxKeepsOnlyTheNewestUserInfoUntilThePeerIsReachable) {
  WatchPeerConnection peer = connectPeer(true, true, false);
  // Each transfer replaces the one still waiting, so of the ticks 0 to 99 only 99 is left when the
  // peer becomes reachable.
  for (int tick = 0; tick < 100; ++tick) session->transferUserInfo({{"tick", tick}});
  EXPECT_EQ(session->queuedUserInfoCount(), 1u);

  peer.send(WatchFrame::reachability(true));
  const WatchFrame first = receive(peer);
  EXPECT_EQ(first.kind, WatchFrameKind::userInfo);
  EXPECT_EQ(first.body, payloadJson(R"({"tick":99})"));
  EXPECT_EQ(session->queuedUserInfoCount(), 0u);
  // Exactly one: the next frame the peer sees is the marker sent after it.
  session->sendMessage({{"marker", true}}, nullptr, nullptr);
  EXPECT_EQ(receive(peer).body, payloadJson(R"({"marker":true})"));
}

TEST_F(SocketWatchSessionTest, TheApplicationContextNeedsAPairedWatchAndReachesEachPeer) {
  // The refusals are met one at a time: not activated, then no hello, then the watch app not
  // installed, and finally a value that JSON cannot carry.
  EXPECT_THROW(session->updateApplicationContext({{"a", 1}}), WatchSessionError);
  activate();
  EXPECT_THROW(session->updateApplicationContext({{"a", 1}}), WatchSessionError);  // no hello yet
  {
    WatchPeerConnection notInstalled = connectPeer(true, false, true);
    EXPECT_THROW(session->updateApplicationContext({{"a", 1}}), WatchSessionError);
  }
  // The old peer must be gone before the next one connects, or that one would be refused as a
  // second watch.
  EXPECT_EQ(log.next(), "peer left");
  {
    // Paired and installed but not reachable: the context is sent all the same, unlike a live
    // message.
    WatchPeerConnection peer = connectPeer(true, true, false);
    EXPECT_THROW(session->updateApplicationContext({{"d", Data{1}}}), WatchSessionError);
    session->updateApplicationContext({{"a", 1}});
    EXPECT_EQ(receive(peer).body, payloadJson(R"({"a":1})"));
  }
  EXPECT_EQ(log.next(), "peer left");
  EXPECT_FALSE(session->isReachable());
  EXPECT_TRUE(session->isPaired());  // as the last hello said, after the peer left
  EXPECT_TRUE(session->isWatchAppInstalled());

  // Connects without the helper and says no hello, which shows that the stored context is sent on
  // connection alone.
  auto again = WatchPeerConnection::connect(socketPath());
  ASSERT_TRUE(again.ok());
  const WatchFrame frame = receive(*again);
  EXPECT_EQ(frame.kind, WatchFrameKind::context);
  EXPECT_EQ(frame.body, payloadJson(R"({"a":1})"));
}

TEST_F(SocketWatchSessionTest, ASecondPeerIsRefusedWhileTheFirstIsConnected) {
  WatchPeerConnection first = connectPeer();
  auto second = WatchPeerConnection::connect(socketPath());
  ASSERT_TRUE(second.ok());
  // A refused peer first gets a frame with the reason and then the close, so it can tell a refusal
  // from a lost connection.
  EXPECT_EQ(receive(*second).errorMessage, "another watch is connected");
  WatchFrame frame;
  EXPECT_EQ(second->receive(frame, kWatchTestWaitMs), WatchPeerConnection::ReadStatus::closed);
  EXPECT_TRUE(session->isReachable());
}

TEST_F(SocketWatchSessionTest, APeerThatSaysNoHelloIsDroppedAtTheDeadlineAndTheNextIsServed) {
  auto silent = WatchPeerConnection::connect(socketPath());
  ASSERT_TRUE(silent.ok());
  // Makes sure the silent peer holds the place before the other connects; otherwise either might
  // be served first.
  EXPECT_EQ(log.next(), "peer connected");
  // The real watch comes while the silent peer holds the place: it waits instead of being told
  // that another watch is connected.
  auto next = WatchPeerConnection::connect(socketPath());
  ASSERT_TRUE(next.ok());

  // Moves the virtual clock, so the five seconds pass without waiting. The second peer was already
  // connected, yet it is not dropped: its time in the queue does not count towards its own
  // deadline.
  clock->advance(SocketWatchSession::kHelloDeadline);
  EXPECT_EQ(log.next(), "warning dropped a watch peer that said no hello within 5 seconds");
  EXPECT_EQ(log.next(), "peer left");
  EXPECT_EQ(receive(*silent).errorMessage, "no hello within 5 seconds");
  WatchFrame frame;
  EXPECT_EQ(silent->receive(frame, kWatchTestWaitMs), WatchPeerConnection::ReadStatus::closed);

  // Comes only after "peer left", so the two never hold the place together.
  EXPECT_EQ(log.next(), "peer connected");
  next->send(WatchFrame::hello(true, true, true));
  next->send(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"ping":1})")));
  EXPECT_EQ(log.next(), R"(message {"ping":1})");
  EXPECT_TRUE(session->isReachable());
  // Once it said hello, it keeps its place however long it stays quiet.
  clock->advance(10 * SocketWatchSession::kHelloDeadline);
  next->send(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"ping":2})")));
  EXPECT_EQ(log.next(), R"(message {"ping":2})");
  session->sendMessage({{"routeState", 1}}, nullptr, nullptr);
  EXPECT_EQ(receive(*next).body, payloadJson(R"({"routeState":1})"));
}

TEST_F(SocketWatchSessionTest, APeerThatStallsInsideAFrameIsDroppedAtTheDeadline) {
  {
    WatchPeerConnection stalled = connectPeer();
    // A whole frame and the start of the next in one write: once the first is delivered, the
    // session holds the part too.
    const std::string next =
        packWatchFrame(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"ping":3})")));
    // The six bytes are the four of the length and the first two of the body, so the session knows
    // a frame has begun but cannot finish it.
    stalled.sendBytes(
        packWatchFrame(WatchFrame::payload(WatchFrameKind::message, payloadJson(R"({"ping":2})"))) +
        next.substr(0, 6));
    EXPECT_EQ(log.next(), R"(message {"ping":2})");
    clock->advance(SocketWatchSession::kFrameDeadline);
    EXPECT_EQ(log.next(), "warning dropped a watch peer that sent no whole frame within 5 seconds");
    EXPECT_EQ(log.next(), "peer left");
    EXPECT_EQ(receive(stalled).errorMessage, "no whole frame within 5 seconds");
  }
  WatchPeerConnection after = connectPeer();
  EXPECT_TRUE(session->isReachable());
}

TEST_F(SocketWatchSessionTest, AnOversizedFrameClosesItsConnectionAndTheNextPeerWorks) {
  {
    WatchPeerConnection peer = connectPeer();
    // The bytes 00 01 04 00 read as 0x10400, which is 66560 or 65 * 1024. No body follows, so the
    // length alone is enough to close the connection, and here the peer gets no error frame first.
    peer.sendBytes(std::string("\0\x01\x04\x00", 4));  // 65 KiB announced
    EXPECT_EQ(log.next(), "warning a watch frame above the size limit closed its connection");
    EXPECT_EQ(log.next(), "peer left");
    WatchFrame frame;
    EXPECT_EQ(peer.receive(frame, kWatchTestWaitMs), WatchPeerConnection::ReadStatus::closed);
  }
  WatchPeerConnection next = connectPeer();
  EXPECT_TRUE(session->isReachable());
}

TEST_F(SocketWatchSessionTest, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  int pipeFds[2];
  // Carries the refusal text from the child back to the test, since memory is no longer shared
  // after the fork.
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The child leaves through _exit, so it runs neither the fixture's teardown nor the rest of the
  // test program. Its exit codes from 2 to 5 name the step that failed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another user as the socket sees it (the effective uid), while file access keeps root's
    // rights through the file-system uid, so that the refusal comes from the peer check alone.
    ::close(pipeFds[0]);
    // Real and saved ids stay 0 and only the effective one changes. This call moves the
    // file-system uid along with it, so the setfsuid call has to come afterwards.
    if (::syscall(SYS_setresuid, 0, 65534, 0) != 0) ::_exit(2);
    ::syscall(SYS_setfsuid, 0);
    auto connected = WatchPeerConnection::connect(socketPath());
    if (!connected.ok()) ::_exit(3);
    connected->send(WatchFrame::hello(true, true, true));
    WatchFrame frame;
    if (connected->receive(frame, kWatchTestWaitMs) != WatchPeerConnection::ReadStatus::frame) {
      ::_exit(4);
    }
    const std::string answer = frame.errorMessage;
    // The result is ignored because a failed write shows up in the parent as a wrong answer.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], answer.data(), answer.size());
    ::_exit(connected->receive(frame, kWatchTestWaitMs) == WatchPeerConnection::ReadStatus::closed
                ? 0
                : 5);
  }
  ::close(pipeFds[1]);
  std::string answer;
  char buffer[256];
  // Reads until end of file, which comes only once every write end is closed. That is why the
  // parent closes its own copy first; otherwise this loop would never end.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(answer, "this user may not connect");
  // This is the first event logged: the refused peer was never announced as connected, and its
  // hello changed neither reachability nor pairing.
  EXPECT_EQ(log.next(), "warning refused a watch peer of another user");
  EXPECT_FALSE(session->isReachable());
  EXPECT_FALSE(session->isPaired());
}

}  // namespace
}  // namespace platform::watch
