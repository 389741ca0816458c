// Two korvane hosts (two data folders) share a trip through one private cloud database on the
// test's own PostgreSQL server; the first ends while it sends the trip and sends the rest when it
// starts again. What the mirror brings and takes away reaches the whole app within the run: a
// trip on the server before a host starts is listed and in the widgets' data when it ends, and a
// trip deleted by another install leaves the host's list, both of its preview files and the
// widgets, whether the host is running at the time or starts later; a trip whose points did not
// all fit the store arrives complete with those that did, with its pictures.

#include <gtest/gtest.h>

#include <functional>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/url_text.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

const std::string kCloudSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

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

/// Waits on a running host's pushes until `done` holds after one of them; whether it did before
/// the host's output ended. A push is delivered once the pass it asked for has run.
bool pushesUntil(Child& host, const std::function<bool()>& done) {
  while (host.waitFor("remote-notification")) {
    if (done()) return true;
  }
  return false;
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

  platform::testing::PostgresTestServer& server() { return *server_; }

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
    Child recorder(korvane::testing_support::recordSampleTrip(a, kCloudSample,
                                                              {"--cloud-database", connection}),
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
  EXPECT_TRUE(pushesUntil(receiver, [&] {
    return rows(store(b), "RouteInfo") == 1 && rows(store(b), "RoutePoint") == points;
  })) << receiver.output();
  EXPECT_TRUE(receiver.saw("remote-notification new-data"));
  receiver.terminate();
  EXPECT_EQ(receiver.finish(), 0);
  EXPECT_NE(errText(errFile("b")).find("CloudKit database changed"), std::string::npos);
}

/// The same two hosts, with what the widgets and the preview folders hold.
class KorvaneCloudArrivalsTest : public KorvaneCloudTest {
 protected:
  static korvane::AppGroupDefaultsStorage widgets(const std::filesystem::path& data) {
    return korvane::AppGroupDefaultsStorage(
        korvane::AppGroupDefaultsStorage::openSuite(platform::Sandbox(data)));
  }
  /// The "preview ..." lines a host printed as it ended: the picture files it left.
  static std::vector<std::string> previewLines(const Child& child) {
    std::vector<std::string> found;
    for (const auto& line : child.lines()) {
      if (line.rfind("preview ", 0) == 0) found.push_back(line);
    }
    return found;
  }

  /// Records the sample drive on `data` and runs the host again until the server holds it all.
  void recordAndSend(const std::filesystem::path& data, const std::string& name) {
    {
      Child recorder(korvane::testing_support::recordSampleTrip(data, kCloudSample,
                                                                {"--cloud-database", connection}),
                     errFile(name), kHostEnvironment);
      ASSERT_EQ(recorder.finish(), 0) << recorder.output() << errText(errFile(name));
    }
    Child again({"--data-dir", data.string(), "--cloud-database", connection, "--speed", "1",
                 "--run-for", "8"},
                errFile(name + "-again"), kHostEnvironment);
    ASSERT_EQ(again.finish(), 0) << again.output() << errText(errFile(name + "-again"));
    ASSERT_EQ(serverRecords(connection, "CD_RoutePoint"), rows(store(data), "RoutePoint"));
    ASSERT_EQ(previewLines(again).size(), 2u) << again.output();  // the app's and the group's
  }

  /// Deletes every record on the server as another install's mirror does when its user deletes
  /// the trip there.
  void deleteOnAnotherInstall() {
    platform::CloudRecordStore records(platform::pg::ConnectionString::parse(connection).value());
    auto changes = records.fetchChanges(platform::kMirrorZone, 0, 1000000);
    ASSERT_TRUE(changes);
    std::vector<platform::RecordSave> saves;
    for (auto record : changes->records) {
      if (record.deleted) continue;
      record.deleted = true;
      record.modifiedByDevice = "another-install";
      record.modificationDate = platform::Date{record.modificationDate.sinceReferenceDate + 60};
      saves.push_back({record, record.changeTag, false});
    }
    ASSERT_FALSE(saves.empty());
    auto saved = records.saveRecords(saves);
    ASSERT_TRUE(saved) << saved.error().localizedDescription;
    for (const auto& answer : saved.value()) ASSERT_TRUE(answer.saved) << answer.recordName;
  }
};

TEST_F(KorvaneCloudArrivalsTest, ATripOnTheServerBeforeLaunchIsListedAndInTheWidgets) {
  const auto a = install("a");
  ASSERT_NO_FATAL_FAILURE(recordAndSend(a, "a"));
  const auto recorded = widgets(a).lastTrip();
  ASSERT_TRUE(recorded);

  const auto b = install("b");
  Child fresh({"--data-dir", b.string(), "--cloud-database", connection, "--consent", "--answer",
               "Action__Accept", "--speed", "1", "--run-for", "10"},
              errFile("b"), kHostEnvironment);
  ASSERT_EQ(fresh.finish(), 0) << fresh.output() << errText(errFile("b"));
  EXPECT_TRUE(fresh.saw("saved 1 ")) << fresh.output();
  EXPECT_EQ(rows(store(b), "RoutePoint"), rows(store(a), "RoutePoint"));
  const auto statistics = widgets(b).statistics();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(statistics->rides, 1);
  const auto trip = widgets(b).lastTrip();
  ASSERT_TRUE(trip) << "the arrived trip never reached the widgets";
  EXPECT_EQ(trip->name, recorded->name);
  EXPECT_EQ(trip->timeSummary, recorded->timeSummary);
  EXPECT_FALSE(trip->graphData.points.empty());
  // Its preview is drawn as it arrives, not when it is first opened: both files are there, and
  // the widget's picture is one of them.
  EXPECT_EQ(previewLines(fresh).size(), 2u) << fresh.output() << errText(errFile("b"));
  ASSERT_TRUE(trip->imageURL);
  const auto picture = platform::pathFromFileURL(*trip->imageURL);
  ASSERT_TRUE(picture) << *trip->imageURL;
  EXPECT_TRUE(std::filesystem::is_regular_file(*picture)) << *trip->imageURL;
}

TEST_F(KorvaneCloudArrivalsTest, ADeletionElsewhereTakesTheTripPreviewsAndWidgetEntryAlong) {
  const auto b = install("b");
  ASSERT_NO_FATAL_FAILURE(recordAndSend(b, "b"));
  ASSERT_TRUE(widgets(b).lastTrip());

  Child running(
      {"--data-dir", b.string(), "--cloud-database", connection, "--verbose", "--run-for", "120"},
      errFile("b-running"), kHostEnvironment);
  ASSERT_TRUE(running.waitFor("launched")) << errText(errFile("b-running"));
  deleteOnAnotherInstall();
  // The listener pushes once as it starts (anything may have changed before it listened), and
  // that push's pass may have run before the deletion: the host runs on until a push finds the
  // trip gone. A pass takes the deletion whole or not at all.
  ASSERT_TRUE(pushesUntil(running, [&] {
    return rows(store(b), "RouteInfo") == 0 && rows(store(b), "RoutePoint") == 0;
  })) << running.output();
  running.terminate();
  EXPECT_EQ(running.finish(), 0);

  EXPECT_TRUE(running.saw("saved 0 ")) << running.output();
  EXPECT_EQ(previewLines(running), std::vector<std::string>{}) << "pictures left behind";
  EXPECT_EQ(rows(store(b), "RouteInfo"), 0);
  EXPECT_EQ(rows(store(b), "RoutePoint"), 0);
  EXPECT_FALSE(widgets(b).lastTrip());
  EXPECT_EQ(widgets(b).statistics()->rides, 0);
}

TEST_F(KorvaneCloudArrivalsTest, ADeletionWhileTheHostWasNotRunningLeavesNoPreviewBehind) {
  const auto b = install("b");
  ASSERT_NO_FATAL_FAILURE(recordAndSend(b, "b"));
  ASSERT_TRUE(widgets(b).lastTrip());

  deleteOnAnotherInstall();
  Child relaunched(
      {"--data-dir", b.string(), "--cloud-database", connection, "--speed", "1", "--run-for", "10"},
      errFile("b-relaunched"), kHostEnvironment);
  ASSERT_EQ(relaunched.finish(), 0) << relaunched.output() << errText(errFile("b-relaunched"));
  EXPECT_TRUE(relaunched.saw("saved 0 ")) << relaunched.output();
  EXPECT_EQ(previewLines(relaunched), std::vector<std::string>{}) << "pictures left behind";
  EXPECT_EQ(rows(store(b), "RoutePoint"), 0);
  EXPECT_FALSE(widgets(b).lastTrip());
  EXPECT_EQ(widgets(b).statistics()->rides, 0);
}

TEST_F(KorvaneCloudArrivalsTest, ATripWhosePointsDidNotAllFitOpensAndHasItsWidgetPicture) {
  // Another install's trip of three points, the second beyond the pole: it cannot be held.
  const std::int64_t second = 700000000;
  auto record = [](const std::string& type, const std::string& name, platform::CloudFields fields) {
    fields["MIRROR_keyOrigin"] = std::string("another-install");
    platform::CloudRecord made;
    made.recordType = type;
    made.recordName = name;
    made.fields = std::move(fields);
    made.modificationDate = platform::Date{700000900};
    made.modifiedByDevice = "another-install";
    return platform::RecordSave{made, std::nullopt, false};
  };
  std::vector<platform::RecordSave> saves = {
      record("CD_RouteInfo", "elsewhere.RouteInfo",
             {{"CD_identifier", second},
              {"CD_creationTime", platform::CloudDate{platform::Date{700000000.0}}},
              {"CD_name", std::string("Over the pole")},
              {"CD_distance", 240.0},
              {"CD_travelledTime", 120.0},
              {"CD_pointsCount", std::int64_t{3}}})};
  const double latitudes[] = {52.52, 95.0, 52.522};
  for (int i = 0; i < 3; ++i) {
    saves.push_back(record("CD_RoutePoint", "elsewhere.RoutePoint." + std::to_string(i),
                           {{"CD_routeInfo", second},
                            {"CD_timestamp", platform::CloudDate{platform::Date{700000000.0 + i}}},
                            {"CD_pointType", std::int64_t{0}},
                            {"CD_speed", 2.0},
                            {"CD_latitude", latitudes[i]},
                            {"CD_longitude", 13.405},
                            {"CD_altitude", 34.0}}));
  }
  platform::CloudRecordStore records(platform::pg::ConnectionString::parse(connection).value());
  ASSERT_TRUE(records.saveRecords(saves));

  const auto b = install("b");
  Child fresh({"--data-dir", b.string(), "--cloud-database", connection, "--consent", "--answer",
               "Action__Accept", "--verbose", "--speed", "1", "--run-for", "10"},
              errFile("b"), kHostEnvironment);
  ASSERT_EQ(fresh.finish(), 0) << fresh.output() << errText(errFile("b"));
  // Complete with the two points that came: the card opens instead of waiting for a third.
  EXPECT_EQ(rows(store(b), "RoutePoint"), 2);
  EXPECT_EQ(korvane::testing_support::queryNumber(store(b), "SELECT pointsCount FROM RouteInfo"),
            2);
  EXPECT_NE(errText(errFile("b"))
                .find("Cloud RouteInfo 700000000 counts RoutePoint "
                      "elsewhere.RoutePoint.1, which was set aside"),
            std::string::npos)
      << errText(errFile("b"));
  EXPECT_EQ(previewLines(fresh).size(), 2u) << fresh.output() << errText(errFile("b"));
  const auto trip = widgets(b).lastTrip();
  ASSERT_TRUE(trip && trip->imageURL) << "the arrived trip has no picture in the widgets";
  const auto picture = platform::pathFromFileURL(*trip->imageURL);
  ASSERT_TRUE(picture) << *trip->imageURL;
  EXPECT_TRUE(std::filesystem::is_regular_file(*picture)) << *trip->imageURL;
}

TEST_F(KorvaneCloudTest, ARefusedCloudDatabaseSaysWhyInTheLogAndTheNameSPasswordGoesNowhere) {
  const std::string secret = "Hunter2-host-secret";
  struct Row {
    std::string install;
    std::string name;
    const char* says;
  };
  const Row rows[] = {
      {"password", connection + " password=" + secret, "carries a password"},
      {"bare", server().createAccount("host_bare", std::nullopt, false).connectionString,
       "has no korvane_cloud schema; the server's administrator provisions it with "
       "\"korvane-cloud-admin init\""},
      {"superuser", server().superuserConnection(server().createAccount("host_super").database),
       "is a superuser"},
  };
  for (const auto& row : rows) {
    const auto data = install(row.install);
    // The reason is logged by the mirror's first pass, or at once for a name it cannot use.
    Child host({"--data-dir", data.string(), "--cloud-database", row.name, "--consent", "--verbose",
                "--run-for", "3"},
               errFile(row.install), kHostEnvironment);
    EXPECT_EQ(host.finish(), 0) << row.install;
    const std::string err = errText(errFile(row.install));
    EXPECT_NE(err.find(row.says), std::string::npos) << row.install << err;
    // The account check as the app starts says it, though nobody opened the settings.
    EXPECT_NE(err.find("Cloud sync is unavailable: "), std::string::npos) << row.install << err;
    // The password is in no line the app printed nor in any file it wrote.
    EXPECT_EQ((err + host.output()).find(secret), std::string::npos) << row.install;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(platform::files::read(entry.path()).value_or("").find(secret), std::string::npos)
          << entry.path();
    }
  }
}

}  // namespace
