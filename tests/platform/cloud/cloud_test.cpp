#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/cloud/cloud_notification.hpp"
#include "platform/cloud/fake_cloud_container.hpp"
#include "platform/cloud/local_cloud_container.hpp"
#include "platform/foundation/files.hpp"

namespace platform {
namespace {

/// Holds answers until run(), like a platform queue the test drains.
struct HeldExecutor {
  std::vector<std::function<void()>> held;
  LocalCloudContainer::Executor executor() {
    return [this](std::function<void()> f) { held.push_back(std::move(f)); };
  }
  void run() {
    auto all = std::move(held);
    held.clear();
    for (auto& f : all) f();
  }
};

QuerySubscription subscription(std::string id) {
  QuerySubscription s;
  s.recordType = "CD_RouteInfo";
  s.subscriptionID = std::move(id);
  s.options = QuerySubscription::firesOnRecordCreation | QuerySubscription::firesOnRecordUpdate |
              QuerySubscription::firesOnRecordDeletion;
  s.notificationInfo.shouldSendContentAvailable = true;
  return s;
}

class LocalCloudContainerTest : public ::testing::Test {
 protected:
  platform::files::ScratchDirectory scratch{"korvane-cloud"};
  const std::filesystem::path& folder = scratch.path();
  HeldExecutor queue;
};

TEST_F(LocalCloudContainerTest, AvailableOnlyWithAConfiguredPrivateDatabase) {
  struct Row {
    const char* what;
    bool configured;
    CloudAccountStatus expected;
  };
  const Row rows[] = {
      {"configured", true, CloudAccountStatus::available},     // a private database exists
      {"unconfigured", false, CloudAccountStatus::noAccount},  // nothing to sync with
  };
  for (const auto& row : rows) {
    LocalCloudContainer container(
        "iCloud.test", row.configured ? std::optional(folder) : std::nullopt, queue.executor());
    std::optional<CloudAccountStatus> answer;
    container.accountStatus([&](CloudAccountStatus s, auto) { answer = s; });
    EXPECT_EQ(answer, std::nullopt) << row.what;  // asynchronous
    queue.run();
    EXPECT_EQ(answer, row.expected) << row.what;
  }
}

TEST_F(LocalCloudContainerTest, SavingTheSameIdentifierAgainReplaces) {
  LocalCloudContainer container("iCloud.test", folder / "private", queue.executor());
  auto db = container.privateCloudDatabase();
  int answers = 0;
  for (int i = 0; i < 3; ++i) {
    db->saveSubscription(subscription("routes"), [&](auto saved, auto error) {
      EXPECT_TRUE(saved);
      EXPECT_FALSE(error);
      ++answers;
    });
  }
  db->saveSubscription(subscription("other"), nullptr);
  queue.run();
  EXPECT_EQ(answers, 3);
  auto all = db->subscriptions();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], subscription("routes"));  // kept whole through the file
  // A damaged file loses nothing else and is replaced by the next save.
  ASSERT_TRUE(files::writeAtomically(folder / "private" / "subscriptions.json", "{not json"));
  EXPECT_TRUE(db->subscriptions().empty());
  db->saveSubscription(subscription("routes"), nullptr);
  EXPECT_EQ(db->subscriptions().size(), 1u);
}

TEST_F(LocalCloudContainerTest, SaveWithoutDatabaseFails) {
  LocalCloudContainer container("iCloud.test", std::nullopt, queue.executor());
  std::optional<CloudError> error;
  container.privateCloudDatabase()->saveSubscription(subscription("x"),
                                                     [&](auto, auto e) { error = e; });
  queue.run();
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->localizedDescription.empty());
}

TEST(FakeCloudContainerTest, AnswersWaitForTheTest) {
  FakeCloudContainer fake;
  fake.setAccountStatus(CloudAccountStatus::temporarilyUnavailable);
  std::optional<CloudAccountStatus> answer;
  fake.accountStatus([&](auto s, auto) { answer = s; });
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
  EXPECT_EQ(fake.saveRequests().size(), 2u);
  EXPECT_EQ(fake.privateCloudDatabase()->subscriptions().size(), 1u);
}

TEST(CloudNotificationTest, RecognisesCloudPayloadsOnly) {
  struct Row {
    const char* what;
    const char* payload;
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
    if (n && row.type) {
      EXPECT_EQ(n->type, *row.type) << row.what;
    }
  }
  auto q = CloudNotification::fromRemoteNotification(json::parse(rows[0].payload));
  EXPECT_EQ(q->subscriptionID, "routes");
  EXPECT_EQ(q->containerIdentifier, "iCloud.x");
}

}  // namespace
}  // namespace platform
