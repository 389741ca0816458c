/*
 * Exercises the cloud helper against a fake container and a recording logger, with no real account
 * involved. Each test makes a request, then calls deliverAnswers() to release the container's
 * queued replies; until then no callback is expected to have run. Account status needs a second
 * step, running the main queue, before its result shows. The tests then compare what the callback
 * received with what the container stored, the logger recorded or the helper remembers.
 */
#include "app/storage/cloud_kit_helper.hpp"

#include <gtest/gtest.h>

#include "storage_test_support.hpp"
#include "tests/support/recording_log_writer.hpp"

namespace korvane {
namespace {

using platform::CloudAccountStatus;

class CloudKitHelperTest : public ::testing::Test {
 protected:
  // Declared first, so it is built before the helper and destroyed after it.
  platform::testing::TaskEnvironment env;
  std::shared_ptr<platform::FakeCloudContainer> cloud =
      std::make_shared<platform::FakeCloudContainer>();
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> logger =
      std::make_shared<korvane::testing_support::RecordingLogWriter>();
  std::shared_ptr<CloudKitHelper> helper = std::make_shared<CloudKitHelper>(cloud, logger);
};

TEST_F(CloudKitHelperTest, SubscriptionIsSilentCoversEveryChangeAndDoesNotPileUp) {
  int answers = 0;
  for (int i = 0; i < 3; ++i) {
    // The callback captures locals by reference, so its answer has to be delivered before the test
    // returns.
    helper->addSubscription("CD_RouteInfo", [&](auto error) {
      EXPECT_FALSE(error);
      ++answers;
    });
  }
  cloud->deliverAnswers();
  EXPECT_EQ(answers, 3);
  auto saved = cloud->privateCloudDatabase()->subscriptions();
  // Three requests for one record type give three answers but one stored subscription; the
  // assertion also guards the saved[0] reads below.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].recordType, "CD_RouteInfo");
  EXPECT_TRUE(saved[0].predicateIsTrue);
  EXPECT_EQ(saved[0].options, platform::QuerySubscription::firesOnRecordCreation |
                                  platform::QuerySubscription::firesOnRecordUpdate |
                                  platform::QuerySubscription::firesOnRecordDeletion);
  EXPECT_TRUE(saved[0].notificationInfo.shouldSendContentAvailable);
  EXPECT_TRUE(logger->contains(trellium::LogPriority::info,
                               "Subscription was setuped for record CD_RouteInfo"));
}

TEST_F(CloudKitHelperTest, FailedSubscriptionIsLoggedAndReported) {
  cloud->setSaveError(platform::CloudError{4, "Quota exceeded"});
  std::optional<platform::CloudError> reported;
  helper->addSubscription("CD_RouteInfo", [&](auto error) { reported = error; });
  cloud->deliverAnswers();
  ASSERT_TRUE(reported);
  EXPECT_TRUE(logger->contains(trellium::LogPriority::error, "Quota exceeded"));
}

TEST_F(CloudKitHelperTest, AccountStatusFlag) {
  struct Row {
    const char* what;
    CloudAccountStatus status;
    bool unavailable;
  };
  const Row rows[] = {
      {"available", CloudAccountStatus::available, false},
      {"temporarily unavailable", CloudAccountStatus::temporarilyUnavailable, true},
      {"no account", CloudAccountStatus::noAccount, true},
      {"restricted", CloudAccountStatus::restricted, true},
      {"could not determine", CloudAccountStatus::couldNotDetermine, true},
  };
  EXPECT_EQ(helper->isAccountUnavailable(), std::nullopt);  // before the first answer
  for (const auto& row : rows) {
    // An error accompanies every status, even available, so the flag has to follow the status
    // alone.
    cloud->setAccountStatus(row.status, platform::CloudError{1, "ignored"});
    // Empty again for each row: an optional holding false still tests as true, so the check before
    // the main queue runs detects any early answer, whichever value it carries.
    std::optional<bool> answered;
    helper->checkAccountStatus([&](bool unavailable) { answered = unavailable; });
    cloud->deliverAnswers();             // the platform's queue answers...
    EXPECT_FALSE(answered) << row.what;  // ...and the flag is set on the main queue
    env.runUntilIdle();
    EXPECT_EQ(answered, row.unavailable) << row.what;
    EXPECT_EQ(helper->isAccountUnavailable(), row.unavailable) << row.what;
  }
}

}  // namespace
}  // namespace korvane
