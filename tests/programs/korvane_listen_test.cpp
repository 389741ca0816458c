// korvane --listen end to end: the host runs as a child with a runtime folder of the test's own;
// the test talks to its request socket as an extension would and reads the host's output lines.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/foundation/local_request_client.hpp"
#include "programs/korvane/host_options.hpp"
#include "programs/korvane/host_run.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;

// What is checked is each answer, not how soon it comes: on a loaded machine the host's main loop
// may take longer than an extension's tap would wait.
constexpr std::chrono::seconds kPatientAnswer{60};

class KorvaneListenTest : public ::testing::Test {
 protected:
  KorvaneListenTest() {
    std::filesystem::create_directory(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  }

  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path runtime() const { return folder / "runtime"; }
  std::filesystem::path socketPath() const { return runtime() / "korvane" / "requests.sock"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  /// What the child wrote on stderr.
  std::string errText() const { return platform::files::read(errFile()).value_or(""); }
  /// The child's own runtime folder, so its socket is the test's.
  std::vector<std::string> environment() const { return {"XDG_RUNTIME_DIR=" + runtime().string()}; }

  platform::files::ScratchDirectory scratch{"korvane-listen"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneListenTest, ARequestOnTheSocketIsDeliveredLikeTheCommandLinesOwn) {
  // Real time and a long run, so the host waits for the test; SIGTERM ends it the orderly way.
  Child child({"--data-dir", data().string(), "--consent", "--answer", "Action__Accept", "--listen",
               "--speed", "1", "--run-for", "600"},
              errFile(), environment());
  const auto listening = child.waitFor("listening ");
  ASSERT_TRUE(listening) << child.output() << errText();
  EXPECT_EQ(*listening, "listening " + socketPath().string());

  const auto answer = platform::LocalRequestClient::send(
      socketPath(), {platform::LocalRequest::Kind::openURL, "widget://startRecording"},
      kPatientAnswer);
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_TRUE(child.waitFor("open-url widget://startRecording accepted"))
      << child.output() << errText();

  const auto activity = platform::LocalRequestClient::send(
      socketPath(), {platform::LocalRequest::Kind::userActivity, "com.example.unknown"},
      kPatientAnswer);
  // An activity the app does not continue is refused on the socket, and the run goes on.
  EXPECT_FALSE(activity.ok);
  EXPECT_NE(activity.error.find("does not continue"), std::string::npos) << activity.error;
  EXPECT_TRUE(child.waitFor("user-activity com.example.unknown ")) << child.output() << errText();

  // Bad input is answered on the socket and leaves the run going.
  const auto refused = platform::LocalRequestClient::exchange(
      socketPath(), "{\"quickAction\":\"x\"}", kPatientAnswer);
  ASSERT_TRUE(refused) << refused.error().reason;
  EXPECT_NE(refused->find("\"ok\":false"), std::string::npos) << *refused;

  child.terminate();
  EXPECT_EQ(child.finish(), 0) << errText();
  EXPECT_TRUE(child.saw("saved ")) << "the run left the orderly way: " << child.output();
  EXPECT_FALSE(std::filesystem::exists(socketPath())) << "the socket goes with the run";
  const auto after = platform::LocalRequestClient::send(
      socketPath(), {platform::LocalRequest::Kind::openURL, "widget://startRecording"});
  EXPECT_FALSE(after.ok);
  EXPECT_NE(after.error.find("no korvane is listening"), std::string::npos) << after.error;
}

TEST_F(KorvaneListenTest, AtMaxSpeedTheListeningRunStillEnds) {
  Child child({"--data-dir", data().string(), "--listen", "--speed", "max", "--run-for", "600"},
              errFile(), environment());
  EXPECT_EQ(child.finish(), 0) << errText();
  EXPECT_NE(child.output().find("listening "), std::string::npos) << child.output();
  EXPECT_NE(child.output().find("saved "), std::string::npos) << child.output();
}

TEST_F(KorvaneListenTest, ASocketFolderOpenToOthersFailsTheRun) {
  std::filesystem::create_directory(runtime() / "korvane");
  ASSERT_EQ(chmod((runtime() / "korvane").c_str(), 0755), 0);
  Child child({"--data-dir", data().string(), "--listen", "--speed", "max"}, errFile(),
              environment());
  EXPECT_EQ(child.finish(), korvane::host::kListenFailed);
  EXPECT_NE(errText().find("0700"), std::string::npos) << errText();
  EXPECT_EQ(child.output().find("listening "), std::string::npos);
}

TEST(KorvaneListenOptions, ListenIsAFlagAndDocumented) {
  const auto parsed = korvane::host::parseHostOptions({"--listen"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed->listen);
  EXPECT_FALSE(korvane::host::parseHostOptions({})->listen);
  EXPECT_NE(korvane::host::usageText().find("--listen"), std::string::npos);
}

}  // namespace
