#pragma once

// The cloud database service as the app sees it: a container with an account status and a
// private database that keeps query subscriptions.
//
// Answers (account status, subscription saves) arrive asynchronously on a queue of the
// platform, never before the asking call returns.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/cloud_error.hpp"

namespace platform {

enum class CloudAccountStatus {
  couldNotDetermine,
  available,
  restricted,
  noAccount,
  temporarilyUnavailable
};

struct QueryNotificationInfo {
  bool shouldSendContentAvailable = false;  // a silent push that wakes the app

  bool operator==(const QueryNotificationInfo&) const = default;
};

struct QuerySubscription {
  enum Options : unsigned {
    firesOnRecordCreation = 1u << 0,
    firesOnRecordUpdate = 1u << 1,
    firesOnRecordDeletion = 1u << 2,
  };
  std::string recordType;
  std::string subscriptionID;
  bool predicateIsTrue = true;  // the only predicate the app uses: every record of the type
  unsigned options = 0;
  QueryNotificationInfo notificationInfo;

  bool operator==(const QuerySubscription&) const = default;
};

class CloudDatabase {
 public:
  using SaveCompletion =
      std::function<void(std::optional<QuerySubscription>, std::optional<CloudError>)>;
  virtual ~CloudDatabase() = default;
  /// Saves a subscription; one with the identifier of a saved one replaces it.
  virtual void saveSubscription(QuerySubscription subscription, SaveCompletion completion) = 0;
  /// The saved subscriptions, in identifier order.
  virtual std::vector<QuerySubscription> subscriptions() const = 0;
};

class CloudContainer {
 public:
  using StatusCompletion = std::function<void(CloudAccountStatus, std::optional<CloudError>)>;
  virtual ~CloudContainer() = default;
  virtual const std::string& containerIdentifier() const = 0;
  virtual void accountStatus(StatusCompletion completion) = 0;
  virtual std::shared_ptr<CloudDatabase> privateCloudDatabase() = 0;
};

}  // namespace platform
