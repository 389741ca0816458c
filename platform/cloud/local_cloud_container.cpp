/*
 * Answers account status and stores query subscriptions on the local disk, both depending on
 * whether a folder was configured. The database caches nothing: a save loads the whole JSON file
 * into a map, changes one entry and writes the whole map back, and a listing loads it again.
 * Results of saves and status queries go out through the executor, while the listing returns
 * directly to its caller.
 */
#include "platform/cloud/local_cloud_container.hpp"

#include <map>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform {

class LocalCloudContainer::Database : public CloudDatabase {
 public:
  Database(std::optional<std::filesystem::path> folder, Executor executor)
      : folder_(std::move(folder)), executor_(std::move(executor)) {}

  void saveSubscription(QuerySubscription subscription, SaveCompletion completion) override {
    std::optional<CloudError> error;
    if (!folder_) {
      error = CloudError{1, "No private cloud database is configured"};
    } else {
      std::lock_guard lock(mutex_);  // guards the file's read-modify-write
      auto all = load();
      // Saving an identifier that is already there replaces its entry, so saving "a" twice leaves
      // one "a".
      all[subscription.subscriptionID] = subscription;
      if (!store(all)) error = CloudError{2, "The subscription could not be written"};
    }
    // The lock is released by now, so a completion may call back into this database even if the
    // executor runs it at once.
    executor_([completion, subscription, error] {
      if (completion) completion(error ? std::nullopt : std::optional(subscription), error);
    });
  }

  std::vector<QuerySubscription> subscriptions() const override {
    // Must come before load(), since file() dereferences the folder.
    if (!folder_) return {};
    std::lock_guard lock(mutex_);
    std::vector<QuerySubscription> result;
    for (auto& [id, s] : load()) result.push_back(s);
    return result;
  }

 private:
  std::filesystem::path file() const { return *folder_ / "subscriptions.json"; }

  // Takes no lock itself: callers already hold mutex_, which is not recursive.
  std::map<std::string, QuerySubscription> load() const {
    std::map<std::string, QuerySubscription> all;
    constexpr std::uint64_t kMaxBytes = 16 << 20;  // a few subscriptions, a line each
    auto text = files::read(file(), kMaxBytes);
    if (!text) return all;
    // An exception from one entry also discards those read before it, so callers get every entry
    // or none.
    try {
      const json::Json parsed = json::parse(*text);  // getArray() refers into it
      for (const auto& item : json::getArray(parsed)) {
        QuerySubscription s;
        s.subscriptionID = json::getString(item.at("id"));
        s.recordType = json::getString(item.at("recordType"));
        s.options = json::getInteger<unsigned>(item.at("options"));
        s.notificationInfo.shouldSendContentAvailable = json::getBool(item.at("contentAvailable"));
        all[s.subscriptionID] = s;
      }
    } catch (const std::exception&) {
      // A damaged file holds no usable subscription; the next save writes a sound one.
      all.clear();
    }
    return all;
  }

  bool store(const std::map<std::string, QuerySubscription>& all) const {
    json::Json array = json::Json::array();
    for (const auto& [id, s] : all) {
      array.push_back({{"id", id},
                       {"recordType", s.recordType},
                       {"options", s.options},
                       {"contentAvailable", s.notificationInfo.shouldSendContentAvailable}});
    }
    files::createDirectories(*folder_);
    return files::writeAtomically(file(), json::dump(array, 2));
  }

  std::optional<std::filesystem::path> folder_;
  Executor executor_;
  mutable std::mutex mutex_;
};

// The database is built from the members, not the moved-from parameters, which relies on folder_
// and executor_ being declared before database_.
LocalCloudContainer::LocalCloudContainer(std::string identifier,
                                         std::optional<std::filesystem::path> privateDatabase,
                                         Executor executor)
    : identifier_(std::move(identifier)),
      folder_(std::move(privateDatabase)),
      executor_(std::move(executor)),
      database_(std::make_shared<Database>(folder_, executor_)) {}

void LocalCloudContainer::accountStatus(StatusCompletion completion) {
  // A missing folder is reported as a status with no error.
  CloudAccountStatus status =
      folder_ ? CloudAccountStatus::available : CloudAccountStatus::noAccount;
  executor_([completion, status] {
    if (completion) completion(status, std::nullopt);
  });
}

std::shared_ptr<CloudDatabase> LocalCloudContainer::privateCloudDatabase() {
  return database_;
}

}  // namespace platform
