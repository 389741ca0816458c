#pragma once

// What the cloud tests share: the program's PostgreSQL server and a queue to wait on answers
// that arrive on other threads.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/pg_connection.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"

namespace platform::cloud_test {

/// Runs `sql` on the account `connection` names, as its member could in psql.
inline void runAsMember(const std::string& connection, const std::string& sql) {
  auto member = pg::PgConnection::connect(pg::ConnectionString::parse(connection).value());
  ASSERT_TRUE(member) << member.error().localizedDescription;
  auto done = member.value()->execute(sql);
  ASSERT_TRUE(done) << done.error().localizedDescription;
}

/// Values handed over from other threads; pop() waits for the next (at most `limit`).
template <typename T>
class Inbox {
 public:
  void push(T value) {
    {
      std::lock_guard lock(mutex_);  // guards items_
      items_.push_back(std::move(value));
    }
    ready_.notify_all();
  }
  std::optional<T> pop(std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);  // guards items_
    if (!ready_.wait_for(lock, limit, [this] { return !items_.empty(); })) return std::nullopt;
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);  // guards items_
    return items_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
};

/// Lets handlers that run on other threads use a test's locals only while they live: a push may
/// still be on its way when the test ends. Declared after everything its handlers use, the gate
/// closes first, and waits for a handler that is running.
class PushGate {
 public:
  PushGate() = default;
  PushGate(const PushGate&) = delete;
  PushGate& operator=(const PushGate&) = delete;
  ~PushGate() { close(); }

  /// `handler`, run only while the gate is open.
  template <typename Handler>
  auto guard(Handler handler) {
    return [state = state_, handler = std::move(handler)](const auto&... arguments) {
      std::lock_guard lock(state->mutex);  // held while the handler runs
      if (state->open) handler(arguments...);
    };
  }
  void close() {
    std::lock_guard lock(state_->mutex);  // waits for a running handler
    state_->open = false;
  }

 private:
  struct State {
    std::mutex mutex;
    bool open = true;  // guarded by mutex
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// An executor that runs answers at once on the answering thread.
inline void runNow(std::function<void()> block) {
  block();
}

}  // namespace platform::cloud_test

/// Skips the test, saying why, when the PostgreSQL server programs are not installed.
#define KORVANE_REQUIRE_POSTGRES(server)                                          \
  std::string whyNoPostgres;                                                      \
  auto* server = ::platform::testing::PostgresTestServer::shared(&whyNoPostgres); \
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << whyNoPostgres
