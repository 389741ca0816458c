// The push listener announces what changed on the server, including what changed before it
// began to listen: an install that fetched at launch must not miss a change that landed between
// that fetch and the moment LISTEN took hold.

#include <gtest/gtest.h>

#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/postgres_cloud_container.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"

namespace platform {
namespace {

using cloud_test::Inbox;

TEST(CloudPushListenerTest, AChangeMadeBeforeListeningBeganIsAnnouncedOnceItListens) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("early-change");
  auto container =
      PostgresCloudContainer::create("iCloud.test", account.connectionString, cloud_test::runNow);
  QuerySubscription trips{"CD_RouteInfo",
                          "trips",
                          true,
                          QuerySubscription::firesOnRecordCreation |
                              QuerySubscription::firesOnRecordUpdate |
                              QuerySubscription::firesOnRecordDeletion,
                          {true}};
  Inbox<bool> saved;
  container->privateCloudDatabase()->saveSubscription(trips, [&](auto, auto e) { saved.push(!e); });
  ASSERT_EQ(saved.pop(), true);

  // Another install's change lands before this one listens, and nothing changes after it.
  CloudRecord trip;
  trip.recordType = "CD_RouteInfo";
  trip.recordName = "made-before-listening";
  trip.fields = {{"CD_name", std::string("Early")}};
  trip.modificationDate = Date{1};
  trip.modifiedByDevice = "device-b";
  CloudRecordStore other(pg::ConnectionString::parse(account.connectionString).value());
  auto written = other.saveRecords({RecordSave{trip, std::nullopt, false}});
  ASSERT_TRUE(written && written->at(0).saved);

  Inbox<json::Json> pushes;
  container->setRemoteNotificationHandler([&](const json::Json& p) { pushes.push(p); });
  auto push = pushes.pop();
  ASSERT_TRUE(push) << "the change made before listening was never announced";
  EXPECT_EQ((*push)["ck"]["qry"]["sid"], "trips");
  container->stopPushes();
}

}  // namespace
}  // namespace platform
