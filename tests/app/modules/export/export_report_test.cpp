/*
 * Drives the trip report screen by tapping its rows, then reads the shared CSV back with Python's
 * own parser to check which trips are in it, their order and their local times. The fixture fixes
 * the clock, time zone and locale, and holds background jobs in a list instead of running them. A
 * test therefore opens the screen, taps a row, may look at the loading state, and calls finishJobs
 * before a share sheet can be expected. A counter records how often the screen asked to be closed.
 * The last test checks the period arithmetic directly, without a screen.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/common_cell.hpp"
#include "app/modules/export/export_report_view_controller.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"
#include "platform/ui/table_view.hpp"
#include "tests/app/modules/export/export_test_support.hpp"

namespace korvane {
namespace {

using platform::ActivityType;
using platform::Date;

// Times in Europe/Berlin (seconds since 2001-01-01 UTC); summer time began on 31 March 2024.
constexpr double kNow = 734868000;               // 2024-04-15 12:00:00 +0200
// From here to kNow is 2,718,000 seconds, 31 days and 11 hours and not 12, because the change to
// summer time drops an hour. Subtracting whole days of 86,400 seconds would therefore miss this
// midnight.
constexpr double kMonthAgoMidnight = 732150000;  // 2024-03-15 00:00:00 +0100
constexpr double kBeforeChange = 733482000;      // 2024-03-30 10:00:00 +0100
constexpr double kAfterChange = 733737600;       // 2024-04-02 10:00:00 +0200
constexpr double kInNewYork = 734428800;         // 2024-04-10 04:00 in New York, 10:00 in Berlin

/// The rows of a CSV file as Python's csv module reads it (";" with skipinitialspace).
std::vector<std::vector<std::string>> pythonCSV(const std::filesystem::path& file,
                                                const std::filesystem::path& scratch) {
  // The rows travel as JSON through a scratch file, so cells holding quotes, semicolons or line
  // breaks arrive unchanged.
  const auto out = scratch / "rows.json";
  const std::string command =
      "python3 -c \"import csv, json, sys; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=''), delimiter=';', "
      "skipinitialspace=True))))\" '" +
      file.string() + "' > '" + out.string() + "'";
  // A non-zero status means that python3 could not be run or the script failed, so these tests
  // need python3 on the path.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<std::vector<std::string>> rows;
  const auto document = platform::json::parse(storage_test::readBytes(out));
  for (const auto& row : platform::json::getArray(document)) {
    std::vector<std::string> cells;
    for (const auto& cell : platform::json::getArray(row))
      cells.push_back(platform::json::getString(cell));
    rows.push_back(std::move(cells));
  }
  return rows;
}

trellium::RoutePtr trip(double creationTime, const std::string& name) {
  auto route = storage_test::route(creationTime);
  route->setName(name);
  return route;
}

class ExportReportTest : public testing::ExportScreenFixture {
 protected:
  // Both overrides are process-wide, so the destructor has to undo them or later tests would run
  // in Berlin time.
  ExportReportTest() {
    platform::TimeZone::setCurrentOverride("Europe/Berlin");
    platform::Locale::setCurrentOverride("en_US");
    env.clock().set(Date{kNow});
  }
  ~ExportReportTest() override {
    // The fixture's own reference to the screen goes first, while the overrides are still in
    // force.
    screen.reset();
    platform::TimeZone::setCurrentOverride(std::nullopt);
    platform::Locale::setCurrentOverride(std::nullopt);
  }

  // May be called more than once in a test: it replaces the screen, but neither the close counter
  // nor the held jobs start afresh.
  void open(std::vector<trellium::RoutePtr> trips) {
    install(platform::DeviceProfile::phone());
    screen = ExportReportViewController::make(exportReportServices(), std::move(trips),
                                              [this] { ++closes; });
    screen->temporaryFolder = documents / "tmp";
    platform::files::createDirectories(screen->temporaryFolder);
    // Keeping the job instead of running it freezes the screen in its loading state until
    // finishJobs, so a test can look at that state or destroy the screen in between.
    screen->runInBackground = [this](std::function<void()> job) { held.push_back(std::move(job)); };
    present(screen);
    env.runUntilIdle();
  }
  // The row's centre is converted from table to window coordinates and tapped through the window,
  // so the touch takes the route of a real one. A job started by the tap is only held, not run,
  // when this returns.
  void tapRow(std::size_t row) {
    auto table = platform::requireOutlet(screen->tableView, "tableView");
    const platform::Rect r = table->rectForRow({0, row});
    window->tap(table->convert(platform::Point{r.midX(), r.midY()}, nullptr));
    env.runUntilIdle();
  }
  /// Runs the background jobs, then what they posted back.
  void finishJobs() {
    // The list is taken out before the loop, so a job that queues another adds to an empty list
    // and not to the one being walked. The clear is needed because a moved-from vector has no
    // guaranteed content.
    auto jobs = std::move(held);
    held.clear();
    for (auto& job : jobs) job();
    env.advance(1);
  }
  // Hides the base fixture's function of the same name and, unlike it, needs a sheet on show, so
  // callers assert sheet() first. An empty path means that the sheet offers no file.
  std::filesystem::path sharedFile() {
    for (const auto& item : sheet()->itemsFor(std::string(ActivityType::saveToFiles))) {
      if (const auto* file = std::get_if<platform::SharedFile>(&item)) return file->path;
    }
    return {};
  }

  std::shared_ptr<ExportReportViewController> screen;
  std::vector<std::function<void()>> held;
  int closes = 0;
};

TEST_F(ExportReportTest, TheFourRowsWithTheirNumbers) {
  open({trip(kAfterChange, "a")});
  auto table = platform::requireOutlet(screen->tableView, "tableView");
  ASSERT_EQ(table->numberOfRows(0), 4u);
  std::vector<std::string> titles;
  for (std::size_t row = 0; row < 4; ++row) {
    auto cell = std::dynamic_pointer_cast<CommonCell>(table->cellForRow({0, row}));
    ASSERT_TRUE(cell);
    titles.push_back(cell->titleLabel->text());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"All Trips", "Last 1 month", "Last 6 months",
                                              "Last 1 year"}));
  // The label keeps its unit singular, 6month, where the row title says 6 months. The next-but-one
  // test finds such a label in the file's name.
  EXPECT_EQ(ExportReportOption::lastMonth(6).kindLabel(), "6month");
  EXPECT_EQ(ExportReportOption::lastYear(1).kindLabel(), "1year");
  EXPECT_EQ(ExportReportOption::all().kindLabel(), "full");
}

// The texts are English in every locale, and count as English does: never "Last 1 months".
TEST_F(ExportReportTest, RowTitlesCountInTheTextsLanguageWhateverTheLocale) {
  for (const char* locale : {"en_US", "de_DE", "ja_JP", "ar_EG"}) {
    platform::Locale::setCurrentOverride(locale);
    std::vector<std::string> titles;
    for (const auto& option : ExportReportOperator::options()) titles.push_back(option.title());
    EXPECT_EQ(titles, (std::vector<std::string>{"All Trips", "Last 1 month", "Last 6 months",
                                                "Last 1 year"}))
        << locale;
  }
}

// The last month on 15 April starts at midnight on 15 March: a trip at that instant is in, one a
// second earlier is out; the report runs oldest first with local times on both sides of the
// change to summer time, also for a trip recorded in another zone.
TEST_F(ExportReportTest, TheLastMonthThroughTheScreenReadBackByPython) {
  // The trips go in newest first, so the oldest-first order expected below cannot come from merely
  // keeping the input order.
  open({trip(kInNewYork, "New York"), trip(kAfterChange, "After"), trip(kBeforeChange, "Before"),
        trip(kMonthAgoMidnight, "Midnight"), trip(kMonthAgoMidnight - 1, "Too early")});
  tapRow(1);
  // Still loading, because the job is held until the next line.
  EXPECT_TRUE(screen->isLoading());
  finishJobs();
  EXPECT_FALSE(screen->isLoading());
  ASSERT_TRUE(sheet());
  const auto file = sharedFile();
  ASSERT_FALSE(file.empty());
  EXPECT_NE(file.filename().string().find("korvane_1monthreport_"), std::string::npos);
  const auto rows = pythonCSV(file, documents);
  ASSERT_EQ(rows.size(), 5u);  // the header and four trips
  std::vector<std::string> names;
  for (std::size_t i = 1; i < rows.size(); ++i) names.push_back(rows[i].at(0));
  EXPECT_EQ(names, (std::vector<std::string>{"Midnight", "Before", "After", "New York"}));
  EXPECT_EQ(rows[1].at(1).substr(0, 8), "3/15/24,");
  // Rows 2 to 4 all have to read 10:00, though the offset differs between them. A fixed +0200
  // would show the trip before the change at 11:00, a fixed +0100 the later ones at 9:00, and New
  // York's own time would give 4:00.
  for (std::size_t i = 2; i < rows.size(); ++i) {
    EXPECT_NE(rows[i].at(1).find("10:00"), std::string::npos) << rows[i].at(1);
  }
  EXPECT_EQ(rows[2].at(1).substr(0, 8), "3/30/24,");
  EXPECT_EQ(rows[3].at(1).substr(0, 7), "4/2/24,");

  // Cancelling leaves the screen open; completing a share closes it.
  sheet()->cancel();
  env.advance(1);
  EXPECT_EQ(closes, 0);
  tapRow(0);
  finishJobs();
  ASSERT_TRUE(sheet());
  sheet()->complete(std::string(ActivityType::saveToFiles));
  env.advance(1);
  EXPECT_EQ(closes, 1);
}

TEST_F(ExportReportTest, NoTripsAtAllCloseAfterOkNoneInThePeriodStay) {
  open({});
  auto shown = alert();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->message(), "There are no trips in this period.");
  answer(LocalizationKey::actionOK);
  EXPECT_EQ(closes, 1);

  // The count stays at 1 from the first half, so the same value further down means that this
  // second screen did not close.
  open({trip(kMonthAgoMidnight - 1, "Too early")});
  EXPECT_FALSE(alert());
  tapRow(1);
  ASSERT_TRUE(alert());
  // The empty period is noticed before a job is queued, so there is nothing to finish.
  EXPECT_TRUE(held.empty());
  answer(LocalizationKey::actionOK);
  EXPECT_EQ(closes, 1);  // the screen stays
  EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(ExportReportTest, ClosingBeforeTheJobEndsDoesNothing) {
  open({trip(kAfterChange, "After")});
  tapRow(0);
  ASSERT_EQ(held.size(), 1u);
  std::weak_ptr<ExportReportViewController> weak = screen;
  // The fixture, the window and the navigation controller each may keep the screen alive, so all
  // three let go.
  screen.reset();
  window.reset();
  navigation.reset();
  env.runUntilIdle();
  // The job is still in the held list at this point, so the expired pointer proves that it does
  // not own the screen.
  EXPECT_TRUE(weak.expired());
  finishJobs();  // the report is written; nobody is left to share it
  EXPECT_EQ(closes, 0);
}

// The calendar is given its zone and locale explicitly, so this test needs no fixture or
// overrides.
TEST(ExportReportOptionTest, PeriodsStartAtMidnightByCalendarArithmetic) {
  const platform::Calendar berlin(platform::Locale("en_US"), platform::TimeZone("Europe/Berlin"));
  struct Case {
    const char* name;
    ExportReportOption option;
    double now;
    std::optional<double> start;
  };
  // A month before 31 March falls on a day that February lacks, so the start moves back to its
  // last day: 29 February in 2024 and 28 February in 2023, at midnight. All trips has no start.
  const Case cases[] = {
      {"31 March 2024, leap year", ExportReportOption::lastMonth(1), 733572000, 730854000},
      {"31 March 2023", ExportReportOption::lastMonth(1), 701949600, 699231600},
      {"15 April, over the change", ExportReportOption::lastMonth(1), kNow, kMonthAgoMidnight},
      {"all trips", ExportReportOption::all(), kNow, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto start = c.option.startDate(berlin, Date{c.now});
    // Stops before the comparison below when only one side has a start, so the expected value is
    // never read while empty.
    ASSERT_EQ(start.has_value(), c.start.has_value()) << c.name;
    if (start) {
      EXPECT_EQ(start->sinceReferenceDate, *c.start) << c.name;
    }
  }
}

}  // namespace
}  // namespace korvane
