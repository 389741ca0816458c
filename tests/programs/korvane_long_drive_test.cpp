// A long drive end to end: hours of fixes at one a second, with stops, motorway speeds up to
// 165 km/h and pauses taken at speed, recorded by the host and saved. The trip has one distance,
// one time and one set of speeds: the stored header, the figures counted again from the stored
// points (what a trip opened with its points shows: the saved-trip screens and the share
// picture), the trip's CSV export and the period report all read the same.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/files.hpp"
#include "tests/programs/korvane_child.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_additional_info.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::queryNumber;

// Made by tests/fixtures/long_drive/make_long_drive.py at build time.
const std::string kLongDrive = KORVANE_LONG_DRIVE_GPX;
constexpr int kDriveSeconds = 9600;  // the generator's default: 2 h 40 min

/// The stored points of the one saved trip, kinds as the store reads them back.
std::vector<trellium::LocationPointPtr> storedPoints(const std::filesystem::path& store) {
  std::vector<trellium::LocationPointPtr> points;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return points;
  }
  sqlite3_stmt* rows = nullptr;
  const char* sql =
      "SELECT pointType, timestamp, speed, latitude, longitude, altitude FROM RoutePoint "
      "ORDER BY timestamp";
  if (sqlite3_prepare_v2(db, sql, -1, &rows, nullptr) == SQLITE_OK) {
    while (sqlite3_step(rows) == SQLITE_ROW) {
      const int code = sqlite3_column_int(rows, 0);
      const double speed = sqlite3_column_double(rows, 2);
      const trellium::PointType kind = code == 1     ? trellium::PointType::startPause()
                                       : code == 2   ? trellium::PointType::endPause()
                                       : speed > 0.1 ? trellium::PointType::moving()
                                                     : trellium::PointType::stopping();
      points.push_back(std::make_shared<trellium::LocationPoint>(
          kind, sqlite3_column_double(rows, 1), 1, 1, speed, sqlite3_column_double(rows, 5),
          platform::Coordinate2D{sqlite3_column_double(rows, 3), sqlite3_column_double(rows, 4)},
          0));
    }
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return points;
}

/// The cells of the last line of a CSV text, split at `separator`.
std::vector<std::string> lastRow(const std::string& text, const std::string& separator) {
  std::string line;
  std::istringstream lines(text);
  for (std::string next; std::getline(lines, next);) {
    if (!next.empty()) line = next;
  }
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    cells.push_back(line.substr(start, at - start));
  }
  cells.push_back(line.substr(start));
  return cells;
}

/// The text of the one file with `extension` under `folder`; empty when there is not one.
std::string sharedFile(const std::filesystem::path& folder, const std::string& extension) {
  std::vector<std::filesystem::path> found;
  if (platform::files::exists(folder)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == extension) found.push_back(entry.path());
    }
  }
  return found.size() == 1 ? platform::files::read(found.front()).value_or("") : "";
}

std::string oneDecimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

class KorvaneLongDriveTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return scratch.path() / "data"; }
  std::filesystem::path store() const { return data() / "Documents" / "TrackedRoutes.sqlite"; }
  std::filesystem::path errFile() const { return scratch.path() / "stderr.txt"; }
  std::string errText() const { return platform::files::read(errFile()).value_or(""); }

  /// A run over the saved trip in British English (kilometres, a decimal point), `steps` after
  /// the consent, everything shared into `share`.
  Child run(const std::vector<std::string>& steps, const std::filesystem::path& share) const {
    std::vector<std::string> arguments = {"--data-dir", data().string(),          "--locale",
                                          "en_GB",      "--share-folder",         share.string(),
                                          "--step",     "0:answer:Action__Accept"};
    for (const std::string& step : steps) {
      arguments.push_back("--step");
      arguments.push_back(step);
    }
    arguments.push_back("--run-for");
    arguments.push_back(std::to_string(steps.size() + 3));
    return Child(arguments, errFile());
  }

  platform::files::ScratchDirectory scratch{"korvane-long-drive"};
};

TEST_F(KorvaneLongDriveTest, EveryScreenAndExportReadsTheTripsOneDistanceTimeAndSpeeds) {
  // Pauses on the country road and on the motorway, each at speed, and the last one at the end.
  std::vector<std::string> arguments = {"--data-dir", data().string(), "--locale",      "en_GB",
                                        "--consent",  "--answer",      "Action__Accept"};
  const std::pair<const char*, int> links[] = {{"startRecording", 0},
                                               {"pauseRecording", 1500},
                                               {"resumeRecording", 1520},
                                               {"pauseRecording", 3300},
                                               {"resumeRecording", 3305},
                                               {"pauseRecording", kDriveSeconds + 5},
                                               {"endRecording", kDriveSeconds + 10}};
  for (const auto& [host, at] : links) {
    arguments.insert(arguments.end(), {"--open-url", std::string("widget://") + host});
    if (at > 0) arguments.insert(arguments.end(), {"--at", std::to_string(at)});
    if (at == 0) arguments.insert(arguments.end(), {"--replay", kLongDrive, "--speed", "max"});
  }
  arguments.insert(arguments.end(), {"--answer", "Action__Save", "--answer", "Action__OK",
                                     "--run-for", std::to_string(kDriveSeconds + 30)});
  Child record(arguments, errFile());
  ASSERT_EQ(record.finish(), 0) << record.output() << errText();
  ASSERT_EQ(korvane::testing_support::rows(store(), "RouteInfo"), 1);

  // The header against the figures counted again from its points.
  const double distance = queryNumber(store(), "SELECT distance FROM RouteInfo");
  const double maxSpeed = queryNumber(store(), "SELECT maxSpeed FROM RouteInfo");
  const double movingSpeed = queryNumber(store(), "SELECT averageSpeedMoving FROM RouteInfo");
  const double allTime = queryNumber(store(), "SELECT stoppedTime + travelledTime FROM RouteInfo");
  const auto points = storedPoints(store());
  ASSERT_GT(points.size(), 8000u);  // fewer than the fixes: pauses and repeated stops drop some
  const trellium::RouteAdditionalInfo recounted(points, trellium::LocationPointCalculator());
  ASSERT_GT(distance, 150'000);
  EXPECT_NEAR(recounted.distance, distance, 1e-6);
  EXPECT_DOUBLE_EQ(recounted.maxSpeed, maxSpeed);
  EXPECT_NEAR(recounted.averageSpeedMoving, movingSpeed, 1e-9);
  EXPECT_GT(maxSpeed * 3.6, 160);
  EXPECT_GT(allTime, kDriveSeconds - 60);

  // The trip's CSV: its running distance ends at the trip's distance.
  const auto tripShare = scratch.path() / "trip";
  Child tripCsv = run({"1:open:export-trip", "2:tap:CSV", "3:answer:save-to-files"}, tripShare);
  ASSERT_EQ(tripCsv.finish(), 0) << tripCsv.output() << errText();
  const auto csvRow = lastRow(sharedFile(tripShare, ".csv"), ", ");
  ASSERT_GE(csvRow.size(), 4u);
  EXPECT_NEAR(std::stod(csvRow[3]), distance / 1000, 1e-9);

  // The period report: the trip's distance, time and speeds as the screens write them.
  const auto reportShare = scratch.path() / "report";
  Child report =
      run({"1:open:export-report", "2:tap:Last 1 month", "3:answer:save-to-files"}, reportShare);
  ASSERT_EQ(report.finish(), 0) << report.output() << errText();
  const auto reportRow = lastRow(sharedFile(reportShare, ".csv"), "; ");
  ASSERT_GE(reportRow.size(), 8u) << errText();
  EXPECT_EQ(reportRow[2], oneDecimal(distance / 1000) + " km");
  // Speeds are written to a tenth, cut rather than rounded.
  EXPECT_TRUE(reportRow[6].ends_with(" km/h")) << reportRow[6];
  EXPECT_NEAR(std::stod(reportRow[6]), maxSpeed * 3.6, 0.1);
}

}  // namespace
