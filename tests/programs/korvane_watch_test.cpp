// korvane-watch: its commands and flags as tables, and the program itself as a child process
// against a socket session of the test's own (what it sends, what it prints, its exit codes).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/watch/socket_watch_session.hpp"
#include "programs/korvane-watch/watch_commands.hpp"
#include "programs/korvane-watch/watch_options.hpp"
#include "tests/support/child_process.hpp"

namespace {

namespace pw = platform::watch;
using korvane::testing_support::ChildProcess;
using korvane::watch_peer::WatchCommand;

// Each row pairs a command line with the kind, frame and body the parser should give it. Only rows
// of kind `send` have their frame and body compared; in the `quit` and `invalid` rows those
// columns are fillers.
TEST(KorvaneWatchCommandTest, EachCommandBecomesItsFrame) {
  struct Row {
    const char* line;
    WatchCommand::Kind kind;
    pw::WatchFrameKind frame;
    const char* body;  // the body, or the data's text
  };
  // The trailing space in "resume " must not change the command. "send [1]" is invalid while "data
  // [1]" is accepted: the one needs a JSON object as its dictionary, the other takes an array.
  const Row rows[] = {
      {"start", WatchCommand::Kind::send, pw::WatchFrameKind::message, R"({"startRoute":"_"})"},
      {"pause", WatchCommand::Kind::send, pw::WatchFrameKind::message, R"({"pauseRoute":"_"})"},
      {"resume ", WatchCommand::Kind::send, pw::WatchFrameKind::message, R"({"resumeRoute":"_"})"},
      {"update", WatchCommand::Kind::send, pw::WatchFrameKind::message, R"({"neededUpdate":"_"})"},
      {"stop", WatchCommand::Kind::send, pw::WatchFrameKind::message, R"({"stopRoute":false})"},
      {"stop discard", WatchCommand::Kind::send, pw::WatchFrameKind::message,
       R"({"stopRoute":true})"},
      {"send {\"a\":1}", WatchCommand::Kind::send, pw::WatchFrameKind::message, R"({"a":1})"},
      {"userinfo {\"a\":1}", WatchCommand::Kind::send, pw::WatchFrameKind::userInfo, R"({"a":1})"},
      {"context {\"a\":1}", WatchCommand::Kind::send, pw::WatchFrameKind::context, R"({"a":1})"},
      {"data [1]", WatchCommand::Kind::send, pw::WatchFrameKind::data, "[1]"},
      {"reachable no", WatchCommand::Kind::send, pw::WatchFrameKind::reachability, ""},
      {"quit", WatchCommand::Kind::quit, pw::WatchFrameKind::message, ""},
      {"send [1]", WatchCommand::Kind::invalid, pw::WatchFrameKind::message, ""},
      {"data {", WatchCommand::Kind::invalid, pw::WatchFrameKind::message, ""},
      {"reachable maybe", WatchCommand::Kind::invalid, pw::WatchFrameKind::message, ""},
      {"jump", WatchCommand::Kind::invalid, pw::WatchFrameKind::message, ""},
  };
  for (const Row& row : rows) {
    const WatchCommand command = korvane::watch_peer::parseWatchCommand(row.line);
    EXPECT_EQ(command.kind, row.kind) << row.line;
    // Without a frame to send there is nothing more to compare.
    if (row.kind != WatchCommand::Kind::send) continue;
    EXPECT_EQ(command.frame.kind, row.frame) << row.line;
    // Data is compared byte for byte as text. The other bodies are compared as parsed JSON, so
    // their spacing does not matter. For reachability only the frame kind is checked, not the
    // value that "no" turned into.
    if (row.frame == pw::WatchFrameKind::data) {
      EXPECT_EQ(std::string(command.frame.data.begin(), command.frame.data.end()), row.body);
    } else if (row.frame != pw::WatchFrameKind::reachability) {
      EXPECT_EQ(command.frame.body, platform::json::parse(row.body)) << row.line;
    }
  }
}

TEST(KorvaneWatchCommandTest, APhoneMessageReadsAsASummaryLine) {
  // The two raw literals join into one JSON object, with the state under `context` and the trip's
  // values under `route`.
  const auto message = pw::WatchFrame::payload(
      pw::WatchFrameKind::userInfo,
      platform::json::parse(R"({"context":{"routeState":1,"isEnoughData":true},)"
                            R"("route":{"distance":"2.3km","allTime":"1h2m3s"}})"));
  EXPECT_EQ(korvane::watch_peer::describeFrame(message, true),
            "state 1 enough=true distance=2.3km time=1h2m3s");
  EXPECT_EQ(korvane::watch_peer::routeStateOf(message), 1);
  // `rfind` with position 0 can only match at the very start, so a result of 0 means the line
  // begins with the frame's kind and its JSON.
  EXPECT_EQ(korvane::watch_peer::describeFrame(message, false).rfind("userInfo {\"context\"", 0),
            0u);
  // A frame without a `context` has no state to sum up, so even with the summary asked for it is
  // shown as kind and JSON.
  const auto other =
      pw::WatchFrame::payload(pw::WatchFrameKind::context, platform::json::parse(R"({"a":1})"));
  EXPECT_EQ(korvane::watch_peer::describeFrame(other, true), R"(context {"a":1})");
  EXPECT_FALSE(korvane::watch_peer::routeStateOf(other));
}

TEST(KorvaneWatchOptionsTest, FlagsAreReadOrRefused) {
  // An `--expect-state` belongs to the command just before it: here "start" gets 1, and "stop",
  // followed by `--timeout`, gets no state to wait for.
  const auto parsed = korvane::watch_peer::parseWatchOptions(
      {"--socket", "/s", "--not-paired", "--unreachable", "--summary", "--command", "start",
       "--expect-state", "1", "--command", "stop", "--timeout", "2.5"});
  ASSERT_TRUE(parsed.ok());
  // Points into `parsed`, which has to outlive it.
  const auto* options = &parsed.value();
  EXPECT_EQ(options->socket, "/s");
  EXPECT_FALSE(options->paired);
  EXPECT_TRUE(options->installed);
  EXPECT_FALSE(options->reachable);
  EXPECT_TRUE(options->summary);
  EXPECT_EQ(options->script,
            (std::vector<korvane::watch_peer::ScriptStep>{{"start", 1}, {"stop", std::nullopt}}));
  EXPECT_EQ(options->timeoutSeconds, 2.5);

  struct Refused {
    std::vector<std::string> arguments;
    const char* message;
  };
  // One command takes at most one state, so the third row's second `--expect-state` is refused
  // with the same message as one that has no command at all. An empty value counts as a missing
  // one, and a value joined with "=" makes the flag unknown.
  for (const Refused& bad : std::vector<Refused>{
           {{"--expect-state", "1"}, "--expect-state follows a --command"},
           {{"--command", "start", "--expect-state", "3"}, "--expect-state needs 0, 1 or 2"},
           {{"--command", "start", "--expect-state", "1", "--expect-state", "1"},
            "--expect-state follows a --command"},
           {{"--timeout", "0"}, "--timeout needs a positive number of seconds"},
           {{"--timeout"}, "--timeout needs a positive number of seconds"},
           {{"--socket"}, "--socket needs a path"},
           {{"--socket", ""}, "--socket needs a path"},
           {{"--command", ""}, "--command needs a command"},
           {{"--socket=/s"}, "unknown flag --socket=/s"},
           {{"--fly"}, "unknown flag --fly"}}) {
    const auto parsed = korvane::watch_peer::parseWatchOptions(bad.arguments);
    // Stops the test if the flags were accepted, since the next line reads the error.
    ASSERT_FALSE(parsed.ok()) << bad.arguments.front();
    EXPECT_EQ(parsed.error().message, bad.message);
  }
}

/// The messages a socket session received, for the test thread to wait on.
class ReceivedCommands final : public pw::WatchConnectivitySessionDelegate {
 public:
  void activationDidComplete(pw::ActivationState, const std::optional<std::string>&) override {}
  void sessionDidBecomeInactive() override {}
  void sessionDidDeactivate() override {}
  void didReceiveMessage(const pw::WatchDictionary& message) override { add(message); }
  void didReceiveMessage(const pw::WatchDictionary& message, pw::WatchReplySender reply) override {
    {
      // The reply sender is stored before the message is announced. Once `next()` has returned the
      // text, `answer()` is sure to find the sender.
      std::lock_guard lock(mutex_);
      replies_.push_back(std::move(reply));
    }
    add(message);
  }
  void didReceiveUserInfo(const pw::WatchDictionary& userInfo) override { add(userInfo); }
  void didReceiveMessageData(const platform::Data&) override {}
  void didReceiveApplicationContext(const pw::WatchDictionary& context) override { add(context); }

  // Takes the oldest message as JSON text. After 30 seconds without one it returns "(none)", so
  // the caller's comparison fails instead of the test hanging.
  std::string next() {
    std::unique_lock lock(mutex_);
    // The condition also covers a message that came before the wait began, and a wake-up without a
    // message.
    if (!arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return !received_.empty(); })) {
      return "(none)";
    }
    std::string text = received_.front();
    received_.pop_front();
    return text;
  }
  /// Messages received and not yet taken by next().
  std::size_t unread() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  /// Answers the oldest message that wants a reply.
  void answer(const pw::WatchDictionary& reply) {
    // Needs a stored sender: call it only after `next()` has returned a message that wanted a
    // reply. The sender is moved out under the lock but called after its release, so a callback
    // into this object cannot block on `mutex_`.
    pw::WatchReplySender sender;
    {
      std::lock_guard lock(mutex_);
      sender = std::move(replies_.front());
      replies_.pop_front();
    }
    sender(reply);
  }

 private:
  // Keeps the dictionary as JSON text, which lets tests compare it with a literal. The dictionary
  // must be convertible to JSON, as the result is dereferenced unchecked.
  void add(const pw::WatchDictionary& dictionary) {
    std::lock_guard lock(mutex_);
    received_.push_back(platform::json::dump(*pw::jsonFromDictionary(dictionary)));
    arrived_.notify_all();
  }
  // Guards both queues.
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> received_;
  std::deque<pw::WatchReplySender> replies_;
};

class KorvaneWatchProgramTest : public ::testing::Test {
 protected:
  std::filesystem::path socketPath() const { return scratch.path() / "korvane" / "watch.sock"; }

  // Returns null after recording a failure, so callers assert on the result before going on. The
  // delegate is set before activation so that no early message misses it.
  std::unique_ptr<pw::SocketWatchSession> startSession() {
    auto started = pw::SocketWatchSession::start(socketPath());
    if (!started.ok()) {
      ADD_FAILURE() << started.error();
      return nullptr;
    }
    auto session = std::move(started).value();
    session->setDelegate(commands);
    session->activate();
    return session;
  }

  platform::files::ScratchDirectory scratch{"korvane-watch"};
  std::shared_ptr<ReceivedCommands> commands = std::make_shared<ReceivedCommands>();
};

TEST_F(KorvaneWatchProgramTest, ScriptedCommandsWaitForThePhonesAnswerToThem) {
  auto session = startSession();
  ASSERT_TRUE(session);
  ChildProcess watch(KORVANE_WATCH_BINARY,
                     {"--socket", socketPath().string(), "--summary", "--command", "start",
                      "--expect-state", "1", "--command", "stop discard"});
  // The watch has sent "start" and is now waiting, its reply still held in `commands`.
  EXPECT_EQ(commands->next(), R"({"startRoute":"_"})");
  // A message in the wanted state that the phone sent before answering may predate the command:
  // the watch shows it and goes on waiting.
  session->transferUserInfo(
      {{"context", pw::WatchDictionary{{"routeState", 1}, {"isEnoughData", false}}}});
  EXPECT_EQ(watch.waitFor("state 1"), "state 1 enough=false");
  // The watch has printed the pushed state 1, yet "stop discard" has not arrived.
  EXPECT_EQ(commands->unread(), 0u);
  // `isEnoughData` differs from the pushed message, so the two printed lines can be told apart.
  commands->answer({{"context", pw::WatchDictionary{{"routeState", 1}, {"isEnoughData", true}}}});
  EXPECT_EQ(watch.waitFor("state 1"), "state 1 enough=true");
  EXPECT_EQ(commands->next(), R"({"stopRoute":true})");
  // The last command expects no state, so the watch ends with 0 although the test leaves it
  // unanswered.
  EXPECT_EQ(watch.finish(), 0);
}

TEST_F(KorvaneWatchProgramTest, AnAnswerInAnotherStateWaitsForALaterMessage) {
  auto session = startSession();
  ASSERT_TRUE(session);
  ChildProcess watch(KORVANE_WATCH_BINARY, {"--socket", socketPath().string(), "--summary",
                                            "--command", "pause", "--expect-state", "2"});
  EXPECT_EQ(commands->next(), R"({"pauseRoute":"_"})");
  // The reply carries state 1 while 2 is wanted, so it does not end the wait. It has no
  // `isEnoughData`, which the summary prints as `enough=false`.
  commands->answer({{"context", pw::WatchDictionary{{"routeState", 1}}}});
  EXPECT_EQ(watch.waitFor("state 1"), "state 1 enough=false");
  // Once the command has been answered, a pushed message in the wanted state is enough to finish
  // the script.
  session->transferUserInfo({{"context", pw::WatchDictionary{{"routeState", 2}}}});
  EXPECT_EQ(watch.finish(), 0);
}

TEST_F(KorvaneWatchProgramTest, ExitCodesTellWhatWentWrong) {
  {
    // Runs before any session is started, so nobody listens on the socket path and the watch exits
    // with 3.
    ChildProcess noPhone(KORVANE_WATCH_BINARY, {"--socket", socketPath().string()});
    EXPECT_EQ(noPhone.finish(), 3);
  }
  {
    // Wrong flags give 2, again with no session there.
    ChildProcess usage(KORVANE_WATCH_BINARY, {"--expect-state", "1"});
    EXPECT_EQ(usage.finish(), 2);
  }
  auto session = startSession();
  ASSERT_TRUE(session);
  // Nothing answers this command, so state 2 cannot come within 0.2 seconds.
  ChildProcess waiting(KORVANE_WATCH_BINARY, {"--socket", socketPath().string(), "--command",
                                              "update", "--expect-state", "2", "--timeout", "0.2"});
  // Seeing the command arrive shows that the watch did connect, so the exit code 1 comes from the
  // wait running out.
  EXPECT_EQ(commands->next(), R"({"neededUpdate":"_"})");
  EXPECT_EQ(waiting.finish(), 1);
}

}  // namespace
