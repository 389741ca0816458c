/*
 * Plays a cloud service whose state changes at once but whose replies wait. A request settles its
 * result under the mutex, then queues a closure holding copies of it, and deliverAnswers() runs
 * the queue. A status or error set between request and delivery therefore doesn't alter a reply
 * already queued.
 */
#include "platform/cloud/testing/fake_cloud_container.hpp"

namespace platform {

class FakeCloudContainer::Database : public CloudDatabase {
 public:
  explicit Database(FakeCloudContainer& owner) : owner_(owner) {}

  void saveSubscription(QuerySubscription subscription, SaveCompletion completion) override {
    std::optional<CloudError> error;
    {
      // The lock ends before hold(), which takes the same non-recursive mutex and would deadlock
      // under it.
      std::lock_guard lock(owner_.mutex_);
      owner_.requests_.push_back(subscription);
      error = owner_.saveError_;
      // A failed save stays in requests_ only. Saving one ID twice replaces the entry here, so
      // requests_ then has two and saved_ one.
      if (!error) owner_.saved_[subscription.subscriptionID] = subscription;
    }
    owner_.hold([completion, subscription, error] {
      if (completion) completion(error ? std::nullopt : std::optional(subscription), error);
    });
  }

  std::vector<QuerySubscription> subscriptions() const override {
    std::lock_guard lock(owner_.mutex_);
    std::vector<QuerySubscription> result;
    for (const auto& [id, s] : owner_.saved_) result.push_back(s);
    return result;
  }

 private:
  // A plain reference, so a database kept by a caller must not be used after its container is
  // gone.
  FakeCloudContainer& owner_;
};

FakeCloudContainer::FakeCloudContainer(std::string identifier)
    : identifier_(std::move(identifier)), database_(std::make_shared<Database>(*this)) {}

void FakeCloudContainer::setAccountStatus(CloudAccountStatus status,
                                          std::optional<CloudError> error) {
  std::lock_guard lock(mutex_);
  status_ = status;
  statusError_ = std::move(error);
}

void FakeCloudContainer::setSaveError(std::optional<CloudError> error) {
  std::lock_guard lock(mutex_);
  saveError_ = std::move(error);
}

void FakeCloudContainer::hold(std::function<void()> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::size_t FakeCloudContainer::deliverAnswers() {
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the queue first: with two answers held, one of which asks again, this call
    // returns 2 and leaves 1 pending.
    answers.swap(answers_);
  }
  for (auto& a : answers) a();  // outside the lock: answers may ask again
  return answers.size();
}

std::size_t FakeCloudContainer::pendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::vector<QuerySubscription> FakeCloudContainer::saveRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeCloudContainer::accountStatus(StatusCompletion completion) {
  CloudAccountStatus status;
  std::optional<CloudError> error;
  {
    std::lock_guard lock(mutex_);
    status = status_;
    error = statusError_;
  }
  hold([completion, status, error] {
    if (completion) completion(status, error);
  });
}

std::shared_ptr<CloudDatabase> FakeCloudContainer::privateCloudDatabase() {
  return database_;
}

}  // namespace platform
