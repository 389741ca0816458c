#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/services/export/csv_export_measure_info_description.hpp"
#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "app/services/export/route_exporter.hpp"
#include "platform/ui/table_view.hpp"
#include "tests/app/modules/export/export_test_support.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {
namespace {

using platform::ActivityType;

/// The trkpt elements of a GPX document; -1 when it does not parse.
int trackPoints(const std::string& document) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), "shared.gpx", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return -1;
  int count = 0;
  auto visit = [&](auto&& self, const xmlNode* node) -> void {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (std::string(reinterpret_cast<const char*>(node->name)) == "trkpt") ++count;
      self(self, node->children);
    }
  };
  visit(visit, xmlDocGetRootElement(doc.get()));
  return count;
}

class ExportTripTest : public testing::ExportScreenFixture {
 protected:
  ExportTripTest() { openStore(false); }

  /// The export screen of `header` in a window, its store reads counted (savedPoints).
  void open(const trellium::RoutePtr& header,
            const platform::DeviceProfile& profile = platform::DeviceProfile::phone()) {
    install(profile);
    screen = ExportTripViewController::make(exportTripServices(), header, [this] { ++closes; });
    screen->documentsFolder = documents / "Exported";
    platform::files::createDirectories(screen->documentsFolder);
    present(screen);
    env.runUntilIdle();
  }
  /// Taps the format's row, as a user does.
  void tapRow(ExportTripOption option) {
    auto table = platform::requireOutlet(screen->tableView, "tableView");
    const platform::Rect r = table->rectForRow({0, static_cast<std::size_t>(option)});
    window->tap(table->convert(platform::Point{r.midX(), r.midY()}, nullptr));
  }
  /// Taps the format's row and lets the export run.
  void choose(ExportTripOption option) {
    tapRow(option);
    env.advance(1);
  }
  void completeSheet(std::string_view type) {
    ASSERT_TRUE(sheet());
    sheet()->complete(std::string(type));
    env.advance(1);
  }

  std::shared_ptr<ExportTripViewController> screen;
  int closes = 0;
};

TEST_F(ExportTripTest, TheRowsAreTheThreeFormats) {
  open(saveTrip(700'000'000, 3));
  auto table = platform::requireOutlet(screen->tableView, "tableView");
  ASSERT_EQ(table->numberOfRows(0), 3u);
  EXPECT_EQ(screen->title(), "Export Trip");
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->title(), "Cancel");
}

// A header without points streams them from the store at each export, keeping none between
// formats. The GPX parses back with the trip's points; the event carries the extension with its
// dot.
TEST_F(ExportTripTest, EachExportStreamsTheStoredPointsAndTheGPXHoldsEveryPoint) {
  const auto header = saveTrip(700'000'000, 5);
  ASSERT_TRUE(header->locationPointsArray().empty());
  open(header);
  choose(ExportTripOption::gpx);
  EXPECT_EQ(savedPoints->reads, 1);
  const auto gpx = sharedFile();
  ASSERT_FALSE(gpx.empty());
  EXPECT_EQ(gpx.extension(), ".gpx");
  EXPECT_EQ(gpx.parent_path(), screen->documentsFolder);
  EXPECT_EQ(trackPoints(storage_test::readBytes(gpx)), 5);
  ASSERT_EQ(events("export_trip").size(), 1u);
  EXPECT_EQ(events("export_trip")[0].parameters,
            (platform::AnalyticsParameters{{"export_format", ".gpx"}}));
  EXPECT_EQ(sheet()->value("Subject"), "Korvane - Home run");
  // Cancelling the sheet leaves the screen open and usable.
  sheet()->cancel();
  env.advance(1);
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(screen->isLoading());

  choose(ExportTripOption::kml);
  EXPECT_EQ(savedPoints->reads, 2);
  EXPECT_EQ(sharedFile().extension(), ".kml");
  completeSheet(ActivityType::mail);
  EXPECT_EQ(closes, 1);  // a completed share closes the screen
}

// A trip saved as ending a recording saves it (the service queues its points, then its header)
// and exported at once from the trip log's header, while the writer is still busy with an
// earlier write: the export waits for the save and shares every point.
TEST_F(ExportTripTest, AnExportRightAfterASaveWaitsForItAndSharesEveryPoint) {
  storage_test::QueueHold hold(*provider);
  // Released when the export's read says it waits: until then the save cannot have run.
  logger->whenWritten("A read waits for the writes queued before it", [&] { hold.release(); });
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < 60; ++i) points.push_back(storage_test::point(700'000'000 + i));
  routes->add(storage_test::route(700'000'000, points));
  const auto header = routes->routes().front();
  ASSERT_TRUE(header->locationPointsArray().empty());
  open(header);

  choose(ExportTripOption::gpx);
  hold.release();  // had the export not waited
  const auto gpx = sharedFile();
  ASSERT_FALSE(gpx.empty()) << "the export shared nothing";
  EXPECT_EQ(trackPoints(storage_test::readBytes(gpx)), 60);
}

// What the sheet shares is the exporter's own file, byte for byte and by name, in every format:
// the screen reads the stored trip with all its points and adds or loses nothing on the way.
TEST_F(ExportTripTest, TheSharedFileIsTheExportersFileByteForByte) {
  const auto header = saveTrip(700'000'000, 7);
  open(header);
  const auto stored = savedStorage->route(header->routeID(), WithPoints::yes);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->locationPointsArray().size(), 7u);
  const std::filesystem::path expectedFolder = documents / "Expected";
  platform::files::createDirectories(expectedFolder);
  const struct {
    ExportTripOption option;
    std::shared_ptr<const RouteExportStrategy> strategy;
    const char* extension;
  } rows[] = {
      {ExportTripOption::csv,
       std::make_shared<CSVExportStrategy>(
           CSVExportMeasureInfoDescription::forUnits(units->units()),
           std::make_shared<trellium::LocationPointCalculator>()),
       ".csv"},
      {ExportTripOption::gpx, std::make_shared<GPXExportStrategy>(), ".gpx"},
      {ExportTripOption::kml, std::make_shared<KMLExportStrategy>(), ".kml"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.extension);
    choose(row.option);
    const std::filesystem::path shared = sharedFile();
    ASSERT_EQ(shared.extension(), row.extension);
    const RouteExporter exporter(std::string(ExportTripViewController::kFilePrefix), row.strategy);
    const auto expected = exporter.exportRoute(*stored, expectedFolder);
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(shared.filename(), expected.value().filename());
    const std::string bytes = storage_test::readBytes(shared);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == storage_test::readBytes(expected.value()))
        << "the shared file differs from the exporter's";
    sheet()->cancel();
    env.advance(1);
  }
}

TEST_F(ExportTripTest, CSVFollowsTheUnitsOfTheMomentAndASecondExportReplacesTheFile) {
  open(saveTrip(700'000'000, 2));
  settings->setSpeedUnitType(trellium::Units::miles);
  choose(ExportTripOption::csv);
  const auto csv = sharedFile();
  const std::string first = storage_test::readBytes(csv);
  EXPECT_EQ(first.substr(0, first.find('\n')),
            "Date, Time, Elapsed time (sec), Distance (mi), Speed (mph), Latitude, Longitude, "
            "Accuracy (ft), Altitude (ft)");
  EXPECT_EQ(events("export_trip").back().parameters,
            (platform::AnalyticsParameters{{"export_format", ".csv"}}));
  sheet()->cancel();
  env.advance(1);

  settings->setSpeedUnitType(trellium::Units::km);
  choose(ExportTripOption::csv);
  EXPECT_EQ(sharedFile(), csv);  // the same name: the file was replaced
  const std::string second = storage_test::readBytes(csv);
  EXPECT_NE(second.find("Distance (km)"), std::string::npos);
  EXPECT_EQ(platform::files::list(screen->documentsFolder).size(), 1u);
}

// Each failure: the indicator stops, touches come back, no sheet, no event, the cause and a
// warning.
TEST_F(ExportTripTest, FailuresShareNothing) {
  struct Case {
    const char* name;
    bool unwritableFolder;
    bool deletedFromStore;
    bool pointsMissing;  // the header counts 4, the store holds none (not yet arrived)
  };
  int tripNumber = 0;
  for (const Case& c : {Case{"unwritable folder", true, false, false},
                        Case{"trip deleted before the tap", false, true, false},
                        Case{"fewer points stored than the header counts", false, false, true}}) {
    SCOPED_TRACE(c.name);
    const auto header = saveTrip(700'000'000 + 100 * tripNumber++, 4);
    open(header);
    if (c.unwritableFolder) {
      // A folder under a plain file cannot be made or written, whoever runs the test.
      ASSERT_TRUE(platform::files::writeAtomically(documents / "plain", "x"));
      screen->documentsFolder = documents / "plain" / "Documents";
    }
    if (c.deletedFromStore) {
      savedStorage->deleteRoute(header->routeID(), [] {});
      drain();
    }
    if (c.pointsMissing) {
      savedStorage->replacePoints({}, header->routeID());
      drain();
    }
    analyticsService->clearCalls();
    choose(ExportTripOption::gpx);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(events("export_trip").empty());
    EXPECT_TRUE(logger->contains(trellium::LogPriority::error,
                                 "Export of route " + std::to_string(header->routeID())));
    EXPECT_TRUE(logger->contains(trellium::LogPriority::warning,
                                 "The trip export screen shared nothing: the GPX export"));
    if (c.pointsMissing) {
      EXPECT_TRUE(logger->contains(
          trellium::LogPriority::warning,
          "Route " + std::to_string(header->routeID()) + " has 0 of its 4 points in the store"));
    }
    EXPECT_EQ(closes, 0);
  }
}

// While the indicator spins, and while the sheet is up, another tap changes nothing.
TEST_F(ExportTripTest, SecondTapsWhileWorkingOrSharingDoNothing) {
  open(saveTrip(700'000'000, 3));
  tapRow(ExportTripOption::gpx);
  EXPECT_TRUE(screen->isLoading());
  tapRow(ExportTripOption::csv);
  env.advance(1);
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sharedFile().extension(), ".gpx");
  tapRow(ExportTripOption::kml);
  env.advance(1);
  EXPECT_EQ(events("export_trip").size(), 1u);
  EXPECT_EQ(sharedFile().extension(), ".gpx");
}

TEST_F(ExportTripTest, TheTabletAnchorsThePopoverOnTheTappedCellPointingUp) {
  open(saveTrip(700'000'000, 3), platform::DeviceProfile::tablet());
  choose(ExportTripOption::kml);
  auto shown = sheet();
  ASSERT_TRUE(shown);
  auto table = platform::requireOutlet(screen->tableView, "tableView");
  EXPECT_EQ(shown->popoverPresentationController().sourceView(), table->cellForRow({0, 1}));
  EXPECT_EQ(shown->popoverPresentationController().permittedArrowDirections(),
            platform::PopoverArrowDirection::up);
}

}  // namespace
}  // namespace korvane
