// A saved trip whose points span several of the store's pages, exported from the export screen:
// the points stream from the store a page at a time, and the file is the one the whole trip,
// read with its points and handed to the exporter, gives, byte for byte, in every format.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/export/stored_route_point_feed.hpp"
#include "app/services/export/route_exporter.hpp"
#include "tests/app/modules/export/export_test_support.hpp"

namespace korvane {
namespace {

class ExportTripPagesTest : public testing::ExportScreenFixture {
 protected:
  ExportTripPagesTest() { openStore(false); }
};

TEST_F(ExportTripPagesTest, ATripOfSeveralPagesExportsWhatTheWholeTripGives) {
  const int count = static_cast<int>(kStoredPointsPerPage) * 2 + 300;
  const auto header = saveTrip(700'000'000, count);
  ASSERT_TRUE(header->locationPointsArray().empty());
  install(platform::DeviceProfile::phone());
  auto screen = ExportTripViewController::make(exportTripServices(), header, [] {});
  screen->documentsFolder = documents / "Exported";
  platform::files::createDirectories(screen->documentsFolder);
  present(screen);
  env.runUntilIdle();
  // The old path: the trip read whole, with its points, and exported from memory.
  const auto whole = savedStorage->route(header->routeID(), WithPoints::yes);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->locationPointsArray().size(), static_cast<std::size_t>(count));
  const std::filesystem::path expectedFolder = documents / "Whole";
  platform::files::createDirectories(expectedFolder);

  for (const auto option : {ExportTripOption::csv, ExportTripOption::gpx, ExportTripOption::kml}) {
    SCOPED_TRACE(exportTripTitle(option));
    const int readsBefore = savedPoints->reads;
    const int pagesBefore = savedPoints->pages;
    screen->choose(option);
    env.advance(1);
    const std::filesystem::path shared = sharedFile();
    ASSERT_FALSE(shared.empty());
    EXPECT_EQ(savedPoints->reads, readsBefore + 1);
    EXPECT_EQ(savedPoints->pages, pagesBefore + 3);  // two full pages and the rest
    EXPECT_EQ(savedPoints->largestPage, kStoredPointsPerPage);

    const RouteExporter exporter(std::string(ExportTripViewController::kFilePrefix),
                                 screen->strategy(option));
    const auto expected = exporter.exportRoute(*whole, expectedFolder);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(shared.filename(), expected.value().filename());
    const std::string bytes = storage_test::readBytes(shared);
    EXPECT_GT(bytes.size(), static_cast<std::size_t>(count) * 20);
    EXPECT_TRUE(bytes == storage_test::readBytes(expected.value()))
        << "the paged export differs from the whole trip's";
    sheet()->cancel();
    env.advance(1);
  }
}

// A trip that holds its points (one just recorded) is exported from them, without a store read.
TEST_F(ExportTripPagesTest, ATripHoldingItsPointsIsNotReadFromTheStore) {
  const auto header = saveTrip(700'000'000, 3);
  const auto whole = savedStorage->route(header->routeID(), WithPoints::yes);
  ASSERT_TRUE(whole);
  savedStorage->deleteRoute(header->routeID(), [] {});
  drain();
  auto services = exportTripServices();
  int pages = 0;
  const bool fed = storedRoutePointFeed(*whole, services.savedStorage,
                                        services.savedPoints)([&](RoutePointPage page) {
    EXPECT_EQ(page.size(), 3u);
    ++pages;
  });
  EXPECT_TRUE(fed);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(savedPoints->reads, 0);
  // The deleted header's own feed fails instead of giving an empty trip.
  EXPECT_FALSE(storedRoutePointFeed(*header, services.savedStorage,
                                    services.savedPoints)([](RoutePointPage) {}));
}

}  // namespace
}  // namespace korvane
