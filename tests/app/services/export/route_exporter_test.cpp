/*
 * Exports sample trips to files in a scratch folder and checks each file against what the
 * strategy's content() gives for the same trip. Points reach the exporter either inside the route
 * or through a feed that hands them over in pages and returns false when it cannot go on. Failures
 * come back in the outcome with a reason, and the listing of the folder then shows whether a
 * temporary file was left or an old one was lost. The last test drives the atomic output by
 * itself, without an exporter.
 */
#include "app/services/export/route_exporter.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>

#include "app/services/export/atomic_file_output.hpp"
#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "export_test_support.hpp"

namespace korvane {
namespace {

using namespace korvane::testing;

class RouteExporterTest : public ::testing::Test {
 protected:
  // Builds a new exporter for each call, so nothing carries over from one export to the next. The
  // English locale and the Berlin zone are fixed here because the expected file names spell out a
  // local date and time.
  RouteExporter exporter(std::shared_ptr<const RouteExportStrategy> strategy) {
    return RouteExporter("korvane_", std::move(strategy), kEnglish, kBerlin);
  }
  std::shared_ptr<const RouteExportStrategy> gpx = std::make_shared<GPXExportStrategy>(kBerlin);
  // The three strategies have different extensions, so a test can export one trip in each format
  // to the same folder without one file replacing another.
  std::vector<std::shared_ptr<const RouteExportStrategy>> everyFormat() const {
    return {std::make_shared<CSVExportStrategy>(
                CSVExportMeasureInfoDescription::forUnits(trellium::Units::km),
                std::make_shared<trellium::LocationPointCalculator>(), kEnglish, kBerlin),
            gpx, std::make_shared<KMLExportStrategy>(kEnglish, kBerlin)};
  }

  // The framework builds the fixture anew for each test, so the file counts below start from an
  // empty folder.
  platform::files::ScratchDirectory folder{"korvane-export-test"};
};

TEST_F(RouteExporterTest, NamesTheFileAfterTheCreationTimeAndWritesTheDocument) {
  const trellium::RoutePtr route = pausedTrip();
  for (const auto& strategy : everyFormat()) {
    const auto outcome = exporter(strategy).exportRoute(*route, folder.path());
    // This must stop the test on failure, because value() is read right after it.
    ASSERT_TRUE(outcome.ok()) << outcome.error().description;
    EXPECT_EQ(outcome.value(),
              folder.path() / ("korvane_13_Jul_2023_10_11_12" + strategy->fileExtension()));
    // Compares the whole document, so the streamed file and the string from content() must agree
    // to the last byte.
    EXPECT_EQ(platform::files::read(outcome.value()), strategy->content(*route));
  }
  EXPECT_EQ(platform::files::list(folder.path()).size(), 3u);  // no temporary file is left
}

TEST_F(RouteExporterTest, ASecondExportReplacesTheFirst) {
  const trellium::RoutePtr route = pausedTrip("first");
  ASSERT_TRUE(exporter(gpx).exportRoute(*route, folder.path()).ok());
  // The file name depends on the creation time and not on the trip's name, so the renamed trip
  // goes to the same path as before.
  route->setName("second");
  const auto outcome = exporter(gpx).exportRoute(*route, folder.path());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(platform::files::list(folder.path()).size(), 1u);
  EXPECT_NE(platform::files::read(outcome.value())->find("<name>second</name>"), std::string::npos);
}

// Hands `points` over in pages of `size`, fresh copies each, the way a store or a file read
// gives them; after `failAfter` pages it stops and reports that it could not read the rest.
RoutePointFeed pagedFeed(const std::vector<trellium::LocationPointPtr>& points, std::size_t size,
                         std::size_t failAfter = SIZE_MAX) {
  // The feed holds a reference to the points, so the vector must outlive it. The page size must be
  // above zero, or the loop would never advance.
  return [&points, size, failAfter](const std::function<void(RoutePointPage)>& take) {
    std::size_t pages = 0;
    for (std::size_t first = 0; first < points.size(); first += size) {
      // Compares before it counts: with failAfter 1 the first page is handed over and the second
      // is refused. If the points run out first, the feed ends with true and no failure is seen.
      if (pages++ == failAfter) return false;
      std::vector<trellium::LocationPointPtr> page;
      // The minimum cuts the last page short: 5 points in pages of 4 give one page of 4 and one of
      // 1.
      for (std::size_t i = first; i < std::min(points.size(), first + size); ++i) {
        page.push_back(std::make_shared<trellium::LocationPoint>(*points[i]));
      }
      take(page);
    }
    return true;
  };
}

// A trip from the list holds no points: they come from the store through a feed, as the trip
// export screen hands them over.
TEST_F(RouteExporterTest, ATripWithoutItsPointsIsWrittenFromTheFeed) {
  const trellium::RoutePtr full = pausedTrip();
  // Same creation time and name as the full trip but no points, so the document made from the
  // header and the feed can be compared with that of the full trip.
  const trellium::RoutePtr header = makeRoute(full->creationTime(), full->name(), {});
  int reads = 0;
  const RoutePointFeed stored = [&](const std::function<void(RoutePointPage)>& take) {
    ++reads;
    take(full->locationPointsArray());
    return true;
  };
  const auto outcome = exporter(gpx).exportRoute(*header, stored, folder.path());
  ASSERT_TRUE(outcome.ok());
  // One export may run the feed only once; a second pass would mean another full read of the
  // store.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(platform::files::read(outcome.value()), gpx->content(*full));
}

TEST_F(RouteExporterTest, PointsThatCannotBeReadGiveAFailureAndNoFile) {
  // Fails before it hands over a single page. The trip passed below has points of its own, so the
  // failure also shows that the exporter goes by the feed and does not fall back on them.
  const RoutePointFeed unreadable = [](const std::function<void(RoutePointPage)>&) {
    return false;
  };
  const auto outcome = exporter(gpx).exportRoute(*pausedTrip(), unreadable, folder.path());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().reason, ExportFailure::Reason::readingPoints);
  EXPECT_NE(outcome.error().description.find("points could not be read"), std::string::npos);
  EXPECT_TRUE(platform::files::list(folder.path()).empty());
}

TEST_F(RouteExporterTest, PagesOfPointsWriteTheSameDocumentAsTheWholeTrip) {
  const trellium::RoutePtr full = pausedTrip();
  const trellium::RoutePtr header = makeRoute(full->creationTime(), full->name(), {});
  for (const auto& strategy : everyFormat()) {
    // Pages of one point: the running distance and the separators cross every page.
    for (const std::size_t size : {1u, 4u, 100u}) {
      // Each page size writes to the same path again, so the read below sees the file of this
      // round only.
      const auto outcome = exporter(strategy).exportRoute(
          *header, pagedFeed(full->locationPointsArray(), size), folder.path());
      ASSERT_TRUE(outcome.ok()) << outcome.error().description;
      EXPECT_EQ(platform::files::read(outcome.value()), strategy->content(*full))
          << strategy->fileExtension() << " in pages of " << size;
    }
  }
}

TEST_F(RouteExporterTest, AFeedThatFailsPartWayGivesAFailureAndLeavesTheOldFile) {
  const trellium::RoutePtr full = pausedTrip();
  const auto first = exporter(gpx).exportRoute(*full, folder.path());
  ASSERT_TRUE(first.ok());
  // Pages of two with a stop after the first: two points are already taken when the feed fails.
  // The sample trip must hold more than two points, or the feed would end normally and the export
  // would succeed.
  const auto outcome =
      exporter(gpx).exportRoute(*full, pagedFeed(full->locationPointsArray(), 2, 1), folder.path());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().reason, ExportFailure::Reason::readingPoints);
  EXPECT_EQ(platform::files::list(folder.path()).size(), 1u) << "no temporary file is left";
  EXPECT_EQ(platform::files::read(first.value()), gpx->content(*full)) << "the old file stays";
  EXPECT_NE(outcome.error().description.find("points could not be read"), std::string::npos);
}

TEST_F(RouteExporterTest, AMissingFolderIsAFailure) {
  // The exporter does not create the folder; the caller must pass one that exists.
  const auto outcome = exporter(gpx).exportRoute(*pausedTrip(), folder.path() / "gone");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().reason, ExportFailure::Reason::writingFile);
  EXPECT_EQ(outcome.error().error, std::errc::no_such_file_or_directory);
  EXPECT_NE(outcome.error().description.find((folder.path() / "gone").string()), std::string::npos);
}

TEST_F(RouteExporterTest, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary) {
  const trellium::RoutePtr route = pausedTrip("old");
  const auto first = exporter(gpx).exportRoute(*route, folder.path());
  ASSERT_TRUE(first.ok());
  // A copy taken before the failing export, since the same path is read again afterwards.
  const std::string old = *platform::files::read(first.value());

  // A long trip on a "disk" that takes only 100 kB: the file size limit makes write() fail
  // with EFBIG after the first blocks, as a full disk would with ENOSPC.
  std::vector<PointSpec> specs;
  // 5000 points need only about 21 bytes each to pass the limit of 102,400 bytes, and a track
  // point with position and time takes far more.
  for (int i = 0; i < 5000; ++i) {
    specs.push_back({trellium::PointType::moving(), i * 1.0, 52 + i * 1e-5, 13, 30, 5});
  }
  // Keeps the creation time of the first trip, so this export aims at the old file's path.
  const trellium::RoutePtr longTrip = makeRoute(route->creationTime(), "new", specs);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Once it is ignored, write() returns the error instead and
  // the exporter can report it.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 100 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto outcome = exporter(gpx).exportRoute(*longTrip, folder.path());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the handler belong to the whole process, so both are put back before the
  // assertions: a failed ASSERT leaves the test at once and would pass them on to later tests.
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().reason, ExportFailure::Reason::writingFile);
  EXPECT_EQ(outcome.error().error, std::errc::file_too_large);
  EXPECT_EQ(platform::files::read(first.value()), old);
  EXPECT_EQ(platform::files::list(folder.path()).size(), 1u);
  EXPECT_NE(outcome.error().description.find("failed"), std::string::npos);
}

TEST_F(RouteExporterTest, FileNamesKeepPathCharactersOut) {
  const trellium::RoutePtr route = pausedTrip();
  const RouteExporter sneaky("../korvane/", gpx, kEnglish, kBerlin);
  const auto outcome = sneaky.exportRoute(*route, folder.path());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.value().parent_path(), folder.path());
  // Each slash of the prefix becomes an underscore, so "../korvane/" turns into ".._korvane_". The
  // dots may stay, because without a slash they are just part of a name.
  EXPECT_EQ(outcome.value().filename(), ".._korvane_13_Jul_2023_10_11_12.gpx");
}

TEST(AtomicFileOutputTest, AbandonedOutputLeavesNothing) {
  platform::files::ScratchDirectory folder("korvane-atomic-test");
  {
    auto output = AtomicFileOutput::open(folder.path() / "a.txt");
    ASSERT_TRUE(output.ok()) << output.error().message();
    // The output is never told that the document is complete, so leaving the block must remove
    // what was written so far.
    output.value()->append(std::string(200000, 'x'));
    EXPECT_EQ(platform::files::list(folder.path()).size(), 1u);  // the temporary file
  }
  EXPECT_TRUE(platform::files::list(folder.path()).empty());
}

}  // namespace
}  // namespace korvane
