// The session manager on a scripted link: the choice between live message and queued user info by
// the link's state, the application context only for an activated, paired watch with the app,
// and the callbacks moved to the main loop in arrival order for a delegate that still exists.

#include "app/bridge/watch_session_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/watch/null_watch_session.hpp"
#include "tests/app/bridge/scripted_watch_session.hpp"

namespace korvane {
namespace {

namespace pw = platform::watch;
using bridge_test::ScriptedWatchSession;

/// Records what reaches it into a list that outlives it.
class RecordingManagerDelegate final : public SessionManagerDelegate {
 public:
  explicit RecordingManagerDelegate(std::vector<std::string>& seen) : seen_(seen) {}
  // Each callback adds one labelled line, so a single list shows both what arrived and in which
  // order. User info has no label of its own because it reaches the delegate through the message
  // callback.
  void activationDidCompleted() override { seen_.push_back("activated"); }
  void didReciveWithData(const platform::Data& data) override {
    seen_.push_back("data " + std::string(data.begin(), data.end()));
  }
  void didReciveWithMessage(const pw::WatchDictionary& message) override {
    seen_.push_back("message " + ScriptedWatchSession::text(message));
  }
  void didReciveWithApplicationContext(const pw::WatchDictionary& context) override {
    seen_.push_back("context " + ScriptedWatchSession::text(context));
  }

 private:
  // Held by reference so that the lines can still be read after the delegate itself has been
  // destroyed, as the dropped-callback test does.
  std::vector<std::string>& seen_;
};

class WatchSessionManagerTest : public ::testing::Test {
 protected:
  // The members below are already built when this body runs, in the order they are declared.
  // Activating here leaves one "activate" entry in the session's calls, which tests either expect
  // or clear.
  WatchSessionManagerTest() {
    manager->setDelegate(delegate);
    manager->activate();
  }

  platform::testing::TaskEnvironment environment;
  // Declared before the manager because its initializer uses both this session and the
  // environment's run loop.
  std::shared_ptr<ScriptedWatchSession> session = std::make_shared<ScriptedWatchSession>();
  std::shared_ptr<SessionManager> manager =
      std::make_shared<SessionManager>(session, environment.runLoop());
  // Declared before the delegate, which keeps a reference to it, so it is also destroyed after it.
  std::vector<std::string> seen;
  std::shared_ptr<RecordingManagerDelegate> delegate =
      std::make_shared<RecordingManagerDelegate>(seen);
  const pw::WatchDictionary state{{"routeState", 1}};
};

TEST_F(WatchSessionManagerTest, SendsPickLiveMessagesOrUserInfoByTheLinkState) {
  struct Row {
    pw::ActivationState state;
    bool paired, installed, reachable;
    const char* send;     // what send() did
    const char* context;  // what updateApplicationContext() did ("" for nothing)
  };
  // A live message needs all four conditions: activated, paired, installed and reachable. When one
  // fails, send() falls back to queued user info, so nothing is dropped. The application context
  // needs the first three but not reachability, which is why the second row still stores it.
  const Row rows[] = {
      {pw::ActivationState::activated, true, true, true, "message", "context"},
      {pw::ActivationState::activated, true, true, false, "userInfo", "context"},
      {pw::ActivationState::activated, true, false, true, "userInfo", ""},
      {pw::ActivationState::activated, false, true, true, "userInfo", ""},
      {pw::ActivationState::notActivated, true, true, true, "userInfo", ""},
      {pw::ActivationState::inactive, true, true, true, "userInfo", ""},
  };
  for (const Row& row : rows) {
    // One session serves all rows, so its record is emptied and every link property is set again
    // before each send.
    session->calls.clear();
    session->state = row.state;
    session->paired = row.paired;
    session->installed = row.installed;
    session->reachable = row.reachable;
    manager->send(state, nullptr, nullptr);
    // When the link state rules out a context, the call is skipped quietly: no exception and no
    // entry in the session's calls.
    EXPECT_NO_THROW(manager->updateApplicationContext(state));
    std::vector<std::string> expected{std::string(row.send) + R"( {"routeState":1})"};
    if (*row.context) expected.push_back(std::string(row.context) + R"( {"routeState":1})");
    EXPECT_EQ(session->calls, expected)
        << static_cast<int>(row.state) << row.paired << row.installed << row.reachable;
  }
}

TEST_F(WatchSessionManagerTest, CallbacksReachTheDelegateOnTheMainLoopInArrivalOrder) {
  EXPECT_EQ(session->calls, std::vector<std::string>{"activate"});
  // The session holds its delegate weakly, so it has to be locked to compare it with the manager.
  ASSERT_EQ(session->delegate.lock(), manager);
  // The callbacks come from a second thread, as they may from a real link. Joining it before the
  // loop runs fixes the arrival order and keeps the two threads from touching the list together.
  std::thread linkThread([&] {
    manager->activationDidComplete(pw::ActivationState::inactive, std::nullopt);  // ignored
    manager->activationDidComplete(pw::ActivationState::activated, std::string("failed"));
    // Three completions are reported, yet a single "activated" is expected below.
    manager->activationDidComplete(pw::ActivationState::activated, std::nullopt);
    manager->didReceiveMessage({{"a", 1}});
    manager->didReceiveUserInfo({{"b", 2}});
    manager->didReceiveMessageData(platform::Data{'{', '}'});
    manager->didReceiveApplicationContext({{"c", 3}});
    manager->sessionDidDeactivate();
  });
  linkThread.join();
  EXPECT_TRUE(seen.empty());  // nothing before the main loop runs
  environment.runUntilIdle();
  // The deactivation adds no line, and user info appears as a message, in its place between its
  // neighbours.
  EXPECT_EQ(seen, (std::vector<std::string>{"activated", R"(message {"a":1})", R"(message {"b":2})",
                                            "data {}", R"(context {"c":3})"}));
}

TEST_F(WatchSessionManagerTest, ACallbackAfterTheDelegateWentIsDropped) {
  // The task is posted while the delegate still exists and the fixture then drops its reference.
  // The manager must therefore look the delegate up when the task runs, and must not keep it alive
  // in between.
  manager->didReceiveMessage({{"a", 1}});
  delegate.reset();
  EXPECT_TRUE(environment.runUntilIdle());  // the posted task ran, and found nobody
  EXPECT_TRUE(seen.empty());
}

TEST(WatchSessionManagerWithoutWatchTest, NoSessionMeansNoSendsAndNoCallbacks) {
  platform::testing::TaskEnvironment environment;
  auto session = std::make_shared<pw::NullWatchSession>();
  auto manager = std::make_shared<SessionManager>(session, environment.runLoop());
  // With the null session the manager reports that it has none, and the calls that follow are
  // accepted without effect.
  EXPECT_FALSE(manager->hasSession());
  manager->activate();
  bool failed = false;
  // The failure handler is not called either, so a caller cannot take its silence as proof that
  // something was sent.
  manager->send({{"a", 1}}, nullptr, [&](const pw::WatchSessionError&) { failed = true; });
  EXPECT_NO_THROW(manager->updateApplicationContext({{"a", 1}}));
  // False means that no task was waiting: neither activating nor sending posted anything to the
  // loop.
  EXPECT_FALSE(environment.runUntilIdle());
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace korvane
