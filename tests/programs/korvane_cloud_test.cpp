// Two korvane hosts (two data folders) share a trip through one private cloud database on the
// test's own PostgreSQL server; the first ends while it sends the trip and sends the rest when it
// starts again.

#include <gtest/gtest.h>

#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

const std::string kSample = std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

using korvane::testing_support::Child;
using korvane::testing_support::rows;

// libpq's OpenSSL keeps an error state per thread that used it, and the store's worker threads
// live until the process ends: the hosts' leak check passes over it (as CI's does everywhere).
const std::vector<std::string> kHostEnvironment = {
    "LSAN_OPTIONS=suppressions=" + std::string(KORVANE_SOURCE_DIR) + "/tests/lsan.supp"};

/// Live records of a type on the server.
long long serverRecords(const std::string& connection, const std::string& type) {
  platform::CloudRecordStore records(platform::pg::ConnectionString::parse(connection).value());
  auto all = records.fetchChanges(platform::kMirrorZone, 0, 1000000);
  EXPECT_TRUE(all);
  long long live = 0;
  for (const auto& r : all->records) live += (!r.deleted && r.recordType == type) ? 1 : 0;
  return live;
}

class KorvaneCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::testing::PostgresTestServer::shared(&why);
    if (!server_) GTEST_SKIP() << "No PostgreSQL: " << why;
    connection = server_->createAccount("hosts").connectionString;
  }

  /// A data folder whose user turned cloud sync on.
  std::filesystem::path install(const std::string& name) {
    auto data = folder_ / name;
    platform::Sandbox sandbox(data);
    std::filesystem::create_directories(sandbox.preferences());
    platform::UserDefaults::standard(sandbox)->set(platform::UserDefaults::Value(true),
                                                   "kIsICloudSyncEnabled");
    return data;
  }
  std::filesystem::path store(const std::filesystem::path& data) const {
    return data / "Documents" / "TrackedRoutes.sqlite";
  }
  std::filesystem::path errFile(const std::string& name) const { return folder_ / (name + ".err"); }
  /// What a child wrote on stderr.
  std::string errText(const std::filesystem::path& file) const {
    return platform::files::read(file).value_or("");
  }

  std::string connection;

 private:
  platform::testing::PostgresTestServer* server_ = nullptr;
  platform::files::ScratchDirectory scratch_{"korvane-cloud"};
  const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(KorvaneCloudTest, ATripRecordedOnOneHostReachesTheOtherExactlyOnce) {
  const auto a = install("a");
  const auto b = install("b");
  Child receiver({"--data-dir", b.string(), "--cloud-database", connection, "--consent", "--answer",
                  "Action__Accept", "--verbose", "--run-for", "120"},
                 errFile("b"), kHostEnvironment);
  ASSERT_TRUE(receiver.waitFor("launched")) << errText(errFile("b"));

  {
    // The recording host ends right after the trip was saved, while its mirror is sending it:
    // what it had not sent when it ended goes with its next start.
    Child recorder(
        korvane::testing_support::recordSampleTrip(a, kSample, {"--cloud-database", connection}),
        errFile("a"), kHostEnvironment);
    ASSERT_EQ(recorder.finish(), 0) << recorder.output() << errText(errFile("a"));
  }
  const long long points = rows(store(a), "RoutePoint");
  ASSERT_GT(points, 100);
  // Started again, the host sends whatever the first run had not.
  Child again(
      {"--data-dir", a.string(), "--cloud-database", connection, "--speed", "1", "--run-for", "8"},
      errFile("a2"), kHostEnvironment);
  ASSERT_EQ(again.finish(), 0) << again.output() << errText(errFile("a2"));
  EXPECT_EQ(serverRecords(connection, "CD_RouteInfo"), 1);
  EXPECT_EQ(serverRecords(connection, "CD_RoutePoint"), points);  // no duplicate, none missing

  // The receiver is told by pushes, and after one of them holds the whole trip.
  bool complete = false;
  while (!complete && receiver.waitFor("remote-notification")) {
    complete = rows(store(b), "RouteInfo") == 1 && rows(store(b), "RoutePoint") == points;
  }
  EXPECT_TRUE(complete) << receiver.output();
  EXPECT_TRUE(receiver.saw("remote-notification new-data"));
  receiver.terminate();
  EXPECT_EQ(receiver.finish(), 0);
  EXPECT_NE(errText(errFile("b")).find("CloudKit database changed"), std::string::npos);
}

}  // namespace
