#pragma once

// A scripted cloud container for tests: the account status is set by the test, saves can be
// made to fail, and every answer waits until the test calls deliverAnswers(), so tests decide
// when "the platform's queue" runs.

#include <map>
#include <mutex>
#include <vector>

#include "platform/cloud/cloud_container.hpp"

namespace platform {

class FakeCloudContainer : public CloudContainer {
 public:
  explicit FakeCloudContainer(std::string identifier = "iCloud.fake");

  void setAccountStatus(CloudAccountStatus status, std::optional<CloudError> error = std::nullopt);
  void setSaveError(std::optional<CloudError> error);
  /// Runs every answer held so far, in the order they were asked; answers the number run.
  std::size_t deliverAnswers();
  std::size_t pendingAnswers() const;
  /// Every subscription save asked for, in order (also failed ones).
  std::vector<QuerySubscription> saveRequests() const;

  const std::string& containerIdentifier() const override { return identifier_; }
  void accountStatus(StatusCompletion completion) override;
  std::shared_ptr<CloudDatabase> privateCloudDatabase() override;

 private:
  class Database;
  void hold(std::function<void()> answer);

  std::string identifier_;
  std::shared_ptr<Database> database_;
  mutable std::mutex mutex_;  // guards everything below
  CloudAccountStatus status_ = CloudAccountStatus::couldNotDetermine;
  std::optional<CloudError> statusError_;
  std::optional<CloudError> saveError_;
  std::vector<std::function<void()>> answers_;
  std::vector<QuerySubscription> requests_;
  std::map<std::string, QuerySubscription> saved_;
};

}  // namespace platform
