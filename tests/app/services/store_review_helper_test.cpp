/*
 * Drives the review helper through a stored launch count and watches two results: the requests
 * that reach the store controller and the "review_prompt" events that reach the analytics service.
 * The fixture builds the helper and its logger over one defaults store, so a count written by a
 * test is the one the helper reads. One test rebuilds that set for each table row; the other keeps
 * a single helper while the count changes.
 */
#include "app/services/store_review_helper.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/services/analytics_logger.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/storekit/store_review_controller.hpp"

namespace korvane {
namespace {

class StoreReviewHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::files::makeTemporaryDirectory("store-review").value();
    defaults_ = std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder_ / "standard.json"));
    service_ = std::make_shared<platform::RecordingAnalyticsService>();
    controller_ = std::make_shared<platform::StoreReviewController>();
    helper_ = std::make_shared<StoreReviewHelper>(
        defaults_, std::make_shared<AnalyticsLogger>(defaults_, service_), controller_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  int reviewPromptEvents() const {
    int n = 0;
    // The comparison adds 1 for a matching event and 0 for another, so events with other names
    // don't disturb the count.
    for (const auto& event : service_->events()) n += event.name == "review_prompt";
    return n;
  }

  std::filesystem::path folder_;
  std::shared_ptr<DefaultsStorage> defaults_;
  std::shared_ptr<platform::RecordingAnalyticsService> service_;
  std::shared_ptr<platform::StoreReviewController> controller_;
  std::shared_ptr<StoreReviewHelper> helper_;
};

TEST_F(StoreReviewHelperTest, AsksOnlyFromTheSecondLaunchOn) {
  struct Row {
    std::int64_t launches;
    bool asks;
  };
  const Row rows[] = {
      {0, false},  // nothing stored yet
      {1, false},  // the first launch
      {2, true},   // the first launch after coming back
      {5, true},   // any later launch
  };
  for (const Row& row : rows) {
    // TearDown() must come first: SetUp() overwrites folder_, and the earlier folder would then
    // stay on disk. The last row's folder goes in the framework's own TearDown().
    TearDown();  // a fresh store, service and controller per row
    SetUp();
    defaults_->setAppLaunches(row.launches);
    helper_->requestReviewIfNeeded();
    EXPECT_EQ(controller_->requestCount(), row.asks ? 1 : 0) << row.launches;
    EXPECT_EQ(reviewPromptEvents(), row.asks ? 1 : 0) << row.launches;
    if (row.asks) {
      const auto events = service_->events();
      ASSERT_FALSE(events.empty());
      EXPECT_FALSE(events.back().parameters) << "the prompt event carries no parameters";
    }
  }
}

TEST_F(StoreReviewHelperTest, ReadsTheLaunchCountOnEveryCall) {
  defaults_->setAppLaunches(1);
  helper_->requestReviewIfNeeded();
  EXPECT_EQ(controller_->requestCount(), 0);
  defaults_->setAppLaunches(2);  // the next launch counted, with the same helper
  helper_->requestReviewIfNeeded();
  // Asking twice at count 2 gives two requests, so the helper sets no limit of one prompt per
  // launch.
  helper_->requestReviewIfNeeded();
  EXPECT_EQ(controller_->requestCount(), 2);
  EXPECT_EQ(reviewPromptEvents(), 2);
}

}  // namespace
}  // namespace korvane
