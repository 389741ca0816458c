/*
 * Exercises a service that appends one JSON object per line to a file. Each fixture test gets its
 * own temporary folder and a virtual clock set to 1000, hands both to a service, and reads the
 * file back by parsing every line of it. Nothing reaches the disk until the service is started;
 * what is logged earlier is held and follows the start line. Failures to write go to an optional
 * report callback, not to the caller.
 */
#include "platform/analytics/analytics_service.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform {
namespace {

class AnalyticsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = files::makeTemporaryDirectory("analytics-test").value();
    clock_ = std::make_shared<VirtualClock>(Date{1000});
  }
  // Runs after the locals of the test body are destroyed, so no service is left when its folder
  // goes.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path file() const { return AnalyticsService::defaultFile(Sandbox(folder_)); }

  // Gives an empty list when the file cannot be opened. Tests call this while the service is still
  // alive, so they also require that a call's line is in the file by the time the call returns.
  std::vector<json::Json> lines() const {
    std::vector<json::Json> result;
    std::ifstream in(file());
    for (std::string text; std::getline(in, text);) result.push_back(json::parse(text));
    return result;
  }

  std::filesystem::path folder_;
  std::shared_ptr<VirtualClock> clock_;
};

TEST_F(AnalyticsServiceTest, WritesOneJsonLinePerCallAfterStart) {
  AnalyticsService service(file(), clock_);
  service.start();
  // The start line keeps 1000, and every line after it carries 1000 + 2.5 = 1002.5.
  clock_->advance(2.5);
  service.setConsent({{AnalyticsConsentType::analyticsStorage, AnalyticsConsentStatus::granted},
                      {AnalyticsConsentType::adStorage, AnalyticsConsentStatus::denied},
                      {AnalyticsConsentType::adUserData, AnalyticsConsentStatus::denied},
                      {AnalyticsConsentType::adPersonalization, AnalyticsConsentStatus::denied}});
  service.logEvent("route_start", AnalyticsParameters{{"watch", "off"}});
  service.logEvent("share_trip", std::nullopt);
  // The value comes first and the name second, the reverse of the order in the line expected
  // below.
  service.setUserProperty("metric", "measurement_system");
  service.setUserProperty(std::nullopt, "iCloud");

  const auto written = lines();
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written[0], json::parse(R"({"time":1000,"kind":"start"})"));
  EXPECT_EQ(written[1], json::parse(R"({"time":1002.5,"kind":"consent","consent":{
      "analytics_storage":"granted","ad_storage":"denied","ad_user_data":"denied",
      "ad_personalization":"denied"}})"));
  EXPECT_EQ(written[2], json::parse(R"({"time":1002.5,"kind":"event","name":"route_start",
      "parameters":{"watch":"off"}})"));
  // No parameters means no member, not an empty object.
  EXPECT_EQ(written[3], json::parse(R"({"time":1002.5,"kind":"event","name":"share_trip"})"));
  EXPECT_EQ(written[4], json::parse(R"({"time":1002.5,"kind":"user_property",
      "name":"measurement_system","value":"metric"})"));
  // A property without a value still gets its line, the sixth, unlike the event without
  // parameters, which leaves the member out.
  EXPECT_EQ(written[5]["value"], nullptr);
  EXPECT_EQ(service.consent().at(AnalyticsConsentType::analyticsStorage),
            AnalyticsConsentStatus::granted);
}

TEST_F(AnalyticsServiceTest, KeepsWhatCameBeforeStartAndAppendsAcrossRuns) {
  {
    // The inner scope ends this service before the next one opens the same file, so the two runs
    // follow each other.
    AnalyticsService service(file(), clock_);
    service.logEvent("early", std::nullopt);
    EXPECT_FALSE(files::exists(file()));  // nothing written before start
    service.start();
    service.start();  // a second start changes nothing
    service.logEvent("late", std::nullopt);
  }
  AnalyticsService again(file(), clock_);
  again.start();
  const auto written = lines();
  // Start, early and late from the first run and start from the second. A repeated start() that
  // wrote again would make five.
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[0]["kind"], "start");
  EXPECT_EQ(written[1]["name"], "early");  // held lines follow the start line, in order
  EXPECT_EQ(written[2]["name"], "late");
  EXPECT_EQ(written[3]["kind"], "start");  // the second run appends
}

TEST_F(AnalyticsServiceTest, InvalidUtf8IsMendedNotDropped) {
  AnalyticsService service(file(), clock_);
  service.start();
  // The byte FF cannot occur in UTF-8. It comes back as U+FFFD, the replacement character, whose
  // three bytes are EF BF BD.
  service.logEvent("route_deleted", AnalyticsParameters{{"name", "Trip \xFF"}});
  const auto written = lines();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1]["parameters"]["name"], "Trip \xEF\xBF\xBD");
}

TEST_F(AnalyticsServiceTest, AnUnwritableFileIsReportedOnceAndNeverThrows) {
  // A path below a regular file cannot be created by any user, so the failure does not depend on
  // permissions.
  std::ofstream(folder_ / "blocker") << "a file where a folder should be";
  std::vector<std::string> reports;
  AnalyticsService service(folder_ / "blocker" / "analytics.jsonl", clock_,
                           [&](std::string_view line) { reports.emplace_back(line); });
  service.start();
  service.logEvent("route_start", std::nullopt);
  service.setUserProperty("on", "iCloud");
  // Three calls fail to write but only the first is reported, and the service counts as started
  // all the same.
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(service.isStarted());
}

TEST_F(AnalyticsServiceTest, AFifoWhereTheFileShouldBeIsReportedWithoutWaitingForAReader) {
  ASSERT_TRUE(files::createDirectories(file().parent_path()));
  // Opening a FIFO for writing normally blocks until a reader appears, and none ever does here, so
  // a plain open in start() would hang the test. mkfifo makes only the last part of the path,
  // hence the folder first.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  std::vector<std::string> reports;
  AnalyticsService service(file(), clock_,
                           [&](std::string_view line) { reports.emplace_back(line); });
  service.start();  // returns
  service.logEvent("route_start", std::nullopt);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("not a regular file"), std::string::npos) << reports[0];
}

TEST_F(AnalyticsServiceTest, ThreadsInterleaveWholeLines) {
  AnalyticsService service(file(), clock_);
  service.start();
  auto work = [&](const std::string& name) {
    for (int i = 0; i < 200; ++i)
      service.logEvent(name, AnalyticsParameters{{"i", std::to_string(i)}});
  };
  std::thread a(work, "a");
  std::thread b(work, "b");
  a.join();
  b.join();
  const auto written = lines();  // each line parses: none was torn
  // Two threads with 200 events each, plus the start line.
  ASSERT_EQ(written.size(), 401u);
  int lastA = -1;
  for (const auto& line : written) {
    // The kind is tested first because the start line has no name to look up.
    if (line["kind"] == "event" && line["name"] == "a") {
      const int i = std::stoi(line["parameters"]["i"].get<std::string>());
      // Starting from -1, thread a must show 0, 1, 2 and so on, so a lost, doubled or swapped line
      // fails here.
      EXPECT_EQ(i, lastA + 1);  // one thread's lines keep their order
      lastA = i;
    }
  }
}

// These names are also the keys of the consent line in the file.
TEST(AnalyticsConsentTest, SignalNames) {
  EXPECT_EQ(consentTypeName(AnalyticsConsentType::analyticsStorage), "analytics_storage");
  EXPECT_EQ(consentTypeName(AnalyticsConsentType::adStorage), "ad_storage");
  EXPECT_EQ(consentTypeName(AnalyticsConsentType::adUserData), "ad_user_data");
  EXPECT_EQ(consentTypeName(AnalyticsConsentType::adPersonalization), "ad_personalization");
}

}  // namespace
}  // namespace platform
