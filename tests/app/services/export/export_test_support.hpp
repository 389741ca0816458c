#pragma once

// Trips, peers and file helpers shared by the export tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace korvane::testing {

inline const platform::Locale kEnglish("en_US");
inline const platform::TimeZone kBerlin("Europe/Berlin");

/// 2023-07-13 10:11:12 in Berlin (summer time, +02:00), seconds since 2001.
inline constexpr double kSummerCreation = 1689235872.0 - 978307200.0;

struct PointSpec {
  trellium::PointType type;
  double secondsAfterCreation;
  double latitude;
  double longitude;
  double altitude;  // metres
  double speed;     // m/s
  double horizontalAccuracy = 5;
};

inline trellium::RoutePtr makeRoute(double creationTime, std::string name,
                                    const std::vector<PointSpec>& specs) {
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  auto route = std::make_shared<trellium::Route>(
      calculator, trellium::RouteAdditionalInfo(), std::make_shared<trellium::RouteTimeInfo>(),
      std::vector<trellium::LocationPointPtr>{}, creationTime,
      platform::DateFormatter("MMM dd, yyyy hh:mm:ss a", kEnglish, kBerlin));
  std::vector<trellium::LocationPointPtr> points;
  for (const PointSpec& row : specs) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        row.type, creationTime + row.secondsAfterCreation, 3, row.horizontalAccuracy, row.speed,
        row.altitude, platform::Coordinate2D{row.latitude, row.longitude}, 90));
  }
  route->setPoints(std::move(points));
  route->setName(std::move(name));
  return route;
}

/// The name every format must carry safely: markup characters, quotes and non-ASCII letters.
inline const std::string kAwkwardName = "Tom & Jerry's <Fahrt> \"Grüße\" Ærø";

/// A summer trip through Berlin with a pause, a point taken 0.4 s before the trip's creation
/// time, a point at 59.9 s, an hour-long leg and a speed that needs the exponent form.
inline trellium::RoutePtr pausedTrip(std::string name = kAwkwardName) {
  using trellium::PointType;
  return makeRoute(kSummerCreation, std::move(name),
                   {
                       {PointType::moving(), -0.4, 52.520008, 13.404954, 34.5, 10.0},
                       {PointType::moving(), 59.9, 52.5205, 13.4055, 35.25, 12.5, 4.5},
                       {PointType::startPause(), 61, 52.5206, 13.4057, 35.0, 0.0},
                       {PointType::endPause(), 300, 52.5301, 13.4101, 36.0, 0.0},
                       {PointType::moving(), 3725, 52.54, 13.42, -1.5, 25.0},
                       {PointType::stopping(), 3726.75, 52.5400001, 13.42, -1.5, 0.00001},
                   });
}

/// The command's standard output and exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.output.append(buffer, read);
  result.status = ::pclose(pipe);
  return result;
}

/// Fails the calling test with a clear message when a peer program is missing.
inline ::testing::AssertionResult hasProgram(const std::string& name) {
  if (run("command -v " + name + " >/dev/null 2>&1").status == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the peer program '" << name
         << "' is not installed; scripts/setup installs it (packages gpsbabel, libxml2-utils, "
            "python3)";
}

inline std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(KORVANE_SOURCE_DIR) / "tests/fixtures/export" / name;
}

/// Compares `text` with a golden file; with KORVANE_UPDATE_GOLDEN set, writes it instead.
inline ::testing::AssertionResult matchesGolden(const std::string& text, const std::string& name) {
  const std::filesystem::path file = fixture(name);
  if (std::getenv("KORVANE_UPDATE_GOLDEN") != nullptr) {
    platform::files::writeAtomically(file, text);
    return ::testing::AssertionSuccess();
  }
  const std::optional<std::string> golden = platform::files::read(file);
  if (!golden) return ::testing::AssertionFailure() << "missing golden file " << file;
  if (*golden == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " differs from its golden file.\n--- golden\n"
                                       << *golden << "\n--- written\n"
                                       << text;
}

}  // namespace korvane::testing

#include "tests/tracking/unit_titles.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::testing {

/// A unit setting the test changes at will.
struct FixedUnitsSettings final : trellium::IUnitsSettings {
  trellium::Units units = trellium::Units::km;
  trellium::Units speedUnitType() const override { return units; }
};

using trellium::testing::unitTitles;

/// Reads a CSV file with python3's csv module (the standard reader spreadsheets agree with) and
/// returns its rows as JSON text, or the reader's complaint.
inline CommandResult readCsv(const std::filesystem::path& file, char delimiter) {
  const std::string script =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], skipinitialspace=True,"
      " strict=True))))\n";
  return run("python3 -c \"" + script + "\" " + quoted(file) + " '" + delimiter + "' 2>&1");
}

}  // namespace korvane::testing
