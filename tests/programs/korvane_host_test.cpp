// The korvane host end to end: each run is a child process over a data folder of its own; the
// test reads its output lines, its screenshots and the trip store it leaves behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/graphics/image.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

const std::string kSample = std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

using korvane::testing_support::Child;
using korvane::testing_support::queryNumber;
using korvane::testing_support::rows;

class KorvaneHostTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path store() const { return data() / "Documents" / "TrackedRoutes.sqlite"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  /// What the child wrote on stderr.
  std::string errText() const { return platform::files::read(errFile()).value_or(""); }
  /// A consented run on the data folder that replays the sample drive at twenty times real
  /// time, followed by `more`.
  std::vector<std::string> samplePlayedRun(std::vector<std::string> more) const {
    std::vector<std::string> arguments{"--data-dir", data().string(),  "--consent",
                                       "--answer",   "Action__Accept", "--replay",
                                       kSample,      "--speed",        "20"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  /// A run that records the sample drive at twenty times real time for up to a minute.
  std::vector<std::string> recordingRun() const {
    return samplePlayedRun({"--open-url", "widget://startRecording", "--run-for", "60"});
  }
  /// Waits until `count` points are stored, not only recorded: the store's writer runs behind
  /// the recorder.
  void waitForStoredPoints(Child& child, int count) const {
    do {
      ASSERT_TRUE(child.waitFor("points ")) << child.output() << errText();
    } while (rows(store(), "RoutePointInterrupted") < count);
  }

  platform::files::ScratchDirectory scratch{"korvane-host"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneHostTest, BadFlagsAndUnreadableFilesFailWithAClearMessage) {
  {
    Child child({"--speed", "fast"}, errFile());
    EXPECT_EQ(child.finish(), 2);
    EXPECT_NE(errText().find("fast"), std::string::npos);
  }
  {
    Child child({"--data-dir", data().string(), "--replay", (folder / "missing.gpx").string()},
                errFile());
    EXPECT_EQ(child.finish(), 3);
    EXPECT_NE(errText().find("missing.gpx"), std::string::npos) << errText();
  }
  // A replay file that yields no fix, and a stream without end, fail the run the same way.
  std::ofstream(folder / "empty.nmea").close();
  for (const std::string& replay : {(folder / "empty.nmea").string(), std::string("/dev/zero")}) {
    Child child({"--data-dir", data().string(), "--replay", replay}, errFile());
    EXPECT_EQ(child.finish(), 3);
    EXPECT_NE(errText().find(replay + ": "), std::string::npos) << errText();
  }
  {
    Child child({"--help"}, errFile());
    EXPECT_EQ(child.finish(), 0);
    EXPECT_TRUE(child.saw("usage: korvane"));
  }
}

TEST_F(KorvaneHostTest, TheAppShortcutsAreListedWithoutARun) {
  Child child({"--data-dir", data().string(), "--list-app-shortcuts"}, errFile());
  EXPECT_EQ(child.finish(), 0) << errText();
  EXPECT_EQ(child.output(),
            "app-shortcut phrase \"Start My Track\" title \"Start Track\" image play.circle\n");
  EXPECT_FALSE(std::filesystem::exists(data())) << "listing touches no data folder";
}

TEST_F(KorvaneHostTest, AReplayThatCannotStartEndsTheRunAndSaysWhy) {
  struct Row {
    std::vector<std::string> flags;
    const char* says;
  };
  const Row rows[] = {
      {{}, "did the user consent?"},  // the welcome page waits
      {{"--consent", "--answer", "Action__Accept", "--deny-location"},
       "location use was refused (--deny-location)"},
  };
  int run = 0;
  for (const Row& row : rows) {
    const auto runData = folder / ("run" + std::to_string(++run));
    std::vector<std::string> arguments{"--data-dir", runData.string(), "--replay",
                                       kSample,      "--speed",        "max"};
    arguments.insert(arguments.end(), row.flags.begin(), row.flags.end());
    Child child(arguments, errFile());
    EXPECT_EQ(child.finish(), 7) << row.says << "\n" << child.output() << errText();
    EXPECT_NE(errText().find("did not start within 30 s of app time: "), std::string::npos)
        << errText();
    EXPECT_NE(errText().find(row.says), std::string::npos) << errText();
  }
}

// A step that cannot be carried out fails the run with status 6, naming the step and why; it
// is never a note on a run that exits 0. A tap waits while an alert covers its view.
TEST_F(KorvaneHostTest, AStepThatNeverRanFailsTheRunAndNamesIt) {
  struct Row {
    const char* why;
    std::vector<std::string> flags;
    const char* says;
  };
  const Row rows[] = {
      {"a tap under the launch warning",
       {"--consent", "--step", "1:tap:Start", "--step", "3:tab:0"},
       "step 2 (1:tap:Start) did not run before step 3 fell due: \"Start\" is covered"},
      {"a view that never shows",
       {"--consent", "--answer", "Action__Accept", "--step", "1:tap:NoSuchView"},
       "step 3 (1:tap:NoSuchView) did not run: no view \"NoSuchView\" is on screen"},
      {"an answer no alert asked for",
       {"--consent", "--answer", "Action__Accept", "--step", "1:answer:Action__Save"},
       "step 3 (1:answer:Action__Save) did not run: no alert asked for it"},
      {"a step after the run's end",
       {"--consent", "--answer", "Action__Accept", "--run-for", "2", "--step", "5:tab:1"},
       "step 3 (5:tab:1) did not run: the run ended before its time"},
  };
  int run = 0;
  for (const Row& row : rows) {
    std::vector<std::string> arguments{
        "--data-dir", (folder / ("steps" + std::to_string(++run))).string(), "--speed", "max"};
    arguments.insert(arguments.end(), row.flags.begin(), row.flags.end());
    Child child(arguments, errFile());
    EXPECT_EQ(child.finish(), 6) << row.why << "\n" << child.output() << errText();
    EXPECT_NE(errText().find(row.says), std::string::npos) << row.why << "\n" << errText();
  }
  // Once the warning is answered the same tap runs; a second run on the same folder needs no
  // consent, and --consent there has nothing to do.
  const std::vector<std::string> answered{"--data-dir",
                                          (folder / "steps-answered").string(),
                                          "--speed",
                                          "max",
                                          "--consent",
                                          "--answer",
                                          "Action__Accept",
                                          "--step",
                                          "1:tab:2",
                                          "--step",
                                          "2:tap:Settings__About"};
  for (int again = 0; again < 2; ++again) {
    Child child(answered, errFile());
    EXPECT_EQ(child.finish(), 0) << child.output() << errText();
  }
}

// A step sees what a user sees whether or not the run is photographed: the trip log's bar
// buttons, which the log sets once it has loaded and changes in edit mode, are found and tapped
// with and without --screenshots, on each device.
TEST_F(KorvaneHostTest, StepsFindWhatAUserSeesWithAndWithoutScreenshots) {
  {
    Child record(korvane::testing_support::recordSampleTrip(data(), kSample), errFile());
    ASSERT_EQ(record.finish(), 0) << record.output() << errText();
  }
  for (const char* device : {"phone", "phone-classic", "tablet"}) {
    for (const bool photographed : {false, true}) {
      SCOPED_TRACE(std::string(device) + (photographed ? " with screenshots" : " without"));
      std::vector<std::string> arguments{"--data-dir", data().string(), "--device",
                                         device,       "--speed",       "max",
                                         "--answer",   "Action__Accept"};
      // Into edit mode, every trip selected and deselected, out of it and into it again: each
      // tap needs the button the one before it made.
      for (const char* step :
           {"1:tab:0", "2:tap:Action__Edit", "3:tap:Action__SelectAll", "4:tap:Action__DeselectAll",
            "5:tap:Action__Cancel", "6:tap:Action__Edit"}) {
        arguments.insert(arguments.end(), {"--step", step});
      }
      arguments.insert(arguments.end(), {"--run-for", "7"});
      if (photographed) {
        arguments.insert(arguments.end(),
                         {"--screenshots", (folder / (std::string("shots-") + device)).string()});
      }
      Child child(arguments, errFile());
      EXPECT_EQ(child.finish(), 0) << child.output() << errText();
    }
  }
}

TEST_F(KorvaneHostTest, AStoreThatFailsToLoadEndsTheRunWithItsOwnStatus) {
  std::filesystem::create_directories(store().parent_path());
  {
    std::ofstream out(store(), std::ios::binary);
    out << std::string(4096, 'j');
  }
  const std::string before = platform::files::read(store()).value_or("");
  Child child({"--data-dir", data().string(), "--consent", "--run-for", "3"}, errFile());
  EXPECT_EQ(child.finish(), 9) << child.output() << errText();
  EXPECT_NE(errText().find("korvane: store failed to load: "), std::string::npos) << errText();
  EXPECT_EQ(platform::files::read(store()).value_or(""), before);
}

// Another program's database at the store's path: the launch says so before its own warning, and
// the trip log, opened by a deep link while those alerts stand, says it too once they are
// answered: each alert waits its turn, none is refused.
TEST_F(KorvaneHostTest, AlertsThatComeWhileOthersStandWaitTheirTurn) {
  std::filesystem::create_directories(store().parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string before = platform::files::read(store()).value_or("");
  Child child({"--data-dir", data().string(), "--consent", "--speed", "max", "--step",
               "1:open-url:widget://lastTripInfo", "--step", "2:answer:Action__OK", "--step",
               "3:answer:Action__Accept", "--step", "4:answer:Action__OK", "--run-for", "6"},
              errFile());
  EXPECT_EQ(child.finish(), 9) << child.output() << errText();
  const std::string out = child.output();
  const auto accepted = out.find("answered Action__Accept");
  ASSERT_NE(accepted, std::string::npos) << out;
  EXPECT_NE(out.find("answered Action__OK"), std::string::npos) << out;
  EXPECT_NE(out.find("answered Action__OK", accepted), std::string::npos)
      << "the trip log's alert, after the launch's: " << out;
  EXPECT_EQ(errText().find("attempt to present"), std::string::npos) << errText();
  EXPECT_EQ(platform::files::read(store()).value_or(""), before);
}

// A store file, or its write-ahead log, removed while the host records: the run exits 8, and
// what it committed reads back whole from the rescue folder, through the connection the app
// held. Nothing it stored is lost without a word: the next launch tells of the rescue.
TEST_F(KorvaneHostTest, AStoreFileOrLogRemovedWhileRecordingIsRescuedAndTheRunExits8) {
  for (const char* removed : {"", "-wal"}) {
    SCOPED_TRACE(std::string("TrackedRoutes.sqlite") + removed);
    std::filesystem::remove_all(data());
    {
      Child child(recordingRun(), errFile());
      ASSERT_NO_FATAL_FAILURE(waitForStoredPoints(child, 10));
      std::filesystem::remove(store().string() + removed);
      EXPECT_EQ(child.finish(), 8) << child.output() << errText();
      EXPECT_NE(errText().find("korvane: store write failed: the store file changed under the app"),
                std::string::npos)
          << errText();
    }
    std::vector<std::filesystem::path> rescues;
    for (const auto& entry : std::filesystem::directory_iterator(store().parent_path())) {
      if (entry.path().filename().string().starts_with("TrackedRoutes.sqlite rescue ")) {
        rescues.push_back(entry.path());
      }
    }
    ASSERT_EQ(rescues.size(), 1u);
    EXPECT_GE(queryNumber(rescues[0] / "TrackedRoutes.sqlite",
                          "SELECT count(*) FROM RoutePointInterrupted"),
              10);
    EXPECT_FALSE(std::filesystem::exists(store().string() + "-wal"));
    // The next launch tells of the rescue first, then the trip tab's warning.
    Child next({"--data-dir", data().string(), "--consent", "--step", "0:answer:Action__OK",
                "--step", "0:answer:Action__Accept", "--speed", "max"},
               errFile());
    EXPECT_EQ(next.finish(), 0) << next.output() << errText();
    const auto log = platform::files::read(data() / "Documents" / "Korvane.log").value_or("");
    EXPECT_NE(log.find("A rescue folder is left of an earlier run"), std::string::npos) << log;
  }
}

// The data folder renamed while the host records: the run ends with the store's status, and no
// writer (settings, widgets, analytics, log, previews) makes anything at the old path again.
TEST_F(KorvaneHostTest, ADataFolderRenamedWhileRecordingIsNotMadeAgain) {
  Child child(recordingRun(), errFile());
  ASSERT_NO_FATAL_FAILURE(waitForStoredPoints(child, 10));
  std::filesystem::rename(data(), folder / "renamed");
  EXPECT_EQ(child.finish(), 8) << child.output() << errText();
  EXPECT_FALSE(std::filesystem::exists(data())) << errText();
  EXPECT_TRUE(std::filesystem::exists(folder / "renamed" / "Documents" / "TrackedRoutes.sqlite"));
}

TEST_F(KorvaneHostTest, ColdLaunchByDeepLinkRecordsPausesAndSavesTheTrip) {
  Child child(korvane::testing_support::recordSampleTrip(data(), kSample), errFile());
  ASSERT_EQ(child.finish(), 0) << child.output() << errText();
  EXPECT_TRUE(child.saw("launched phone first-launch"));
  EXPECT_TRUE(child.saw("open-url widget://startRecording accepted"));
  EXPECT_TRUE(child.saw("state 1 route"));
  EXPECT_TRUE(child.saw("state 2 route"));
  EXPECT_TRUE(child.saw("answered Action__Save"));
  EXPECT_TRUE(child.saw("answered Action__OK"));
  // Each alert is printed once as it shows, before its answer: what scripts read of it.
  const std::string out = child.output();
  const std::string savedAlert = "alert \"\" (Your trip was saved.) with actions \"OK\"\n";
  const auto told = out.find(savedAlert);
  ASSERT_NE(told, std::string::npos) << out;
  EXPECT_EQ(out.find("(Your trip was saved.)", told + savedAlert.size()), std::string::npos) << out;
  EXPECT_LT(told, out.find("answered Action__OK")) << out;
  EXPECT_TRUE(child.saw("saved 1 state 0")) << child.output();
  // The saved trip is in the store with its points; the crash-recovery copy is gone.
  EXPECT_EQ(rows(store(), "RouteInfo"), 1);
  EXPECT_GT(rows(store(), "RoutePoint"), 100);
  EXPECT_EQ(rows(store(), "RouteInfoInterrupted"), 0);
}

// SIGTERM right after the user chose Save, while the alert that follows is up or still to come:
// the trip is stored before the run ends, so the run may exit 0, and the next launch finds it
// saved, with nothing left to recover.
TEST_F(KorvaneHostTest, AStopRightAfterSaveLeavesTheTripSaved) {
  for (const char* device : {"phone", "tablet"}) {
    SCOPED_TRACE(device);
    std::filesystem::remove_all(data());
    {
      // Twenty times real time and a long run, so the host is still running when stopped.
      Child child(
          samplePlayedRun({"--device", device, "--step", "0:open-url:widget://startRecording",
                           "--step", "40:open-url:widget://pauseRecording", "--step",
                           "41:open-url:widget://endRecording", "--step", "42:answer:Action__Save",
                           "--run-for", "100000"}),
          errFile());
      ASSERT_TRUE(child.waitFor("answered Action__Save")) << child.output() << errText();
      child.terminate();
      EXPECT_EQ(child.finish(), 0) << child.output() << errText();
      EXPECT_TRUE(child.saw("saved 1 state 0")) << child.output();
    }
    EXPECT_EQ(rows(store(), "RouteInfo"), 1);
    EXPECT_GT(rows(store(), "RoutePoint"), 2);
    EXPECT_EQ(rows(store(), "RouteInfoInterrupted"), 0);
    Child next({"--device", device, "--data-dir", data().string(), "--consent", "--answer",
                "Action__Accept", "--speed", "max"},
               errFile());
    EXPECT_EQ(next.finish(), 0) << next.output() << errText();
    EXPECT_TRUE(next.saw("saved 1 state 0")) << next.output();
    EXPECT_FALSE(next.saw("state 2")) << "nothing comes back paused";
  }
}

TEST_F(KorvaneHostTest, ATenYearGapRecordedAtMaxSpeedEndsAndTheTripCoversIt) {
  // Five fixes a second apart, ten years without any, five more: the replay's clock jumps the
  // gap in one go while the recorder's one-second timer runs.
  {
    std::ofstream gpx(folder / "gap.gpx");
    gpx << R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)"
        << "<trk><trkseg>";
    for (const char* year : {"2024", "2034"}) {
      for (int second = 0; second < 5; ++second) {
        gpx << R"(<trkpt lat=")" << 47.0 + second * 1e-4 << R"(" lon="8.5"><time>)" << year
            << "-05-01T10:00:0" << second << "Z</time><speed>11</speed></trkpt>";
      }
    }
    gpx << "</trkseg></trk></gpx>";
  }
  // The track's duration: 2024-05-01 to 2034-05-01 is 3652 days (two leap days), plus 4 s.
  const double firstToLast = 3652 * 86400.0 + 4;
  const std::string pause = std::to_string(static_cast<long long>(firstToLast + 5));
  const std::string end = std::to_string(static_cast<long long>(firstToLast + 6));
  std::vector<std::string> arguments{
      "--data-dir", data().string(),
      "--replay",   (folder / "gap.gpx").string(),
      "--run-for",  std::to_string(static_cast<long long>(firstToLast + 20))};
  for (const char* a : {"--consent", "--answer", "Action__Accept", "--open-url",
                        "widget://startRecording", "--speed", "max", "--answer", "Action__Save",
                        "--answer", "Action__OK", "--open-url", "widget://pauseRecording"}) {
    arguments.push_back(a);
  }
  for (const std::string& a : {std::string("--at"), pause, std::string("--open-url"),
                               std::string("widget://endRecording"), std::string("--at"), end}) {
    arguments.push_back(a);
  }
  Child child(arguments, errFile());
  ASSERT_EQ(child.finish(), 0) << child.output() << errText();
  EXPECT_TRUE(child.saw("saved 1 state 0")) << child.output();
  // The saved trip's time runs from the start at launch to the end: the whole track, gap and
  // all, and the few seconds before its first fix and after its last.
  const double allTime = queryNumber(store(), "SELECT stoppedTime + travelledTime FROM RouteInfo");
  EXPECT_GE(allTime, firstToLast);
  EXPECT_LE(allTime, firstToLast + 6);
  EXPECT_EQ(rows(store(), "RoutePoint"), 10);
}

TEST_F(KorvaneHostTest, ASecondRunAfterAKillMidTripRecoversAndContinues) {
  std::string routeLine;
  {
    Child first(
        {"--data-dir", data().string(), "--consent", "--answer", "Action__Accept", "--open-url",
         "widget://startRecording", "--replay", kSample, "--speed", "20", "--run-for", "3000"},
        errFile());
    while (auto line = first.readLine()) {
      if (line->rfind("state 1 route", 0) == 0) routeLine = *line;
      if (*line == "points 40") break;  // well into the trip
    }
    ASSERT_FALSE(routeLine.empty()) << first.output() << errText();
    first.killHard();
  }
  EXPECT_EQ(rows(store(), "RouteInfoInterrupted"), 1);
  const long long pointsAtKill = rows(store(), "RoutePointInterrupted");
  EXPECT_GT(pointsAtKill, 0);

  Child second({"--data-dir", data().string(), "--answer", "Action__Accept", "--replay", kSample,
                "--speed", "max", "--run-for", "60"},
               errFile());
  ASSERT_EQ(second.finish(), 0) << second.output() << errText();
  EXPECT_FALSE(second.saw("launched phone first-launch"));
  // The interrupted trip is back, recording, under its identifier, and it grows.
  EXPECT_TRUE(second.saw(routeLine)) << routeLine << "\n" << second.output();
  EXPECT_GT(rows(store(), "RoutePointInterrupted"), pointsAtKill);
}

/// A few pixels of a screenshot: the right size and more than one colour.
void expectRealImage(const std::filesystem::path& file, int width, int height) {
  auto image = platform::Image::readPNG(file);
  ASSERT_TRUE(image) << file;
  EXPECT_EQ(image->pixelWidth(), width) << file;
  EXPECT_EQ(image->pixelHeight(), height) << file;
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < height; y += height / 16) {
    for (int x = 0; x < width; x += width / 8) {
      const auto c = image->pixel(x, y);
      colours.insert({static_cast<int>(c.red * 255), static_cast<int>(c.green * 255),
                      static_cast<int>(c.blue * 255)});
    }
  }
  EXPECT_GT(colours.size(), 1u) << file << " is one flat colour";
}

std::vector<std::filesystem::path> screenshots(const std::filesystem::path& folder,
                                               const std::string& word) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(word) != std::string::npos) found.push_back(entry);
  }
  return found;
}

TEST_F(KorvaneHostTest, ScreenshotsOfLaunchWelcomeAndTabsOnPhoneAndTablet) {
  const auto phoneShots = folder / "phone";
  {
    Child child(
        {"--data-dir", data().string(), "--screenshots", phoneShots.string(), "--run-for", "3"},
        errFile());
    ASSERT_EQ(child.finish(), 0) << child.output() << errText();
  }
  ASSERT_FALSE(screenshots(phoneShots, "Welcome").empty() &&
               screenshots(phoneShots, "Onboarding").empty());
  for (const auto& shot : screenshots(phoneShots, "")) expectRealImage(shot, 1170, 2532);

  const auto padShots = folder / "tablet";
  {
    Child child(
        {"--device", "tablet", "--data-dir", (folder / "pad").string(), "--consent",
         "--screenshots", padShots.string(), "--answer", "Action__Accept", "--run-for", "3"},
        errFile());
    ASSERT_EQ(child.finish(), 0) << child.output() << errText();
  }
  ASSERT_FALSE(screenshots(padShots, "MainTabBarController").empty()) << "no tab screenshot";
  for (const auto& shot : screenshots(padShots, "")) expectRealImage(shot, 1640, 2360);
}

/// How many of a 10-pixel grid from (left, top) to (right, bottom) are dark, and their colours.
struct AreaLook {
  int dark = 0;
  int samples = 0;
  std::size_t colours = 0;
};
AreaLook lookOf(const platform::Image& image, int left, int top, int right, int bottom) {
  AreaLook look;
  std::set<std::tuple<int, int, int>> colours;
  for (int y = top; y < bottom; y += 10) {
    for (int x = left; x < right; x += 10) {
      const auto c = image.pixel(x, y);
      colours.insert({static_cast<int>(c.red * 255), static_cast<int>(c.green * 255),
                      static_cast<int>(c.blue * 255)});
      ++look.samples;
      if (c.red + c.green + c.blue < 1.5) ++look.dark;
    }
  }
  look.colours = colours.size();
  return look;
}

// At --speed max app time outruns the picture a save starts drawing off the main thread; the
// screenshot step waits for it, so the saved trip's card shows its picture in every run, however
// busy the machine is (the runs go at once, and load it themselves).
TEST_F(KorvaneHostTest, ATripSavedAMomentAgoShowsItsPictureInTheTripLogAtMaxSpeed) {
  constexpr int kRuns = 5;
  const auto shotsOf = [&](int run) { return folder / ("shots-" + std::to_string(run)); };
  std::vector<std::unique_ptr<Child>> children;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::string> arguments{"--device",
                                       "tablet",
                                       "--data-dir",
                                       (folder / ("data-" + std::to_string(run))).string(),
                                       "--replay",
                                       kSample,
                                       "--speed",
                                       "max",
                                       "--consent",
                                       "--run-for",
                                       "132",
                                       "--screenshots",
                                       shotsOf(run).string()};
    for (const char* step :
         {"0:answer:Action__Accept", "0:open-url:widget://startRecording", "1:tab:1",
          "120:open-url:widget://pauseRecording", "125:open-url:widget://endRecording",
          "125:answer:Action__Save", "125:answer:Action__OK", "130:tab:0", "131:screenshot:log"}) {
      arguments.insert(arguments.end(), {"--step", step});
    }
    children.push_back(
        std::make_unique<Child>(arguments, folder / ("stderr-" + std::to_string(run) + ".txt")));
  }
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_EQ(children[run]->finish(), 0) << children[run]->output();
    const auto shots = screenshots(shotsOf(run), "-log");
    ASSERT_EQ(shots.size(), 1u);
    const auto image = platform::Image::readPNG(shots.front());
    ASSERT_TRUE(image);
    // The first card's picture on the 820 x 1180-point tablet (2 pixels a point): a dark map
    // with the coloured route and its flags; a card without it is one white.
    const AreaLook look = lookOf(*image, 60, 420, 780, 790);
    EXPECT_GT(look.dark, look.samples / 2) << shots.front();
    EXPECT_GT(look.colours, 3u) << shots.front();
  }
}

}  // namespace
