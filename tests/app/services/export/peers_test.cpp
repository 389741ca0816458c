// Real readers take our files: xmllint for well-formed XML, gpsbabel reading GPX and KML back,
// python3's csv module for the CSV export.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "app/services/export/route_exporter.hpp"
#include "export_test_support.hpp"

namespace korvane {
namespace {

using namespace korvane::testing;

// gpsbabel's "unicsv" rows: No,Latitude,Longitude,Name,Altitude[,Date,Time].
struct BabelPoint {
  double latitude = 0;
  double longitude = 0;
  std::string utcTime;  // "2023/07/13,08:11:11", empty when the format has no times
};

// Turns the track into waypoints, which is what unicsv writes, and drops the track itself. With
// utc=0 the times come out in UTC, whatever the zone of the machine that runs the test.
std::vector<BabelPoint> readBack(const std::string& format, const std::filesystem::path& file) {
  const CommandResult result = run("gpsbabel -i " + format + " -f " + quoted(file) +
                                   " -x transform,wpt=trk,del -o unicsv,utc=0 -F -");
  // An ASSERT cannot be used in a function that returns a value. After a failure the parsing goes
  // on, and the callers' comparison of the number of points catches missing rows.
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<BabelPoint> points;
  std::stringstream stream(result.output);
  std::string line;
  std::getline(stream, line);  // header
  // The header decides whether there are times at all; a format without them leaves utcTime empty.
  const bool hasTime = line.find("Date,Time") != std::string::npos;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // unicsv ends lines with CRLF
    std::vector<std::string> cells;
    // The split knows nothing of quotes, so it depends on cells that hold no comma themselves.
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() < 3) continue;
    BabelPoint point{std::stod(cells[1]), std::stod(cells[2]), ""};
    // The comma is put back between date and time so that the text has the pattern of the
    // formatter the GPX test compares it with.
    if (hasTime && cells.size() >= 7) point.utcTime = cells[5] + "," + cells[6];
    points.push_back(point);
  }
  return points;
}

// Trips that exercise the readers: pauses, awkward names, control characters and bytes that are
// not UTF-8, a winter trip in a zone west of Greenwich, and one without points.
std::vector<trellium::RoutePtr> trips() {
  using trellium::PointType;
  // 200 days before 13 July 2023 is 25 December 2022, when Berlin is at +01:00, so kBerlin is
  // tried at both of its offsets.
  return {
      pausedTrip(),
      pausedTrip(std::string("bad\x01 \xff name\nwith line & <tag>")),
      makeRoute(kSummerCreation - 200 * 86400, "Winter > West",
                {{PointType::moving(), 0, -33.9, -70.6, 500, 3},
                 {PointType::startPause(), 10, -33.90001, -70.60001, 501, 0},
                 {PointType::endPause(), 4000, -33.91, -70.61, 502, 0},
                 {PointType::moving(), 4001.5, -33.9100001, -70.6100001, 503, 0.00002}}),
      makeRoute(kSummerCreation, "", {}),
  };
}

// GoogleTest builds a new fixture for every test, so the folder and the counter start afresh each
// time and no test sees the files of another.
class PeersTest : public ::testing::Test {
 protected:
  // Exports through the real RouteExporter and returns the path of the file. The counter gives
  // each export its own prefix, korvane_0_, korvane_1_ and so on, so trips with equal names and
  // times do not meet in one file name.
  std::filesystem::path exportWith(std::shared_ptr<const RouteExportStrategy> strategy,
                                   const trellium::Route& route) {
    const RouteExporter exporter("korvane_" + std::to_string(counter++) + "_", std::move(strategy),
                                 kEnglish, kBerlin);
    const auto outcome = exporter.exportRoute(route, folder.path());
    EXPECT_TRUE(outcome.ok());
    return outcome.value();
  }

  platform::files::ScratchDirectory folder{"korvane-peers-test"};
  int counter = 0;
};

TEST_F(PeersTest, XmllintAcceptsEveryGpxAndKml) {
  ASSERT_TRUE(hasProgram("xmllint"));
  for (const trellium::RoutePtr& route : trips()) {
    for (const std::shared_ptr<const RouteExportStrategy>& strategy :
         std::vector<std::shared_ptr<const RouteExportStrategy>>{
             std::make_shared<GPXExportStrategy>(kBerlin),
             std::make_shared<KMLExportStrategy>(kEnglish, kBerlin)}) {
      const std::filesystem::path file = exportWith(strategy, *route);
      // run() captures standard output only, so the error stream is joined to it to show xmllint's
      // complaint when the check fails.
      const CommandResult result = run("xmllint --noout " + quoted(file) + " 2>&1");
      EXPECT_EQ(result.status, 0) << file << "\n" << result.output;
    }
  }
}

// A parser turns a bare CR or CRLF into LF, so the second name survives only if the files write
// its carriage returns as character references.
TEST_F(PeersTest, XmllintReadsTheNamesBackAsTyped) {
  ASSERT_TRUE(hasProgram("xmllint"));
  struct Case {
    std::shared_ptr<const RouteExportStrategy> strategy;
    const char* nameParent;  // the element whose "name" child holds the trip's name
  };
  const Case cases[] = {{std::make_shared<GPXExportStrategy>(kBerlin), "trk"},
                        {std::make_shared<KMLExportStrategy>(kEnglish, kBerlin), "Placemark"}};
  // Carriage returns must not come back as line feeds.
  for (const std::string& name : {kAwkwardName, std::string("Return\rhere\r\nand\nthere\r")}) {
    for (const Case& c : cases) {
      const std::filesystem::path file = exportWith(c.strategy, *pausedTrip(name));
      // The elements are matched by local-name() because a plain XPath name does not match an
      // element in a default namespace. The error stream is left out here, since the output must
      // equal the name exactly.
      const CommandResult result =
          run(std::string("xmllint --xpath 'string(//*[local-name()=\"") + c.nameParent +
              "\"]/*[local-name()=\"name\"])' " + quoted(file));
      ASSERT_EQ(result.status, 0);
      // The line feed at the end is xmllint's own, printed after the string result.
      EXPECT_EQ(result.output, name + "\n") << c.nameParent;
    }
  }
}

TEST_F(PeersTest, GpsbabelReadsOurGpxBackToTheSamePointsAndTimes) {
  ASSERT_TRUE(hasProgram("gpsbabel"));
  const platform::DateFormatter utc("yyyy/MM/dd,HH:mm:ss", platform::Locale("en_US_POSIX"),
                                    platform::TimeZone("UTC"));
  for (const trellium::RoutePtr& route : trips()) {
    const std::filesystem::path file =
        exportWith(std::make_shared<GPXExportStrategy>(kBerlin), *route);
    const std::vector<BabelPoint> read = readBack("gpx", file);
    const auto& points = route->locationPointsArray();
    // This must stop the test on a mismatch, because the loop indexes both lists with the same i.
    // For the trip without points both sizes are 0.
    ASSERT_EQ(read.size(), points.size()) << file;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // One millionth of a degree of latitude is about 11 cm. It leaves room for rounding in
      // gpsbabel's text: 52.5400001 may come back as 52.54.
      EXPECT_NEAR(read[i].latitude, points[i]->coordinate().latitude, 1e-6) << i;
      EXPECT_NEAR(read[i].longitude, points[i]->coordinate().longitude, 1e-6) << i;
      // Fractions of a second are cut, not rounded. The first point of the paused trip, 0.4 s
      // before 08:11:12 UTC, must therefore read 08:11:11.
      EXPECT_EQ(read[i].utcTime, utc.string(platform::Date{std::floor(points[i]->timestamp())}))
          << route->name() << " point " << i;
    }
  }
}

TEST_F(PeersTest, GpsbabelReadsOurKmlBackToTheSamePoints) {
  ASSERT_TRUE(hasProgram("gpsbabel"));
  for (const trellium::RoutePtr& route : trips()) {
    // An empty "coordinates" element (a trip without points) is well-formed KML, but gpsbabel
    // reports it as malformed and invents one point at 0,0; xmllint covers that document.
    if (route->locationPointsArray().empty()) continue;
    const std::filesystem::path file =
        exportWith(std::make_shared<KMLExportStrategy>(kEnglish, kBerlin), *route);
    // Only positions are compared here. KML puts longitude before latitude, so a swapped pair
    // would show up at once as 13.4 against 52.5.
    const std::vector<BabelPoint> read = readBack("kml", file);
    const auto& points = route->locationPointsArray();
    ASSERT_EQ(read.size(), points.size()) << file;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(read[i].latitude, points[i]->coordinate().latitude, 1e-6) << i;
      EXPECT_NEAR(read[i].longitude, points[i]->coordinate().longitude, 1e-6) << i;
    }
  }
}

// Compares with EXPECT_EQ instead of a tolerance: each number must read back as the same double,
// even the speed of 0.00001. Units::si is chosen so that speed and altitude can be compared with
// the stored values without conversion.
TEST_F(PeersTest, AStandardCsvReaderReadsTheCsvExport) {
  ASSERT_TRUE(hasProgram("python3"));
  const trellium::RoutePtr route = pausedTrip();
  const std::filesystem::path file =
      exportWith(std::make_shared<CSVExportStrategy>(
                     CSVExportMeasureInfoDescription::forUnits(trellium::Units::si),
                     std::make_shared<trellium::LocationPointCalculator>(), kEnglish, kBerlin),
                 *route);
  const CommandResult read = readCsv(file, ',');
  ASSERT_EQ(read.status, 0) << read.output;
  const nlohmann::json rows = nlohmann::json::parse(read.output);
  const auto& points = route->locationPointsArray();
  // The extra row is the heading, which is why point i is found in row i + 1 below.
  ASSERT_EQ(rows.size(), points.size() + 1);
  EXPECT_EQ(rows[0][8], "Altitude (meters)");
  for (std::size_t i = 0; i < points.size(); ++i) {
    const nlohmann::json& row = rows[i + 1];
    // Cells 4 to 8 are indexed next, so a short row has to end the test here.
    ASSERT_EQ(row.size(), 9u) << row.dump();
    // Python's csv reader hands out every cell as a string, so the JSON holds texts and not
    // numbers.
    EXPECT_EQ(std::stod(row[4].get<std::string>()), points[i]->speed());
    EXPECT_EQ(std::stod(row[5].get<std::string>()), points[i]->coordinate().latitude);
    EXPECT_EQ(std::stod(row[6].get<std::string>()), points[i]->coordinate().longitude);
    EXPECT_EQ(std::stod(row[7].get<std::string>()), points[i]->horizontalAccuracy());
    EXPECT_EQ(std::stod(row[8].get<std::string>()), points[i]->altitude());
  }
}

}  // namespace
}  // namespace korvane
