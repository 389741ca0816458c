/*
 * Saves a silent change subscription for a record type and turns the container's account status
 * into one yes-or-no answer. An account check starts two racing paths, the container's callback
 * and a timer, and both end in the same closure on the main queue, which stores the flag and then
 * calls the completion. The subscription path keeps no state and only logs and passes on its
 * result.
 */
#include "app/storage/cloud_kit_helper.hpp"

#include "platform/foundation/dispatch_queue.hpp"

namespace korvane {

CloudKitHelper::CloudKitHelper(std::shared_ptr<platform::CloudContainer> container,
                               std::shared_ptr<trellium::ILogWriter> logger)
    : container_(std::move(container)), logger_(std::move(logger)) {}

std::string CloudKitHelper::subscriptionIdentifier(const std::string& recordName) {
  // "CD_RouteInfo" gives "CD_RouteInfo-changes".
  return recordName + "-changes";
}

void CloudKitHelper::addSubscription(
    const std::string& recordName,
    std::function<void(std::optional<platform::CloudError>)> completion) {
  platform::QuerySubscription subscription;
  subscription.recordType = recordName;
  subscription.predicateIsTrue = true;
  subscription.subscriptionID = subscriptionIdentifier(recordName);
  subscription.options = platform::QuerySubscription::firesOnRecordCreation |
                         platform::QuerySubscription::firesOnRecordUpdate |
                         platform::QuerySubscription::firesOnRecordDeletion;
  subscription.notificationInfo.shouldSendContentAvailable = true;
  // Copied so that the callback holds the logger itself and not `this`: the helper may be gone
  // when the save is answered.
  auto logger = logger_;
  container_->privateCloudDatabase()->saveSubscription(
      subscription,
      [logger, recordName, completion](auto, std::optional<platform::CloudError> error) {
        if (logger) {
          if (error) {
            logger->write(trellium::LogPriority::error, error->localizedDescription);
          } else {
            logger->write(trellium::LogPriority::info,
                          "Subscription was setuped for record " + recordName);
          }
        }
        if (completion) completion(error);
      });
}

void CloudKitHelper::checkAccountStatus(std::function<void(bool)> completion) {
  // Keeps the helper alive until both paths have run; it throws if no shared_ptr owns the helper.
  auto self = shared_from_this();
  // Read and written on the main queue only: the first of the answer and the timeout wins.
  auto answered = std::make_shared<bool>(false);
  auto answer = [self, completion, answered](bool unavailable) {
    if (*answered) return;
    *answered = true;
    {
      // Released before the completion runs, so that a completion may call isAccountUnavailable()
      // without locking the mutex twice.
      std::lock_guard lock(self->mutex_);
      self->isAccountUnavailable_ = unavailable;
    }
    if (completion) completion(unavailable);
  };
  container_->accountStatus([answer](platform::CloudAccountStatus status, auto) {
    // Any answer but "available" counts as unavailable; the error is not looked at.
    bool unavailable = status != platform::CloudAccountStatus::available;
    platform::DispatchQueue::main().async([answer, unavailable] { answer(unavailable); });
  });
  platform::DispatchQueue::main().asyncAfter(kAccountStatusTimeout, [self, answer, answered] {
    // Tested here too, so that no warning is logged after a timely answer: one at 3 seconds sets
    // the flag, and the timer at 10 returns here.
    if (*answered) return;
    if (self->logger_) {
      self->logger_->write(trellium::LogPriority::warning,
                           "The cloud account status did not come; the account counts as "
                           "unavailable");
    }
    answer(true);
  });
}

std::optional<bool> CloudKitHelper::isAccountUnavailable() const {
  std::lock_guard lock(mutex_);
  return isAccountUnavailable_;
}

}  // namespace korvane
