/*
 * Gates the store's rating prompt on the launch count and logs each request, using three services
 * that construction insists on.
 */
#include "app/services/store_review_helper.hpp"

#include "app/core/analytics_logging.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/storekit/store_review_controller.hpp"

namespace korvane {

StoreReviewHelper::StoreReviewHelper(
    std::shared_ptr<IDefaultsStorage> defaults, std::shared_ptr<IAnalyticsLogger> analytics,
    std::shared_ptr<platform::StoreReviewController> reviewController)
    : defaults_(std::move(defaults)),
      analytics_(std::move(analytics)),
      reviewController_(std::move(reviewController)) {
  // Tests the members, not the parameters, which are null once moved from.
  if (!defaults_ || !analytics_ || !reviewController_) {
    platform::fatalError("StoreReviewHelper needs the settings store, analytics and the store");
  }
}

void StoreReviewHelper::requestReviewIfNeeded() {
  // Counts 0 and 1 stop here, before the prompt and its log entry; 2 passes.
  if (defaults_->appLaunches() <= 1) return;
  reviewController_->requestReview();
  analytics_->logReviewPrompt();
}

}  // namespace korvane
