#pragma once

// StoreReviewHelper: asks the store for its rating prompt once a recording is paused, but never
// during the very first launch (a user who has not come back yet has little to rate). It holds
// no state of its own: the launch count is read from the settings store on every call.

#include <memory>

namespace platform {
class StoreReviewController;
}  // namespace platform

namespace korvane {

class IDefaultsStorage;
class IAnalyticsLogger;

class IStoreReview {
 public:
  virtual ~IStoreReview() = default;
  /// From the second launch on: asks for the rating prompt and logs that it did; else nothing.
  virtual void requestReviewIfNeeded() = 0;
};

class StoreReviewHelper final : public IStoreReview {
 public:
  StoreReviewHelper(std::shared_ptr<IDefaultsStorage> defaults,
                    std::shared_ptr<IAnalyticsLogger> analytics,
                    std::shared_ptr<platform::StoreReviewController> reviewController);

  void requestReviewIfNeeded() override;

 private:
  std::shared_ptr<IDefaultsStorage> defaults_;
  std::shared_ptr<IAnalyticsLogger> analytics_;
  std::shared_ptr<platform::StoreReviewController> reviewController_;
};

}  // namespace korvane
