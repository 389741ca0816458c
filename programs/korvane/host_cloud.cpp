/*
 * Connects the host to its cloud container: it chooses the database name, creates the container,
 * routes pushes to the application and log lines through a relay, and leaves a factory in the
 * environment that makes the store's mirror when called. The connection and the factory share one
 * weak pointer slot, so the connection can reach a mirror made later without owning it. At the end
 * of a run, settle gives the mirror's passes time to finish, and end stops pushes and mirror.
 */
#include "programs/korvane/host_cloud.hpp"

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "app/storage/cloud_arrival_limits.hpp"
#include "app/storage/cloud_trip_keys.hpp"
#include "app/storage/core_data_provider.hpp"
#include "platform/cloud/cloud_store_mirroring.hpp"
#include "platform/cloud/postgres_cloud_container.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/ui/application.hpp"

namespace korvane::host {
namespace {

trellium::LogPriority priorityFor(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::debug:
      return trellium::LogPriority::debug;
    case platform::LogLevel::info:
      return trellium::LogPriority::info;
    case platform::LogLevel::warning:
      return trellium::LogPriority::warning;
    case platform::LogLevel::error:
      return trellium::LogPriority::error;
  }
  // Reached only by a value outside the enumerators, which is then logged as an error.
  return trellium::LogPriority::error;
}

/// The cloud container's log lines. The container starts before the app has a log writer, which
/// reaches the host with the store's mirror: lines until then wait (a few at most) and follow.
class CloudLogRelay {
 public:
  using AppLog = std::function<void(trellium::LogPriority, const std::string&)>;

  void write(platform::LogLevel level, const std::string& line) {
    std::lock_guard lock(mutex_);  // guards log_ and waiting_
    if (log_) {
      // Called with the mutex held, which keeps lines in order; the log must therefore not write
      // to this relay, or it would block on its own lock.
      log_(priorityFor(level), line);
    } else if (waiting_.size() < kMaxWaiting) {
      waiting_.emplace_back(level, line);
    }
  }

  void attach(AppLog log) {
    std::lock_guard lock(mutex_);  // guards log_ and waiting_
    log_ = std::move(log);
    // An empty log leaves the waiting lines in place for a later attach.
    if (!log_) return;
    // Replayed under the same lock, so a line written meanwhile by another thread cannot overtake
    // the older ones.
    for (const auto& [level, line] : waiting_) log_(priorityFor(level), line);
    waiting_.clear();
  }

 private:
  // Lines beyond the first 32 are dropped, so the earliest ones survive.
  static constexpr std::size_t kMaxWaiting = 32;
  std::mutex mutex_;
  AppLog log_;
  std::vector<std::pair<platform::LogLevel, std::string>> waiting_;
};

/// The payload as the platform hands it to the delegate: each top-level member as JSON text.
platform::RemoteNotificationInfo flatten(const platform::json::Json& payload) {
  platform::RemoteNotificationInfo info;
  // Strings keep their JSON quotes, and a nested object stays one text: {"a":{"b":1}} gives "a"
  // the text {"b":1}.
  for (const auto& [key, value] : payload.items()) info[key] = platform::json::dump(value);
  return info;
}

}  // namespace

void CloudConnection::settle() {
  // Long enough for a pass sending what the run saved last; an import of millions of records
  // waits for the next start.
  constexpr std::chrono::seconds kLeavingWait{2};
  // The lock gives null when no mirror was made or it is already gone, and then there is nothing
  // to wait for.
  if (auto mirroring = mirroring_->lock(); mirroring && !mirroring->finishPasses(kLeavingWait)) {
    mirroring->stop();
  }
}

void CloudConnection::end() {
  if (container_) container_->stopPushes();
  if (auto mirroring = mirroring_->lock()) mirroring->stop();
}

CloudConnection connectCloud(ShellEnvironment& environment,
                             const std::shared_ptr<platform::Application>& application,
                             const std::optional<std::string>& databaseName, std::ostream& out) {
  CloudConnection connection;
  std::optional<std::string> name = databaseName;
  // A name from the flag wins and the defaults are not read. If the setting is absent too, the
  // name stays empty and is passed on that way.
  if (!name) {
    auto defaults = environment.standardDefaults
                        ? environment.standardDefaults
                        : platform::UserDefaults::standard(environment.sandbox);
    name = defaults->string(kCloudDatabaseSetting);
  }
  // Shared by the container's log callback and the mirror factory, both of which outlive this
  // call.
  auto relay = std::make_shared<CloudLogRelay>();
  auto cloud = platform::PostgresCloudContainer::create(
      CoreDataProvider::kCloudContainerIdentifier, name,
      [](std::function<void()> answer) {
        // Posting answers to the main queue is what lets the push handler below call the
        // application directly.
        platform::DispatchQueue::main().async(std::move(answer));
      },
      [relay](platform::LogLevel level, const std::string& line) { relay->write(level, line); });
  // Weak, so the handler does not keep the application alive. The stream is captured by reference
  // and must outlive the handler.
  std::weak_ptr<platform::Application> weakApplication = application;
  cloud->setRemoteNotificationHandler([weakApplication, &out](const platform::json::Json& payload) {
    // Already on the main queue: the container answers through it.
    auto app = weakApplication.lock();
    if (!app) return;
    auto result = app->deliverRemoteNotification(flatten(payload));
    out << "remote-notification "
        << (result == platform::BackgroundFetchResult::newData ? "new-data" : "no-data")
        << std::endl;
  });
  environment.cloud = cloud;
  connection.container_ = cloud;
  // The slot is captured by shared pointer, so a mirror stored in it later is seen by the
  // connection already returned. The local store path is fixed now, not when the factory runs.
  environment.storeMirroring =
      [cloud, relay, made = connection.mirroring_,
       localStore = environment.sandbox.documents() / CoreDataProvider::kLocalStoreFileName](
          platform::CloudStoreMirroring::WriteScheduler writes,
          std::function<void(trellium::LogPriority, const std::string&)> log) {
        // Attached before the mirror is created, so lines that waited come out ahead of the
        // mirror's own.
        relay->attach(log);
        platform::CloudStoreMirroring::Options options;
        options.writes = std::move(writes);
        options.limits = cloudArrivalLimits();
        options.keys = cloudTripKeys(localStore);
        options.notifications = &platform::NotificationCenter::defaultCenter();
        options.log = [log](platform::LogLevel level, const std::string& line) {
          // Calling an empty std::function would throw, hence the test.
          if (log) log(priorityFor(level), line);
        };
        auto mirroring = platform::CloudStoreMirroring::create(cloud, std::move(options));
        *made = mirroring;
        // The slot holds only a weak pointer, so whoever receives this result has to keep the
        // mirror alive.
        return std::static_pointer_cast<platform::StoreMirroring>(mirroring);
      };
  return connection;
}

}  // namespace korvane::host
