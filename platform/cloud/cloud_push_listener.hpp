#pragma once

// Listens for the owner's change notices (PostgreSQL LISTEN/NOTIFY) on a thread of its own and
// reports each burst of them with what changed.
//
// The notices carry nothing, on a channel whose name is a secret of the role (see
// cloud_provisioning.cpp): what changed is read from the records through the policies, after the
// newest change the listener has seen.
//
// States: connecting (start(), and after the connection broke or the role was refused: retries
// with a growing pause, one second doubling up to thirty) -> listening (LISTEN on the owner's
// channel) -> stopped (stop()).
// Invariants:
//   1. The thread never blocks without also watching the wake-up pipe, so stop() ends it at once.
//   2. `onChanges` runs on the listener's thread, once per burst of notifications read together,
//      with the changes named in it; after a reconnection it runs once with none named, since
//      changes made while nobody listened were not announced.
//   3. The listener has its own connection: a push never waits behind a record transfer.

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/cloud/cloud_container.hpp"
#include "platform/cloud/pg_connection.hpp"

namespace platform {

/// A change on the server: the record type and what happened to a record of it, as one of
/// QuerySubscription's firing options.
using RecordChangeNotice = std::pair<std::string, unsigned>;

class CloudPushListener {
 public:
  /// The changes announced; empty: anything may have changed.
  using ChangeHandler = std::function<void(const std::set<RecordChangeNotice>& changes)>;

  CloudPushListener(pg::ConnectionString target, ChangeHandler onChanges);
  ~CloudPushListener();
  CloudPushListener(const CloudPushListener&) = delete;
  CloudPushListener& operator=(const CloudPushListener&) = delete;

  void start();
  void stop();
  /// True while a LISTEN is in place (for tests and diagnostics).
  bool isListening() const { return listening_.load(); }

 private:
  void run();
  /// Waits for the socket (or -1: for nothing) or the wake-up pipe, at most `seconds`.
  /// False when stop() was asked.
  bool wait(int socket, int seconds);

  const pg::ConnectionString target_;
  const ChangeHandler onChanges_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listening_{false};
  std::thread thread_;
};

}  // namespace platform
