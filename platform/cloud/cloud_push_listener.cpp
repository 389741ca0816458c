#include "platform/cloud/cloud_push_listener.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/cloud/cloud_schema.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace platform {
namespace {

/// "<record type> <create|update|delete>", as the server's trigger writes it.
std::optional<RecordChangeNotice> parseNotice(const std::string& payload) {
  auto blank = payload.rfind(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::string kind = payload.substr(blank + 1);
  unsigned option = 0;
  if (kind == "create") option = QuerySubscription::firesOnRecordCreation;
  if (kind == "update") option = QuerySubscription::firesOnRecordUpdate;
  if (kind == "delete") option = QuerySubscription::firesOnRecordDeletion;
  if (!option) return std::nullopt;
  return RecordChangeNotice{payload.substr(0, blank), option};
}

}  // namespace

CloudPushListener::CloudPushListener(pg::ConnectionString target, ChangeHandler onChanges)
    : target_(std::move(target)), onChanges_(std::move(onChanges)) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fatalError("CloudPushListener: no pipe");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
}

CloudPushListener::~CloudPushListener() {
  stop();
  close(wakeRead_);
  close(wakeWrite_);
}

void CloudPushListener::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void CloudPushListener::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const char byte = 1;
  (void)!write(wakeWrite_, &byte, 1);
  thread_.join();
  char drain[16];
  while (read(wakeRead_, drain, sizeof drain) > 0) {
  }
}

bool CloudPushListener::wait(int socket, int seconds) {
  pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {socket, POLLIN, 0}};
  const nfds_t count = socket >= 0 ? 2 : 1;
  int ready = poll(fds, count, seconds * 1000);
  (void)ready;
  return !stopping_.load();
}

void CloudPushListener::run() {
  detail::configureWorkerThread("cloud-push", QualityOfService::utility);
  int pause = 1;  // seconds before the next attempt to connect
  bool reconnecting = false;
  while (!stopping_.load()) {
    auto connected = pg::PgConnection::connect(target_);
    std::unique_ptr<pg::PgConnection> connection;
    if (connected) {
      connection = std::move(connected.value());
      auto channel = connection->execute(cloud_schema::kChannelQuery);
      if (!channel ||
          !connection->execute("LISTEN " + connection->quoteIdentifier(channel->text(0, 0)))) {
        connection.reset();
      }
    }
    if (!connection) {
      reconnecting = true;  // what changes before this install listens, it must still take in
      if (!wait(-1, pause)) break;
      pause = std::min(pause * 2, 30);
      continue;
    }
    pause = 1;
    listening_ = true;
    if (reconnecting) onChanges_({});  // what changed while nobody listened is unknown
    reconnecting = true;
    // Notices can come in with the answer to LISTEN, already read off the socket: take them
    // before waiting on it.
    do {
      auto received = connection->takeNotifications();
      if (!received) break;  // the connection broke: connect again
      std::set<RecordChangeNotice> changes;
      for (const auto& n : received.value()) {
        if (auto notice = parseNotice(n.payload)) changes.insert(*notice);
      }
      if (!changes.empty()) onChanges_(changes);
    } while (wait(connection->socket(), 60));
    listening_ = false;
  }
  listening_ = false;
}

}  // namespace platform
