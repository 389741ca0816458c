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

// The newest change of the role; the listener reads what came after it.
constexpr const char* kLatestChangeOfRole =
    "SELECT coalesce(pg_catalog.max(last_change), 0) FROM korvane_cloud.owner_state";

// What changed after a change sequence, read through the policies: per record type whether a
// record was created (never modified since), modified or deleted, and the newest change.
constexpr const char* kChangesAfterSequence =
    "SELECT record_type, pg_catalog.bool_or(NOT deleted AND created_at = modified_at), "
    "pg_catalog.bool_or(NOT deleted AND created_at <> modified_at), pg_catalog.bool_or(deleted), "
    "pg_catalog.max(change_seq) "
    "FROM korvane_cloud.records WHERE owner = current_user AND change_seq > $1::bigint "
    "GROUP BY record_type";

/// The changes after `seen`, which moves on to the newest of them.
CloudResult<std::set<RecordChangeNotice>> changesAfter(pg::PgConnection& connection,
                                                       std::int64_t& seen) {
  auto rows = connection.query(kChangesAfterSequence, {std::to_string(seen)});
  if (!rows) return rows.error();
  std::set<RecordChangeNotice> changes;
  for (int i = 0; i < rows->rows(); ++i) {
    const std::string type = rows->text(i, 0);
    if (rows->boolean(i, 1)) changes.emplace(type, QuerySubscription::firesOnRecordCreation);
    if (rows->boolean(i, 2)) changes.emplace(type, QuerySubscription::firesOnRecordUpdate);
    if (rows->boolean(i, 3)) changes.emplace(type, QuerySubscription::firesOnRecordDeletion);
    seen = std::max(seen, rows->int64(i, 4));
  }
  return changes;
}

/// Connects, checks the role against the schema and listens on the role's channel; answers the
/// newest change made before listening began.
CloudResult<std::int64_t> listenOnRoleChannel(pg::PgConnection& connection) {
  if (auto refused = cloud_schema::verify(connection)) return *refused;
  // Read before LISTEN: a change made in between is then found by the next read of changes.
  auto latest = connection.query(kLatestChangeOfRole);
  if (!latest) return latest.error();
  auto channel = connection.execute(cloud_schema::kChannelQuery);
  if (!channel) return channel.error();
  auto listening = connection.execute("LISTEN " + connection.quoteIdentifier(channel->text(0, 0)));
  if (!listening) return listening.error();
  return latest->int64(0, 0);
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
  while (!stopping_.load()) {
    auto connected = pg::PgConnection::connect(target_);
    std::unique_ptr<pg::PgConnection> connection;
    std::int64_t seen = 0;
    if (connected) {
      connection = std::move(connected.value());
      auto latest = listenOnRoleChannel(*connection);
      if (latest) {
        seen = latest.value();
      } else {
        connection.reset();
      }
    }
    if (!connection) {
      if (!wait(-1, pause)) break;
      pause = std::min(pause * 2, 30);
      continue;
    }
    pause = 1;
    listening_ = true;
    // What changed before LISTEN took hold (since the app last fetched, which may be moments
    // ago at launch, or while the connection was down) is unknown: say so, and the app fetches
    // from its own token.
    onChanges_({});
    // A notice says only that something changed: what did is read after each burst.
    do {
      auto received = connection->takeNotifications();
      if (!received) break;  // the connection broke: connect again
      if (received->empty()) continue;
      auto changes = changesAfter(*connection, seen);
      if (!changes) break;
      if (!changes->empty()) onChanges_(changes.value());
    } while (wait(connection->socket(), 60));
    listening_ = false;
  }
  listening_ = false;
}

}  // namespace platform
