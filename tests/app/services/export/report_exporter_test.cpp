/*
 * Checks the trip report, a CSV text with a heading and one row of ten cells for each trip, and
 * the file it is exported to. The trips are bare headers that carry only statistics, so the
 * expected cells can be worked out by hand. The fixture holds the unit setting, the average speed
 * choice and the clock that the exporter reads, and tests change the first two between reports.
 * Content is checked first as text, then the exported file with its folder, names and failure, and
 * at last the cells as Python's csv module sees them.
 */
#include "app/services/export/report_exporter.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "export_test_support.hpp"

namespace korvane {
namespace {

using namespace korvane::testing;
using trellium::RouteAdditionalInfo;

constexpr double kSentinel = RouteAdditionalInfo::kLargestValue;

// A stored trip header: statistics and times as given, no points.
trellium::RoutePtr header(std::string name, double distance, double maxSpeed, double averageSpeed,
                          double minElevation, double maxElevation, double allTime,
                          double stoppedTime, double creationTime = kSummerCreation) {
  // The statistics are passed by position, and the zeros fill the ones these tests do not set. The
  // moving time is not given: the report has to derive it as allTime less stoppedTime.
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(),
      RouteAdditionalInfo(distance, 0, 0, 0, 0, 0, maxSpeed, averageSpeed, minElevation,
                          maxElevation, 0, 0),
      std::make_shared<trellium::RouteTimeInfo>(0, allTime, stoppedTime),
      std::vector<trellium::LocationPointPtr>{}, creationTime,
      platform::DateFormatter("MMM dd, yyyy", kEnglish, kBerlin));
  route->setName(std::move(name));
  return route;
}

class ReportExporterTest : public ::testing::Test {
 protected:
  // The choice goes into a member because the callback reads it through this when a report is
  // made, not when the exporter is built. The exporter must therefore not outlive the fixture, and
  // a later call also changes the choice for exporters made before it.
  ReportExporter exporter(ReportAverageSpeed type = ReportAverageSpeed::moving) {
    averageSpeed = type;
    return ReportExporter(
        units, [this] { return averageSpeed; }, clock, nullptr, kEnglish, kBerlin);
  }

  std::shared_ptr<FixedUnitsSettings> settings = std::make_shared<FixedUnitsSettings>();
  // Shares the settings object with the fixture, so a test that assigns settings->units changes
  // the units of the next report.
  std::shared_ptr<trellium::UnitsProvider> units =
      std::make_shared<trellium::UnitsProvider>(settings, kEnglish, unitTitles());
  // Two days and one hour after the summer creation time, which is 15 Jul 2023 11:11:12 in Berlin;
  // the expected subjects and file names carry this time.
  std::shared_ptr<platform::VirtualClock> clock =
      std::make_shared<platform::VirtualClock>(platform::Date{kSummerCreation + 86400 * 2 + 3600});
  ReportAverageSpeed averageSpeed = ReportAverageSpeed::moving;
  platform::files::ScratchDirectory folder{"korvane-report-test"};
};

TEST_F(ReportExporterTest, ContentMatchesItsGoldenFile) {
  const std::vector<trellium::RoutePtr> routes = {
      // name with "; ", a real trip's statistics
      header("Home; work", 12345.6, 22.5, 13.75, 30.2, 99.9, 3725, 125),
      // a formula, an empty trip whose minimum elevation is still the sentinel
      header("=HYPERLINK(\"http://x\")", 0, 0, 0, kSentinel, 0, 0, 0),
      // a semicolon without a space, quotes, a line break and non-ASCII letters
      header("Ærø;\"Grüße\"\nline", 1999.99, 1, 1, -5, 5, 59, 0),
      // names starting with the other formula characters
      header("+1", 1, 1, 1, 0, 0, 1, 0),
      header("-1", 1, 1, 1, 0, 0, 1, 0),
      header("@me", 1, 1, 1, 0, 0, 1, 0),
  };
  EXPECT_TRUE(matchesGolden(exporter().content(routes), "report_km.csv"));
}

TEST_F(ReportExporterTest, CellsFollowTheUnitsAndTheAverageSpeedSetting) {
  struct Case {
    trellium::Units units;
    ReportAverageSpeed type;
    trellium::RoutePtr route;
    // Counted from 0: 2 is the distance, 3 the whole time, 4 the moving time, 7 the average speed,
    // 8 the highest and 9 the mean altitude.
    std::size_t cell;
    const char* text;
  };
  // Worked values: 100 m is 328.08 ft, cut to 328; 450007 s less 7 s stopped is 125 hours; 1000 m
  // in 100 s is 10 m/s or 36 km/h, while the stored 5 m/s gives 18 km/h, so the two kinds of
  // average cannot be mistaken for each other.
  const Case cases[] = {
      // distance, 1 digit cut toward zero: 1999.99 m is 1.9 km
      {trellium::Units::km, ReportAverageSpeed::moving, header("a", 1999.99, 0, 0, 0, 0, 1, 0), 2,
       "1.9 km"},
      // the mean altitude 99.9 m is cut to 99 m
      {trellium::Units::si, ReportAverageSpeed::moving, header("a", 0, 0, 0, 99.8, 100, 1, 0), 9,
       "99 m"},
      // feet for miles
      {trellium::Units::miles, ReportAverageSpeed::moving, header("a", 0, 0, 0, 0, 100, 1, 0), 8,
       "328 ft"},
      // durations with hours always shown
      {trellium::Units::si, ReportAverageSpeed::moving, header("a", 0, 0, 0, 0, 0, 3725, 0), 3,
       "01:02:05"},
      {trellium::Units::si, ReportAverageSpeed::moving, header("a", 0, 0, 0, 0, 0, 59, 0), 3,
       "00:00:59"},
      {trellium::Units::si, ReportAverageSpeed::moving, header("a", 0, 0, 0, 0, 0, 450007, 7), 4,
       "125:00:00"},
      // overall average speed: distance over all time, 0 with no time
      {trellium::Units::km, ReportAverageSpeed::overall, header("a", 1000, 0, 5, 0, 0, 100, 0), 7,
       "36.0 km/h"},
      {trellium::Units::km, ReportAverageSpeed::overall, header("a", 1000, 0, 5, 0, 0, 0, 0), 7,
       "0.0 km/h"},
      // moving average speed from the statistics
      {trellium::Units::km, ReportAverageSpeed::moving, header("a", 1000, 0, 5, 0, 0, 100, 0), 7,
       "18.0 km/h"},
      // an empty trip's sentinel minimum leaves the mean altitude empty, not 8.9e307
      {trellium::Units::si, ReportAverageSpeed::moving, header("a", 0, 0, 0, kSentinel, 0, 0, 0), 9,
       ""},
      // a value no trip can have is an empty cell too
      {trellium::Units::si, ReportAverageSpeed::moving,
       header("a", std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0, 0), 2, ""},
  };
  for (const Case& c : cases) {
    settings->units = c.units;
    const std::vector<trellium::RoutePtr> routes = {c.route};
    const std::string text = exporter(c.type).content(routes);
    // Drops the heading and keeps the only trip row. The last cell is compared exactly, so the
    // report must not end with a line break.
    const std::string line = text.substr(text.find('\n') + 1);
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Splitting at every separator works because the trips here are all named "a"; quoted cells
    // are left to the Python test.
    for (std::size_t at; (at = line.find("; ", start)) != std::string::npos; start = at + 2) {
      cells.push_back(line.substr(start, at - start));
    }
    // No separator follows the last cell, so it is added after the loop. When the mean altitude is
    // empty this adds an empty text, and the count stays at ten.
    cells.push_back(line.substr(start));
    ASSERT_EQ(cells.size(), 10u) << line;
    EXPECT_EQ(cells[c.cell], c.text) << line;
  }
}

TEST_F(ReportExporterTest, TheAverageSpeedSettingIsReadForEveryTrip) {
  int reads = 0;
  ReportExporter reportExporter(
      units,
      [&] { return ++reads == 1 ? ReportAverageSpeed::moving : ReportAverageSpeed::overall; },
      clock, nullptr, kEnglish, kBerlin);
  const std::vector<trellium::RoutePtr> routes = {header("a", 1000, 0, 5, 0, 0, 100, 0),
                                                  header("b", 1000, 0, 5, 0, 0, 100, 0)};
  const std::string text = reportExporter.content(routes);
  EXPECT_EQ(reads, 2);
  // The separators on both sides make sure a whole cell is matched and not the end of a longer
  // number.
  EXPECT_NE(text.find("; 18.0 km/h; "), std::string::npos) << text;
  EXPECT_NE(text.find("; 36.0 km/h; "), std::string::npos) << text;
}

TEST_F(ReportExporterTest, WritesAPrivateFileWithItsSubjectAndText) {
  const std::vector<trellium::RoutePtr> routes = {header("Home; work", 1, 1, 1, 0, 0, 1, 0)};
  const auto outcome = exporter().exportReport(routes, "6month", folder.path());
  ASSERT_TRUE(outcome.ok()) << outcome.error().description;
  const ReportExporter::Report& report = outcome.value();
  EXPECT_EQ(report.subject, "Korvane - 6month report 15 Jul 2023 11:11:12");
  EXPECT_EQ(report.text, "Korvane\n6month report\n15 Jul 2023 11:11:12");
  // The same time as in the subject, with underscores in place of the spaces and colons.
  EXPECT_EQ(report.file.filename(), "korvane_6monthreport_15_Jul_2023_11_11_12.csv");
  EXPECT_EQ(platform::files::read(report.file), exporter().content(routes));

  // The folder is new, inside the given one, with an unguessable name and mode 0700.
  const std::filesystem::path privateFolder = report.file.parent_path();
  EXPECT_EQ(privateFolder.parent_path(), folder.path());
  EXPECT_NE(privateFolder.filename().string().find("korvane_report_"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(privateFolder.c_str(), &info), 0);
  // The mask removes the file type bits that st_mode also holds. The folder's mode must match
  // exactly, while for the file below it is enough that group and others have no rights.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(report.file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);

  // A second report of the same second gets a folder of its own.
  const auto second = exporter().exportReport(routes, "6month", folder.path());
  ASSERT_TRUE(second.ok());
  // The time in the file name goes down to seconds only, so both files have the same name and just
  // the folder keeps the second from replacing the first.
  EXPECT_NE(second.value().file.parent_path(), privateFolder);
  EXPECT_EQ(second.value().file.filename(), report.file.filename());
}

TEST_F(ReportExporterTest, ALabelWithPathCharactersStaysInItsFolder) {
  const std::vector<trellium::RoutePtr> routes = {header("a", 1, 1, 1, 0, 0, 1, 0)};
  const auto outcome = exporter().exportReport(routes, "../../x/", folder.path());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.value().file.parent_path().parent_path(), folder.path());
  // Each of the three slashes became an underscore. Without them the dots are ordinary characters
  // of a single name and no longer lead out of the folder.
  EXPECT_EQ(outcome.value().file.filename(), "korvane_.._.._x_report_15_Jul_2023_11_11_12.csv");
}

TEST_F(ReportExporterTest, AFolderThatCannotBeWrittenIsAFailure) {
  struct Log final : trellium::ILogWriter {
    std::vector<std::string> lines;
    void write(trellium::LogPriority, std::string_view message) override {
      // The message is a view, so its characters are copied into a string that lasts after the
      // call.
      lines.emplace_back(message);
    }
  };
  auto log = std::make_shared<Log>();
  ReportExporter reportExporter(
      units, [] { return ReportAverageSpeed::moving; }, clock, log, kEnglish, kBerlin);
  const std::vector<trellium::RoutePtr> routes = {header("a", 1, 1, 1, 0, 0, 1, 0)};
  // The parent folder does not exist, and the exporter must report that instead of creating it;
  // the last check finds the scratch folder still empty.
  const auto outcome = reportExporter.exportReport(routes, "full", folder.path() / "missing");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().reason, ExportFailure::Reason::writingFile);
  EXPECT_EQ(outcome.error().error, std::errc::no_such_file_or_directory);
  ASSERT_EQ(log->lines.size(), 1u);
  // The log line has to name the report file, so that a failure can be traced to its report.
  EXPECT_NE(log->lines[0].find("korvane_fullreport_"), std::string::npos) << log->lines[0];
  EXPECT_TRUE(platform::files::list(folder.path()).empty());
}

TEST_F(ReportExporterTest, AStandardCsvReaderReadsTheIntendedCells) {
  ASSERT_TRUE(hasProgram("python3"));
  const std::vector<trellium::RoutePtr> routes = {
      header("Home; work", 12345.6, 22.5, 13.75, 30.2, 99.9, 3725, 125),
      header("=HYPERLINK(\"http://x\")", 0, 0, 0, kSentinel, 0, 0, 0),
      header("Ærø;\"Grüße\"\nline", 1999.99, 1, 1, -5, 5, 59, 0),
  };
  const auto outcome = exporter().exportReport(routes, "1year", folder.path());
  ASSERT_TRUE(outcome.ok());
  // Python's reader takes a single character as delimiter, so the space of each "; " is dropped by
  // skipinitialspace in readCsv.
  const CommandResult read = readCsv(outcome.value().file, ';');
  ASSERT_EQ(read.status, 0) << read.output;
  const nlohmann::json rows = nlohmann::json::parse(read.output);
  // The heading and three trips. The third name contains a line break, so the count is right only
  // if that cell is quoted.
  ASSERT_EQ(rows.size(), 4u) << read.output;
  for (const auto& row : rows) EXPECT_EQ(row.size(), 10u) << row.dump();
  EXPECT_EQ(rows[0][0], "Trip Name");
  EXPECT_EQ(rows[0][9], "Avg. Altitude");
  // The separator inside the name has become a plain space, while the semicolon without a space in
  // the third trip's name is kept.
  EXPECT_EQ(rows[1][0], "Home work");
  EXPECT_EQ(rows[1][2], "12.3 km");
  EXPECT_EQ(rows[1][3], "01:02:05");
  // 3725 s in all less 125 s stopped leaves 3600 s, exactly one hour.
  EXPECT_EQ(rows[1][4], "01:00:00");
  EXPECT_EQ(rows[1][5], "00:02:05");
  // 22.5 m/s times 3.6 is 81 km/h, and the moving average of 13.75 m/s gives 49.5 km/h.
  EXPECT_EQ(rows[1][6], "81.0 km/h");
  EXPECT_EQ(rows[1][7], "49.5 km/h");
  EXPECT_EQ(rows[1][8], "99 m");
  // The mean of 30.2 and 99.9 is 65.05, cut to whole metres.
  EXPECT_EQ(rows[1][9], "65 m");
  // The apostrophe in front makes a spreadsheet take the cell as text instead of running it as a
  // formula.
  EXPECT_EQ(rows[2][0], "'=HYPERLINK(\"http://x\")");
  EXPECT_EQ(rows[2][9], "");
  EXPECT_EQ(rows[3][0], "Ærø;\"Grüße\"\nline");
}

}  // namespace
}  // namespace korvane
