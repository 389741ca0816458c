/*
 * Checks two things without a network: that a fake cloud container holds its answers back until
 * the test asks for them, and that push payloads are sorted into cloud notifications and
 * everything else. The fake's tests queue calls, deliver them, then look at what the callbacks
 * stored in locals. The payload test runs a table of JSON texts through one parser and then looks
 * closer at the query case.
 */
#include <gtest/gtest.h>

#include "platform/cloud/cloud_notification.hpp"
#include "platform/cloud/testing/fake_cloud_container.hpp"
#include "platform/foundation/json.hpp"

namespace platform {
namespace {

QuerySubscription subscription(std::string id) {
  QuerySubscription s;
  s.recordType = "CD_RouteInfo";
  s.subscriptionID = std::move(id);
  s.options = QuerySubscription::firesOnRecordCreation | QuerySubscription::firesOnRecordUpdate |
              QuerySubscription::firesOnRecordDeletion;
  s.notificationInfo.shouldSendContentAvailable = true;
  return s;
}

TEST(FakeCloudContainerTest, AnswersWaitForTheTest) {
  FakeCloudContainer fake;
  fake.setAccountStatus(CloudAccountStatus::temporarilyUnavailable);
  std::optional<CloudAccountStatus> answer;
  fake.accountStatus([&](auto s, auto) { answer = s; });
  // A save with no completion handler still queues an answer, so the count below is 2: the account
  // status and this save.
  fake.privateCloudDatabase()->saveSubscription(subscription("a"), nullptr);
  EXPECT_EQ(fake.pendingAnswers(), 2u);
  EXPECT_FALSE(answer);
  EXPECT_EQ(fake.deliverAnswers(), 2u);
  EXPECT_EQ(answer, CloudAccountStatus::temporarilyUnavailable);
  fake.setSaveError(CloudError{3, "quota"});
  std::optional<CloudError> error;
  fake.privateCloudDatabase()->saveSubscription(subscription("b"),
                                                [&](auto, auto e) { error = e; });
  fake.deliverAnswers();
  EXPECT_EQ(error->localizedDescription, "quota");
  // Both saves are recorded as requests, but the one answered with the quota error adds no
  // subscription, hence 2 against 1.
  EXPECT_EQ(fake.saveRequests().size(), 2u);
  EXPECT_EQ(fake.privateCloudDatabase()->subscriptions().size(), 1u);
}

TEST(CloudNotificationTest, RecognisesCloudPayloadsOnly) {
  struct Row {
    const char* what;
    const char* payload;
    // Empty means the payload must yield no notification at all.
    std::optional<CloudNotification::Type> type;
  };
  const Row rows[] = {
      // a query subscription fired
      {"query",
       R"({"ck":{"cid":"iCloud.x","qry":{"sid":"routes","fo":1}},"aps":{"content-available":1}})",
       CloudNotification::Type::query},
      // the database changed
      {"database", R"({"ck":{"met":{"sid":"db"}}})", CloudNotification::Type::database},
      // a record zone changed
      {"zone", R"({"ck":{"fet":{}}})", CloudNotification::Type::recordZone},
      // an ordinary push
      {"plain push", R"({"aps":{"alert":"hi"}})", std::nullopt},
      // "ck" without a known body
      {"unknown body", R"({"ck":{"xyz":{}}})", std::nullopt},
      // malformed: subscription id of the wrong kind
      {"bad sid", R"({"ck":{"qry":{"sid":5}}})", std::nullopt},
      // not an object
      {"array", R"([1,2])", std::nullopt},
  };
  for (const auto& row : rows) {
    auto n = CloudNotification::fromRemoteNotification(json::parse(row.payload));
    EXPECT_EQ(n.has_value(), row.type.has_value()) << row.what;
    // EXPECT_EQ doesn't stop the test, so a mismatch reported above must not lead to reading an
    // empty optional here.
    if (n && row.type) {
      EXPECT_EQ(n->type, *row.type) << row.what;
    }
  }
  // Relies on the query payload staying first in the table.
  auto q = CloudNotification::fromRemoteNotification(json::parse(rows[0].payload));
  EXPECT_EQ(q->subscriptionID, "routes");
  EXPECT_EQ(q->containerIdentifier, "iCloud.x");
}

}  // namespace
}  // namespace platform
