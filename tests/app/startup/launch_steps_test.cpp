/*
 * Runs the launch steps one at a time, without the whole app, and checks what each leaves behind
 * in the stored defaults, on disk or in the application object. A step is built with what it needs
 * and then run by configure(). Steps that depend on earlier launches are run again over a new
 * store on the same file, which stands for the next launch. The log cleaner hands its errors to a
 * callback, so those tests collect the reports as well as looking at the files.
 */
#include "app/startup/launch_steps.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace korvane {
namespace {

class LaunchStepsTest : public ::testing::Test {
 protected:
  /// A fresh store over the same file, as at a new launch of the process.
  std::shared_ptr<DefaultsStorage> relaunchDefaults() {
    return std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder / "standard.json"));
  }

  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  std::shared_ptr<platform::Application> app =
      platform::Application::create(platform::DeviceProfile::phone(), center);
  // Must stay above folder, which is a reference to the path this object owns.
  platform::files::ScratchDirectory scratch{"korvane-steps"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(LaunchStepsTest, AdNetworkRegistrationOnlyOnTheFirstLaunch) {
  int registrations = 0;
  for (int launch = 1; launch <= 3; ++launch) {
    auto defaults = relaunchDefaults();
    // The counter goes first, so the ad step runs with the count at 1, 2 and 3 in the three passes
    // and calls back only at 1. Swapped, it would see 0, 1 and 2.
    LaunchCounter(defaults).configure(*app, {});
    SKAdNetworkLaunch(defaults, [&] { ++registrations; }).configure(*app, {});
    EXPECT_EQ(defaults->appLaunches(), launch);
  }
  EXPECT_EQ(registrations, 1);
}

TEST_F(LaunchStepsTest, AppVersionMovesToPrevious) {
  auto defaults = relaunchDefaults();
  // The step moves the stored current version to previous, then stores its own. The pairs of
  // previous and current run: none and 1.0, then 1.0 and 1.1, then 1.1 and none.
  AppVersionVozudor(defaults, "1.0").configure(*app, {});
  EXPECT_EQ(defaults->appVersionAtPreviousLaunch(), std::nullopt);  // first launch: nothing
  EXPECT_EQ(defaults->appVersionAtCurrentLaunch(), "1.0");
  defaults = relaunchDefaults();
  AppVersionVozudor(defaults, "1.1").configure(*app, {});
  EXPECT_EQ(defaults->appVersionAtPreviousLaunch(), "1.0");
  EXPECT_EQ(defaults->appVersionAtCurrentLaunch(), "1.1");
  // A missing version still shifts the pair: 1.1 moves to previous, and current is emptied instead
  // of keeping the old value.
  AppVersionVozudor(defaults, std::nullopt).configure(*app, {});  // no version in the bundle
  EXPECT_EQ(defaults->appVersionAtPreviousLaunch(), "1.1");
  EXPECT_EQ(defaults->appVersionAtCurrentLaunch(), std::nullopt);
}

TEST_F(LaunchStepsTest, LogFileOfExactlyTheLimitIsKeptOneByteMoreIsDeleted) {
  struct Row {
    std::uintmax_t size;
    bool kept;
  };
  // The first two rows sit on either side of kMaxLogFileSize, 15 * 1024 * 1024 = 15'728'640 bytes:
  // only a size strictly above it is deleted.
  const Row rows[] = {
      {15'728'640, true},   // exactly the limit stays
      {15'728'641, false},  // one byte more goes
      {0, true},            // an empty log stays
  };
  const auto log = folder / "Korvane.log";
  for (const Row& row : rows) {
    { std::ofstream(log, std::ios::binary | std::ios::trunc); }
    // Resizing sets the length without writing that many bytes. It needs an existing file, so the
    // stream above creates it anew in each round, also after a row whose file was deleted, and its
    // braces close it first.
    std::filesystem::resize_file(log, row.size);
    std::vector<std::string> reports;
    LogsCleaner(log, {kMaxLogFileSize}, [&](const std::string& r) {
      reports.push_back(r);
    }).configure(*app, {});
    EXPECT_EQ(std::filesystem::exists(log), row.kept) << row.size;
    EXPECT_TRUE(reports.empty()) << row.size;
  }
  // No file and no URL: nothing happens, nothing is reported.
  std::filesystem::remove(log);
  std::vector<std::string> reports;
  auto report = [&](const std::string& r) { reports.push_back(r); };
  LogsCleaner(log, {kMaxLogFileSize}, report).configure(*app, {});
  LogsCleaner(std::nullopt, {kMaxLogFileSize}, report).configure(*app, {});
  EXPECT_TRUE(reports.empty());
}

TEST_F(LaunchStepsTest, AFailureIsReportedAndLaunchGoesOn) {
  // A folder in place of the file: its size cannot be read as a file's.
  const auto log = folder / "Korvane.log";
  std::filesystem::create_directory(log);
  std::vector<std::string> reports;
  // The failed size check ends in the callback, exactly once, and configure() returns normally; an
  // exception leaving it would fail the test here.
  LogsCleaner(log, {0}, [&](const std::string& r) { reports.push_back(r); }).configure(*app, {});
  ASSERT_EQ(reports.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's own error text open.
  EXPECT_EQ(reports[0].rfind("LogsCleaner failed with ", 0), 0u) << reports[0];
}

TEST_F(LaunchStepsTest, ReportFoldersOlderThanADayAreRemovedAndNothingElse) {
  namespace fs = std::filesystem;
  using namespace std::chrono_literals;
  const fs::path temporary = folder / "tmp";
  const auto now = fs::file_time_type::clock::now();
  struct Entry {
    const char* name;
    bool isFolder;
    fs::file_time_type changed;
    bool stays;
  };
  // A path is removed only if it is a folder, has the report prefix and is more than a day old.
  // The first row meets all three conditions and each later row misses exactly one. The ages stay
  // an hour or more away from 24 hours, so the time the test takes cannot tip a row over.
  const Entry entries[] = {
      {"korvane_report_old", true, now - 25h, false},     // a report shared two days ago
      {"korvane_report_new", true, now - 1h, true},       // a report being shared now
      {"someone_else_old", true, now - 48h, true},        // not ours
      {"korvane_report_a_file", false, now - 48h, true},  // not a report folder
  };
  for (const Entry& e : entries) {
    const fs::path path = temporary / e.name;
    if (e.isFolder) {
      fs::create_directories(path);
      // With a file inside, the folder can only go by a recursive removal.
      std::ofstream(path / "korvane_fullreport.csv") << "Trip Name";
    } else {
      fs::create_directories(temporary);
      std::ofstream(path) << "x";
    }
    // The time is set last, because creating the file inside a folder updates the folder's own
    // modification time and would make the old report look new.
    fs::last_write_time(path, e.changed);
  }
  ReportsCleaner(temporary).configure(*app, {});
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(temporary / e.name), e.stays) << e.name;
  // A missing folder is nothing to clean.
  ReportsCleaner(folder / "missing").configure(*app, {});
  // The step must not create the folder it was asked to clean either.
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(LaunchStepsTest, AnalyticsAndCommonLaunch) {
  auto analytics = std::make_shared<platform::RecordingAnalyticsService>();
  AnalyticsLaunch(analytics).configure(*app, {});
  EXPECT_EQ(analytics->startCount(), 1);
  CommonLaunch().configure(*app, {});
  EXPECT_TRUE(app->isIdleTimerDisabled());
  EXPECT_TRUE(app->device().isGeneratingDeviceOrientationNotifications());
}

}  // namespace
}  // namespace korvane
