// The request socket end to end on a loop of the test's own: requests of both kinds reach the
// handler on the loop's thread, bad input is answered and ends only its own connection, and the
// socket's files are private.

#include "platform/foundation/local_request_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/local_request_client.hpp"
#include "scoped_environment.hpp"
#include "wait_on_loop.hpp"

namespace platform {
namespace {

class LocalRequestServerTest : public ::testing::Test {
 protected:
  std::filesystem::path socketPath() const { return root / "korvane" / "requests.sock"; }

  /// Starts a server whose handler records what reaches it and on which thread; its deadlines
  /// run on `serverClock`.
  std::unique_ptr<LocalRequestServer> startServer() {
    auto started = LocalRequestServer::start(
        socketPath(),
        [this](const LocalRequest& request) {
          received.push_back(request);
          handlerThreads.push_back(std::this_thread::get_id());
        },
        loop, serverClock);
    if (!started.ok()) {
      ADD_FAILURE() << started.error();
      return nullptr;
    }
    return std::move(started).value();
  }

  std::string exchange(const std::string& line) {
    const auto answer =
        LocalRequestClient::exchange(socketPath(), line, LocalRequestClient::kDefaultTimeout);
    return answer ? *answer : "no answer: " + answer.error().reason;
  }

  /// A bare connection to the server's socket; -1 if it fails.
  int connectRaw() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath().c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  static mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  }

  /// What the peer sends until it closes the connection; the guard only stops a failing test
  /// from hanging.
  static std::string readUntilClosed(int fd) {
    const timeval guard{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) text.append(buffer, n);
    if (n < 0) text += "<no end: " + std::string(std::strerror(errno)) + ">";
    return text;
  }

  /// The next line the peer sends, newline excluded (same guard).
  static std::string readLine(int fd) {
    const timeval guard{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    std::string line;
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
    return line;
  }

  static void sendText(int fd, const std::string& text) {
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }

  std::shared_ptr<VirtualClock> serverClock = std::make_shared<VirtualClock>(Date{});
  platform::files::ScratchDirectory scratch{"korvane-socket"};
  const std::filesystem::path& root = scratch.path();
  RunLoop loop{std::make_shared<VirtualClock>(Date{})};
  std::vector<LocalRequest> received;
  std::vector<std::thread::id> handlerThreads;
};

TEST_F(LocalRequestServerTest, BothKindsReachTheHandlerOnTheLoopThread) {
  auto server = startServer();
  ASSERT_TRUE(server);
  const LocalRequest open{LocalRequest::Kind::openURL, "widget://startRecording"};
  const LocalRequest activity{LocalRequest::Kind::userActivity, "com.korvane.startWorkout"};

  const auto first = LocalRequestClient::send(socketPath(), open);
  EXPECT_TRUE(first.ok) << first.error;
  const auto second = LocalRequestClient::send(socketPath(), activity);
  EXPECT_TRUE(second.ok) << second.error;
  // "ok" means posted, not yet run: nothing runs on the worker.
  EXPECT_TRUE(received.empty());

  loop.runUntilIdle();
  EXPECT_EQ(received, (std::vector<LocalRequest>{open, activity}));
  for (const auto& id : handlerThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(LocalRequestServerTest, AnAppIntentIsAnsweredWithTheDialogItsHandlerGaveOnTheLoop) {
  std::vector<std::string> performed;
  std::vector<std::thread::id> intentThreads;
  auto started = LocalRequestServer::start(
      socketPath(),
      [this](const LocalRequest& request) {
        received.push_back(request);
        loop.stop();
      },
      loop, serverClock,
      [&](const std::string& name) -> Result<LocalRequestDialog, std::string> {
        performed.push_back(name);
        intentThreads.push_back(std::this_thread::get_id());
        loop.stop();
        if (name == "Start") return LocalRequestDialog{"Opening the app"};
        return Failure{"no app intent " + name};
      });
  ASSERT_TRUE(started.ok()) << started.error();

  LocalRequestAnswer start, unknown;
  std::thread client([&] {
    start = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::appIntent, "Start"},
                                     std::chrono::seconds(10));
    unknown = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::appIntent, "Nope"},
                                       std::chrono::seconds(10));
  });
  const bool ran = test_support::runLoopUntil(loop, [&] { return performed.size() == 2; });
  client.join();  // the client's own time-out ends it in any case
  ASSERT_TRUE(ran);
  EXPECT_TRUE(start.ok) << start.error;
  EXPECT_EQ(start.dialog, "Opening the app");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.failure, LocalRequestAnswer::Failure::refused);
  EXPECT_EQ(unknown.error, "no app intent Nope");
  for (const auto& id : intentThreads) EXPECT_EQ(id, std::this_thread::get_id());

  // Lines after an intent on the same connection wait for its answer and come after it.
  const int fd = connectRaw();
  ASSERT_GE(fd, 0);
  sendText(fd, "{\"appIntent\":\"Start\"}\n{\"openURL\":\"widget://a\"}\n");
  ASSERT_TRUE(test_support::runLoopUntil(loop, [&] { return !received.empty(); }));
  EXPECT_EQ(performed.size(), 3u) << "the intent ran before the line after it";
  EXPECT_EQ(readLine(fd), "{\"dialog\":\"Opening the app\",\"ok\":true}");
  EXPECT_EQ(readLine(fd), "{\"ok\":true}");
  ::close(fd);
}

TEST_F(LocalRequestServerTest, WithoutAnIntentHandlerAnAppIntentIsRefused) {
  auto server = startServer();
  ASSERT_TRUE(server);
  LocalRequestAnswer answer;
  std::atomic<bool> answered = false;
  std::thread client([&] {
    answer = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::appIntent, "Start"},
                                      std::chrono::seconds(10));
    answered = true;
    loop.post([this] { loop.stop(); });
  });
  const bool ran = test_support::runLoopUntil(loop, [&] { return answered.load(); });
  client.join();
  ASSERT_TRUE(ran);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.failure, LocalRequestAnswer::Failure::refused);
  EXPECT_EQ(answer.error, "this app performs no app intents");
}

TEST_F(LocalRequestServerTest, SeveralRequestsOnOneConnectionAreEachAnswered) {
  auto server = startServer();
  ASSERT_TRUE(server);
  // Two lines in one write: exchange() reads the first answer only. The server posts each line
  // before answering it, so the second is handed over whether or not its answer is read.
  const std::string two = "{\"openURL\":\"widget://a\"}\n{\"userActivity\":\"b\"}";
  EXPECT_EQ(exchange(two), "{\"ok\":true}");
  // One worker serves connections in order of arrival, so a later request comes after both.
  EXPECT_TRUE(LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "c"}).ok);
  loop.runUntilIdle();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].value, "widget://a");
  EXPECT_EQ(received[1], (LocalRequest{LocalRequest::Kind::userActivity, "b"}));
  EXPECT_EQ(received[2].value, "c");
}

TEST_F(LocalRequestServerTest, BadInputIsAnsweredWithAnErrorAndTheServerKeepsServing) {
  auto server = startServer();
  ASSERT_TRUE(server);
  struct Case {
    std::string line;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {"{\"openURL\": ", "bad request"},                // malformed JSON
      {"[\"widget://x\"]", "bad request"},              // no object
      {"{\"openURL\": 42}", "bad request"},             // a number where a string is due
      {"{\"openURL\": \"\"}", "openURL is empty"},      // nothing to open
      {"{\"quickAction\": \"x\"}", "unknown request"},  // a kind the socket does not take
      {"{\"openURL\":\"a\",\"userActivity\":\"b\"}", "exactly one member"},  // two at once
      {"{\"openURL\":\"a\",\"openURL\":\"b\"}", "bad request"},              // duplicate key
      {"{\"openURL\":\"\xff\"}", "ill-formed UTF-8"},                        // invalid UTF-8
      {"{\"openURL\":\"" + std::string(5000, 'a') + "\"}", "longer than 4096 bytes"},  // oversized
  };
  for (const auto& c : cases) {
    const std::string answer = exchange(c.line);
    EXPECT_NE(answer.find("\"ok\":false"), std::string::npos) << c.line.substr(0, 60) << answer;
    EXPECT_NE(answer.find(c.errorPart), std::string::npos) << c.line.substr(0, 60) << answer;
    // The next good request still goes through.
    EXPECT_TRUE(LocalRequestClient::send(socketPath(), {LocalRequest::Kind::userActivity, "t"}).ok);
  }
  loop.runUntilIdle();
  EXPECT_EQ(received.size(), cases.size());  // only the good ones
}

TEST_F(LocalRequestServerTest, AnOversizedLineWithoutNewlineIsRefusedBeforeItEnds) {
  auto server = startServer();
  ASSERT_TRUE(server);
  // No newline at all in the first 4097 bytes: the server must not wait for one.
  const int fd = connectRaw();
  ASSERT_GE(fd, 0);
  const timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const std::string body(LocalRequestServer::kMaxRequestBytes + 1, 'x');
  ASSERT_EQ(::send(fd, body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
  std::string answer;
  char buffer[256];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  ::close(fd);
  EXPECT_NE(answer.find("longer than"), std::string::npos) << answer;
  EXPECT_EQ(n, 0) << "the connection is closed after the error";
}

TEST_F(LocalRequestServerTest, SocketAndFolderArePrivate) {
  auto server = startServer();
  ASSERT_TRUE(server);
  EXPECT_EQ(modeOf(socketPath().parent_path()), 0700u);
  EXPECT_EQ(modeOf(socketPath()), 0600u);
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(socketPath())) << "removed on shutdown";
}

TEST_F(LocalRequestServerTest, FolderThatIsNotPrivateIsRefused) {
  const auto folder = root / "korvane";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);  // whatever the umask did
  auto started = LocalRequestServer::start(
      socketPath(), [](const LocalRequest&) {}, loop);
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().find("0700"), std::string::npos);

  // A symbolic link to a private folder is no private folder either.
  const auto real = root / "real";
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  std::filesystem::create_directory_symlink(real, root / "link");
  EXPECT_TRUE(preparePrivateFolder(root / "link", ::geteuid()).has_value());
  EXPECT_FALSE(preparePrivateFolder(real, ::geteuid()).has_value());
  // Owned by another uid.
  EXPECT_TRUE(preparePrivateFolder(real, ::geteuid() + 1).has_value());
}

TEST_F(LocalRequestServerTest, StaleSocketIsReplacedLiveOneIsNot) {
  // A socket file left by a process that died: bound, never listening, closed.
  ASSERT_FALSE(preparePrivateFolder(socketPath().parent_path(), ::geteuid()));
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath().c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_TRUE(std::filesystem::is_socket(socketPath()));
  auto server = startServer();
  ASSERT_TRUE(server);
  EXPECT_TRUE(LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "x"}).ok);

  // A second server on the same path: the first one answers, so it is left alone.
  auto second = LocalRequestServer::start(
      socketPath(), [](const LocalRequest&) {}, loop);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("already listening"), std::string::npos);
  EXPECT_TRUE(LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "y"}).ok)
      << "the first server still serves";
  loop.runUntilIdle();
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(LocalRequestServerTest, AFileThatIsNoSocketIsNotRemoved) {
  ASSERT_FALSE(preparePrivateFolder(socketPath().parent_path(), ::geteuid()));
  { std::ofstream(socketPath()) << "keep me"; }
  auto started = LocalRequestServer::start(
      socketPath(), [](const LocalRequest&) {}, loop);
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(socketPath()));
}

TEST_F(LocalRequestServerTest, ClientReportsWhenNoServerRuns) {
  const auto answer = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "x"});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find("no korvane is listening"), std::string::npos) << answer.error;
  EXPECT_EQ(answer.failure, LocalRequestAnswer::Failure::notListening);
}

TEST_F(LocalRequestServerTest, ShutdownWithAnOpenIdleConnectionIsClean) {
  auto server = startServer();
  ASSERT_TRUE(server);
  const int fd = connectRaw();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "{\"openURL\"", 10, MSG_NOSIGNAL), 10);  // half a request
  server.reset();                                               // must not wait for the client
  const timeval limit{5, 0};                                    // a failure guard only
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, 0);
  // End of file if the connection had been accepted, a reset if it was still in the backlog.
  EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n << " " << std::strerror(errno);
  ::close(fd);
}

TEST_F(LocalRequestServerTest, IdleConnectionsBeyondTheCapAreRefusedNotQueuedForever) {
  auto server = startServer();
  ASSERT_TRUE(server);
  std::vector<int> idle;
  for (int i = 0; i < 32; ++i) idle.push_back(connectRaw());
  for (int fd : idle) ASSERT_GE(fd, 0);
  // The worker accepts in arrival order: the 33rd is refused with a reason.
  const auto refused = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "x"});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("too many"), std::string::npos) << refused.error;
  // Once they hang up, room is made before the next connection is taken.
  for (int fd : idle) ::close(fd);
  const auto served = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "y"});
  EXPECT_TRUE(served.ok) << served.error;
  loop.runUntilIdle();
  EXPECT_EQ(received, (std::vector<LocalRequest>{{LocalRequest::Kind::openURL, "y"}}));
}

TEST_F(LocalRequestServerTest, AConnectionThatMakesNoProgressIsClosedAtItsDeadline) {
  struct Row {
    const char* what;
    std::string sent;      // after a first request was answered
    TimeInterval advance;  // seconds on the server's clock
    bool closed;
  };
  const Row rows[] = {
      {"half a line past the deadline", "{\"openURL\":", 5, true},
      {"nothing at all past the deadline", "", 5.5, true},
      {"half a line just before the deadline", "{\"openURL\":", 4.9, false},
  };
  auto server = startServer();
  ASSERT_TRUE(server);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    // The answer to a whole request says the server has the connection and its clock time.
    sendText(fd, "{\"userActivity\":\"sync\"}\n");
    ASSERT_EQ(readLine(fd), "{\"ok\":true}");
    sendText(fd, row.sent);
    serverClock->advance(row.advance);
    if (row.closed) {
      const std::string rest = readUntilClosed(fd);
      EXPECT_NE(rest.find("no complete request within 5 seconds"), std::string::npos) << rest;
    } else {
      sendText(fd, "\"late\"}\n");
      EXPECT_EQ(readLine(fd), "{\"ok\":true}") << "still served";
    }
    ::close(fd);
  }
}

TEST_F(LocalRequestServerTest, IdleConnectionsLockNobodyOutForLong) {
  auto server = startServer();
  ASSERT_TRUE(server);
  std::vector<int> idle;
  for (std::size_t i = 0; i < LocalRequestServer::kMaxConnections; ++i)
    idle.push_back(connectRaw());
  for (int fd : idle) ASSERT_GE(fd, 0);
  // The worker accepts in arrival order, so this refusal means all of them were taken in.
  const auto refused = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "x"});
  EXPECT_NE(refused.error.find("too many"), std::string::npos) << refused.error;

  serverClock->advance(LocalRequestConnection::kProgressDeadline);
  for (int fd : idle) {
    EXPECT_NE(readUntilClosed(fd).find("no complete request"), std::string::npos);
    ::close(fd);
  }
  const auto served = LocalRequestClient::send(socketPath(), {LocalRequest::Kind::openURL, "y"});
  EXPECT_TRUE(served.ok) << served.error;
}

TEST_F(LocalRequestServerTest, PipelinedRequestsAreAllAnsweredHoweverLateTheyAreRead) {
  auto server = startServer();
  ASSERT_TRUE(server);
  const int fd = connectRaw();
  ASSERT_GE(fd, 0);
  const int count = 3000;  // ten times the answers a socket buffer holds as separate writes
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += encodeLocalRequest({LocalRequest::Kind::openURL, "widget://" + std::to_string(i)});
    lines += "\n";
  }
  // All requests are sent before any answer is read; the server holds back when its answers
  // pile up, so the sending runs beside the reading.
  std::thread sender([&] { sendText(fd, lines); });
  int answered = 0;
  while (answered < count && readLine(fd) == "{\"ok\":true}") ++answered;
  sender.join();
  EXPECT_EQ(answered, count);
  ::close(fd);
  loop.runUntilIdle();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(received.back().value, "widget://" + std::to_string(count - 1));
}

TEST_F(LocalRequestServerTest, ABurstOfConnectionsFindsRoomInTheBacklog) {
  auto server = startServer();
  ASSERT_TRUE(server);
  // Non-blocking connects fail at once (EAGAIN) when the backlog is full.
  std::vector<int> clients;
  int connected = 0;
  for (int i = 0; i < 200; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath().c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) ++connected;
    clients.push_back(fd);
  }
  EXPECT_EQ(connected, 200);
  // Beyond the first kMaxConnections each is taken in and told why it cannot stay.
  const int last = clients.back();
  ::fcntl(last, F_SETFL, 0);
  EXPECT_NE(readUntilClosed(last).find("too many"), std::string::npos);
  for (int fd : clients) ::close(fd);
}

TEST(LocalRequestPeer, OnlyOurOwnUidIsAllowed) {
  struct Row {
    std::optional<uid_t> peer;
    uid_t ours;
    bool allowed;
  };
  const Row rows[] = {
      {1000, 1000, true},           // the same user
      {1001, 1000, false},          // another user
      {0, 1000, false},             // root is not let in to a user's app
      {1000, 0, false},             // a user is not let in to root's
      {0, 0, true},                 // root's own app
      {std::nullopt, 1000, false},  // credentials could not be read
  };
  for (const auto& row : rows) {
    EXPECT_EQ(isPeerAllowed(row.peer, row.ours), row.allowed)
        << (row.peer ? std::to_string(*row.peer) : "unknown") << " vs " << row.ours;
  }
}

TEST(LocalRequestCoding, RequestsSurviveTheirLine) {
  for (const auto& request : {LocalRequest{LocalRequest::Kind::openURL, "widget://a?b=\"c\"\n"},
                              LocalRequest{LocalRequest::Kind::userActivity, "ünïcode"},
                              LocalRequest{LocalRequest::Kind::appIntent, "StartRideIntent"}}) {
    const std::string line = encodeLocalRequest(request);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line on the wire";
    const auto decoded = decodeLocalRequest(line);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), request);
  }
}

TEST(LocalRequestPath, FollowsTheRuntimeFolderOrFallsBackToTmp) {
  {
    testing_support::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", "/run/user/42");
    EXPECT_EQ(defaultLocalRequestSocketPath(), "/run/user/42/korvane/requests.sock");
  }
  {
    testing_support::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(defaultLocalRequestSocketPath(),
              "/tmp/korvane-" + std::to_string(::getuid()) + "/requests.sock");
  }
}

}  // namespace
}  // namespace platform
