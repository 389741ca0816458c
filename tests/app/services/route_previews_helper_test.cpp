/*
 * Follows a route's preview picture from rendering to deletion. The helper asks a renderer for an
 * image, writes it as PNG to a private and a shared folder, and later copies, loads or deletes
 * those files. A flat-colour renderer takes the place of the map and answers through the main
 * loop, so a test has to run the loop before it looks at the result. The second fixture joins the
 * same helper to the saved-routes service over a real store and also searches the database file
 * itself for traces of a deleted trip.
 */
#include "app/services/route_previews_helper.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <thread>

#include "app/storage/point_repository.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/image_context.hpp"
#include "tests/app/services/route_recorder_test_support.hpp"
#include "tests/support/recording_log_writer.hpp"

namespace korvane {
namespace {

namespace files = platform::files;
using platform::Color;
using platform::Size;

// Two colours, so that a second rendering can be told from the first by one pixel.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

/// Draws the preview as one flat colour and answers on the main thread, as the map renderer does.
class FlatRenderer final : public IRoutePreviewRenderer {
 public:
  // Ignores the route. The result is settled during the call, so changing `color` or a flag
  // afterwards affects only later renderings; `emptyImage` wins over `failure` when both are set.
  void render(const trellium::RoutePtr&, Size size, Completion completion) override {
    sizes.push_back(size);
    // Starts as the error and is replaced unless `failure` is set. Its text comes back in the log
    // line that the failure test expects.
    RoutePreviewResult result = RoutePreviewError{"no map for this trip"};
    if (emptyImage) {
      result = platform::Image::blank(0, 0, 2);  // an image, but no PNG data
    } else if (!failure) {
      // At scale 2 a size of 8 by 4 points gives 16 by 8 pixels.
      platform::ImageContext canvas(size, 2);
      canvas.context().fillRect(platform::Rect::make(0, 0, size.width, size.height), color);
      result = canvas.makeImage();
    }
    platform::RunLoop::main().post(
        [completion = std::move(completion), result = std::move(result)] { completion(result); });
  }
  Color color = kRed;
  bool failure = false;
  bool emptyImage = false;
  std::vector<Size> sizes;
};

// The tolerance of 0.01 leaves room for rounding to eight bits, where one step is about 0.004.
// Alpha counts too, so the clear colour that stands for an undecodable file does not pass for red
// or blue.
bool sameColor(Color a, Color b) {
  return std::abs(a.red - b.red) < 0.01 && std::abs(a.green - b.green) < 0.01 &&
         std::abs(a.blue - b.blue) < 0.01 && std::abs(a.alpha - b.alpha) < 0.01;
}

/// The colour of the PNG file's first pixel; clear when it does not decode.
Color fileColor(const std::filesystem::path& path) {
  auto image = platform::Image::readPNG(path);
  return image ? image->pixel(0, 0) : Color::clear();
}

class RoutePreviewsHelperTest : public ::testing::Test {
 protected:
  // Without an executor the helper uses a background of its own; the loading test sees its answer
  // arrive off the main thread.
  std::shared_ptr<RoutePreviewsHelper> makeHelper(platform::AsyncExecutor background = {}) {
    return std::make_shared<RoutePreviewsHelper>(
        log, renderer, RoutePreviewsHelper::folders(sandbox, "group.org.korvane.tests"), Size{8, 4},
        2, std::move(background));
  }
  /// Renders `route` and runs the main loop until the answer came.
  StoredPreviewResult renderAndSave(RoutePreviewsHelper& helper, std::uint64_t routeID) {
    std::optional<StoredPreviewResult> answer;
    // The identifier is handed over as the route's start, and the file is named after it: 86400
    // gives 86400.png. A double holds whole numbers exactly up to 2^53, far above the ones used
    // here.
    helper.renderAndSaveImage(storage_test::route(static_cast<double>(routeID)),
                              [&](StoredPreviewResult result) { answer = std::move(result); });
    env.runUntilIdle();
    EXPECT_TRUE(answer.has_value());
    // A missing answer becomes an error result, so callers that expect success fail on it without
    // touching an empty optional.
    return answer.value_or(RoutePreviewError{"no answer"});
  }
  // Looks in the folders of the fixture's own helper, whichever helper did the rendering.
  std::filesystem::path privateFile(std::uint64_t id) const {
    return helper->previewFolders().privateFolder / RoutePreviewsHelper::fileName(id);
  }
  std::filesystem::path sharedFile(std::uint64_t id) const {
    return helper->previewFolders().sharedFolder / RoutePreviewsHelper::fileName(id);
  }

  platform::testing::TaskEnvironment env;
  files::ScratchDirectory data{"korvane-previews"};
  platform::Sandbox sandbox{data.path()};
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> log =
      std::make_shared<korvane::testing_support::RecordingLogWriter>();
  std::shared_ptr<FlatRenderer> renderer = std::make_shared<FlatRenderer>();
  // Must stay below the log, the renderer and the sandbox: members are initialised in the order of
  // declaration, and makeHelper() reads all three.
  std::shared_ptr<RoutePreviewsHelper> helper = makeHelper();
};

// Worked numbers: a phone of 390 by 844 gives 390 - 32 = 358, and 667 by 375 gives 375 - 32 = 343
// because the shorter side counts. A tablet of 1024 by 1366 gives 1366 / 2 - 30 = 653, and its
// height follows from that width.
TEST(RoutePreviewsHelperGeometry, PreviewSizeFollowsTheMainScreen) {
  struct Case {
    const char* name;
    bool isPhone;
    Size bounds;
    Size expected;
  } cases[] = {
      // A phone: the shorter side less the margins, 120 high.
      {"phone", true, {390, 844}, {358, 120}},
      {"classic phone", true, {375, 667}, {343, 120}},
      // Whatever the orientation.
      {"classic phone landscape", true, {667, 375}, {343, 120}},
      // A tablet: half the longer side less margins; height keeps the 314:600 ratio plus 20.
      {"tablet", false, {1024, 1366}, {653, 653.0 * 314 / 600 + 20}},
      {"tablet 834", false, {834, 1194}, {567, 567.0 * 314 / 600 + 20}},
  };
  for (const Case& c : cases) {
    const Size size = RoutePreviewsHelper::previewSize(c.isPhone, c.bounds);
    EXPECT_DOUBLE_EQ(size.width, c.expected.width) << c.name;
    EXPECT_DOUBLE_EQ(size.height, c.expected.height) << c.name;
  }
  // A literal beside the formula of the table: 567 * 314 / 600 is 296.73, and 20 more make 316.73.
  EXPECT_NEAR(RoutePreviewsHelper::previewSize(false, {834, 1194}).height, 316.73, 0.005);
}

TEST(RoutePreviewsHelperGeometry, FilesAreNamedAfterTheRouteIdentifier) {
  EXPECT_EQ(RoutePreviewsHelper::fileName(86400), "86400.png");
  EXPECT_EQ(RoutePreviewsHelper::fileName(0), "0.png");
  // The largest 64-bit identifier; a signed conversion on the way would print -1.
  EXPECT_EQ(RoutePreviewsHelper::fileName(18446744073709551615ull), "18446744073709551615.png");
}

TEST_F(RoutePreviewsHelperTest, FoldersLieInDocumentsAndTheGroupContainer) {
  EXPECT_EQ(helper->previewFolders().privateFolder, sandbox.documents() / "Route_Map_Previews");
  EXPECT_EQ(helper->previewFolders().sharedFolder,
            sandbox.groupContainer("group.org.korvane.tests") / "Route_Map_Previews");
  // The paths are known before the folders exist; creating them is a step of its own, which the
  // rendering tests take first.
  helper->createFoldersIfNeeded();
  EXPECT_TRUE(files::isDirectory(helper->previewFolders().privateFolder));
  EXPECT_TRUE(files::isDirectory(helper->previewFolders().sharedFolder));
}

TEST_F(RoutePreviewsHelperTest, CreatingAFolderLogsAFailureAndGoesOn) {
  // None of the three levels exists yet, so the missing parents have to be created as well.
  const auto nested = data.path() / "a" / "b" / "c";
  helper->createDirectoryIfNeeded(nested);
  EXPECT_TRUE(files::isDirectory(nested));
  helper->createDirectoryIfNeeded(nested);  // exists: nothing to do

  const auto blocker = data.path() / "file";
  ASSERT_TRUE(files::writeAtomically(blocker, "x"));
  helper->createDirectoryIfNeeded(blocker);  // something exists there: left alone
  // A plain file cannot have children, so this one call fails.
  helper->createDirectoryIfNeeded(blocker / "sub");
  EXPECT_EQ(log->count("Failed to create directory at " + (blocker / "sub").string()), 1u);
  // Counting by the shared beginning of the message shows that the nested folder, its repetition
  // and the existing file logged nothing.
  EXPECT_EQ(log->count("Failed to create directory at "), 1u);
}

TEST_F(RoutePreviewsHelperTest, RenderingWritesTheSamePictureToBothFolders) {
  helper->createFoldersIfNeeded();
  auto result = renderAndSave(*helper, 86400);
  ASSERT_TRUE(result.ok());
  // One rendering serves both files, and the size is asked for in points.
  EXPECT_EQ(renderer->sizes, std::vector<Size>{Size(8, 4)});
  // The answer carries the bytes that were written, for the cache.
  EXPECT_EQ(files::read(privateFile(86400)), result->png);
  const auto image = platform::Image::readPNG(privateFile(86400));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 16);  // points times the screen scale
  EXPECT_EQ(image->pixelHeight(), 8);
  EXPECT_TRUE(sameColor(fileColor(privateFile(86400)), kRed));
  // Compares the bytes, so the shared copy is the same file and not merely a similar picture.
  EXPECT_EQ(files::read(privateFile(86400)), files::read(sharedFile(86400)));

  // Rendering again replaces both files whole.
  renderer->color = kBlue;
  renderAndSave(*helper, 86400);
  EXPECT_TRUE(sameColor(fileColor(privateFile(86400)), kBlue));
  EXPECT_TRUE(sameColor(fileColor(sharedFile(86400)), kBlue));
  // A finished write leaves just the picture behind, even after the same route was saved twice.
  EXPECT_EQ(files::list(helper->previewFolders().privateFolder).size(), 1u);  // no temporaries
}

TEST_F(RoutePreviewsHelperTest, ARenderingFailureWritesNothing) {
  // With the folders in place, a missing file can only mean that nothing was written.
  helper->createFoldersIfNeeded();
  renderer->failure = true;
  auto result = renderAndSave(*helper, 86400);
  ASSERT_FALSE(result.ok());
  // The helper's own prefix followed by the renderer's error text.
  EXPECT_EQ(log->count("Failed to render map preview no map for this trip"), 1u);
  EXPECT_FALSE(files::exists(privateFile(86400)));
  EXPECT_FALSE(files::exists(sharedFile(86400)));
}

TEST_F(RoutePreviewsHelperTest, AnImageWithoutPNGDataIsASaveErrorAndWritesNothing) {
  helper->createFoldersIfNeeded();
  renderer->emptyImage = true;
  auto result = renderAndSave(*helper, 86400);
  ASSERT_FALSE(result.ok());
  // The renderer succeeded here, so the message says "save" and not "render". The image is encoded
  // before the first write, which is why even the private folder stays empty.
  EXPECT_EQ(log->count("Failed to save map preview the image has no PNG data"), 1u);
  EXPECT_FALSE(files::exists(privateFile(86400)));
  EXPECT_FALSE(files::exists(sharedFile(86400)));
}

TEST_F(RoutePreviewsHelperTest, AWriteFailureIsReportedAndKeepsThePrivateCopyFirst) {
  // The shared folder cannot hold files: the private copy is written, the shared one fails.
  files::createDirectories(helper->previewFolders().privateFolder);
  // Creates only the parent, so that a plain file can take the name of the shared folder.
  files::createDirectories(helper->previewFolders().sharedFolder.parent_path());
  ASSERT_TRUE(files::writeAtomically(helper->previewFolders().sharedFolder, "not a folder"));
  auto result = renderAndSave(*helper, 7);
  // The whole save counts as failed although the private copy was written and stays.
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(log->count("Failed to save map preview "), 1u);
  EXPECT_TRUE(sameColor(fileColor(privateFile(7)), kRed));

  // The private folder cannot hold files: nothing is written anywhere.
  files::remove(helper->previewFolders().sharedFolder);
  // Now the other way round: the shared folder becomes usable and the private one is blocked.
  files::createDirectories(helper->previewFolders().sharedFolder);
  files::remove(helper->previewFolders().privateFolder);
  ASSERT_TRUE(files::writeAtomically(helper->previewFolders().privateFolder, "not a folder"));
  result = renderAndSave(*helper, 8);
  ASSERT_FALSE(result.ok());
  // The log still holds the line of the first failure, so the second makes two.
  EXPECT_EQ(log->count("Failed to save map preview "), 2u);
  // The shared folder could have taken the file. Its absence shows that the private copy is
  // written first and that a failure there ends the save.
  EXPECT_FALSE(files::exists(sharedFile(8)));
}

TEST_F(RoutePreviewsHelperTest, CopyingToTheGroupNeverReplacesASharedFile) {
  helper->createFoldersIfNeeded();
  ASSERT_TRUE(files::writeAtomically(privateFile(5), "private"));
  helper->copyPreviewToGroupIfNeeded(5);
  EXPECT_EQ(files::read(sharedFile(5)), "private");
  // The private file changes, but the shared one keeps its first content: an existing file is
  // enough to skip the copy, whatever it holds.
  ASSERT_TRUE(files::writeAtomically(privateFile(5), "newer"));
  helper->copyPreviewToGroupIfNeeded(5);
  EXPECT_EQ(files::read(sharedFile(5)), "private");
  helper->copyPreviewToGroupIfNeeded(6);  // no private file: nothing
  EXPECT_FALSE(files::exists(sharedFile(6)));
}

TEST_F(RoutePreviewsHelperTest, DeletingRemovesBothCopiesAndMissingFilesAreFine) {
  helper->createFoldersIfNeeded();
  renderAndSave(*helper, 86400);
  helper->deletePreview(86400);
  EXPECT_FALSE(files::exists(privateFile(86400)));
  EXPECT_FALSE(files::exists(sharedFile(86400)));
  // Deletes a second time, then an identifier that was never rendered. Neither is an error, and
  // the check below expects an untouched log.
  helper->deletePreview(86400);
  helper->deletePreview(1);
  EXPECT_EQ(log->count(""), 0u);
}

TEST_F(RoutePreviewsHelperTest, LoadingReadsEveryPictureOfThePrivateFolderInTheBackground) {
  auto load = [&] {
    // The answer comes on another thread, so the test blocks on a future instead of running the
    // main loop. An answer posted to the main loop would never arrive here, because get() holds
    // the main thread.
    std::promise<std::pair<RoutePreviews, bool>> answer;
    helper->loadAllPreviews([&](RoutePreviews previews) {
      answer.set_value({std::move(previews), platform::isMainThread()});
    });
    return answer.get_future().get();
  };
  // A missing folder gives an empty map.
  auto [missing, missingOnMain] = load();
  // The fixture creates no folders by itself, so at this point there is nothing to list.
  EXPECT_TRUE(missing.empty());
  EXPECT_FALSE(missingOnMain);

  helper->createFoldersIfNeeded();
  renderAndSave(*helper, 86400);
  renderer->color = kBlue;
  renderAndSave(*helper, 172800);
  // Two files that must not show up: one that is no picture by name, and one named like a picture
  // whose content is not PNG.
  ASSERT_TRUE(files::writeAtomically(helper->previewFolders().privateFolder / "notes.txt", "hi"));
  ASSERT_TRUE(files::writeAtomically(helper->previewFolders().privateFolder / "9.png", "broken"));
  auto [previews, onMain] = load();
  EXPECT_FALSE(onMain);
  ASSERT_EQ(previews.size(), 2u);
  // The key is the file name without its extension.
  ASSERT_TRUE(previews.contains("86400"));
  EXPECT_EQ(previews["86400"], files::read(privateFile(86400)));  // the bytes, not decoded
  const auto red = helper->decodePreview(previews["86400"]);
  ASSERT_NE(red, nullptr);
  EXPECT_TRUE(sameColor(red->pixel(0, 0), kRed));
  EXPECT_TRUE(sameColor(helper->decodePreview(previews["172800"])->pixel(0, 0), kBlue));
  // 16 by 8 pixels at scale 2 are 8 by 4 points again.
  EXPECT_EQ(red->size(), Size(8, 4));  // decoded at the screen scale
  EXPECT_EQ(helper->decodePreview("broken"), nullptr);
}

// The saved-routes service with the real helper over a real store: a saved trip gets its
// picture in both folders, and deleting the trip removes both.
class PreviewsWithSavedRoutesTest : public storage_test::StoreFixture {
 protected:
  PreviewsWithSavedRoutesTest() { loadSynchronously(); }
  /// The service as a launch makes it, over the fixture's store and previews.
  std::shared_ptr<SavedRoutesService> makeService() {
    // Takes the service's analytics calls and drops them, since these tests look only at the store
    // and the files.
    struct NoAnalytics final : ISavedRoutesAnalytics {
      void logRouteDeleted(const trellium::Route&) override {}
      void setStatistics(const trellium::RoutesStatistics&) override {}
    };
    // Each call makes a new service over the same store and the same folders, which is how a test
    // plays a second launch. The executor runs its work inside the call, so there is no other
    // thread to wait for there.
    return SavedRoutesService::create(savedStorage, provider, helper,
                                      std::make_shared<NoAnalytics>(), logger, env.runLoop(),
                                      [](std::function<void()> work) { work(); });
  }

  files::ScratchDirectory data{"korvane-previews"};
  platform::Sandbox sandbox{data.path()};
  std::shared_ptr<FlatRenderer> renderer = std::make_shared<FlatRenderer>();
  // Unlike the helper of the first fixture, this one does its background work at once on the
  // calling thread. It comes after the sandbox and the renderer because it is built from them.
  std::shared_ptr<RoutePreviewsHelper> helper = std::make_shared<RoutePreviewsHelper>(
      std::make_shared<korvane::testing_support::RecordingLogWriter>(), renderer,
      RoutePreviewsHelper::folders(sandbox, "group.org.korvane.tests"), Size{8, 4}, 2,
      [](std::function<void()> work) { work(); });
};

TEST_F(PreviewsWithSavedRoutesTest, APreviewLivesAsLongAsItsTrip) {
  auto service = makeService();
  // Nobody called createFoldersIfNeeded() here: making the service has done it.
  ASSERT_TRUE(files::isDirectory(helper->previewFolders().privateFolder));

  auto trip = storage_test::route(86400, {storage_test::point(86401), storage_test::point(86402)});
  service->add(trip);
  env.runUntilIdle();  // the renderer's answer
  const auto privateFile = helper->previewFolders().privateFolder / "86400.png";
  const auto sharedFile = helper->previewFolders().sharedFolder / "86400.png";
  ASSERT_NE(service->previewImage(86400), nullptr);
  EXPECT_TRUE(sameColor(fileColor(privateFile), kRed));
  EXPECT_TRUE(sameColor(fileColor(sharedFile), kRed));

  // A later launch loads the picture from the private folder.
  auto relaunched = makeService();
  drain();
  relaunched->reloadRoutes();
  env.runUntilIdle();
  // This service was never given the trip through add(); it knows the trip from the store and the
  // picture from the folder.
  ASSERT_NE(relaunched->previewImage(86400), nullptr);

  // The trip added above is the only one stored. at() throws if the reload brought none, where an
  // index would read past the end.
  relaunched->remove(relaunched->routes().at(0));
  drain();
  EXPECT_FALSE(files::exists(privateFile));
  EXPECT_FALSE(files::exists(sharedFile));
  EXPECT_EQ(relaunched->previewImage(86400), nullptr);
  EXPECT_TRUE(savedStorage->allRoutes().empty());
}

/// "table.column" of every value in the SQLite file equal to `value`, tables of the schema and
/// history alike; empty when none is.
std::vector<std::string> cellsHolding(const std::filesystem::path& file, std::int64_t value) {
  std::vector<std::string> found;
  sqlite3* db = nullptr;
  // Opened read-only so that the search cannot change what it examines. SQLite may hand out a
  // handle even when opening fails, so it is closed on that path too.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    // An entry instead of an empty list, so a file that cannot be opened does not pass for one
    // without matches.
    return {"cannot open " + file.string()};
  }
  // Copies the text, because SQLite's pointer is valid only until the statement steps on or is
  // finalised.
  auto column = [](sqlite3_stmt* s, int i) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
  };
  auto rows = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    // If preparing fails, the statement stays null: the loop is skipped and finalising null does
    // nothing. The failed query goes into `found`, where it counts as a hit instead of vanishing.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      found.push_back("cannot read: " + sql);
    }
    while (statement && sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
  };
  // The names are gathered first, and each table is then searched in queries of its own.
  std::vector<std::string> tableNames;
  rows("SELECT name FROM sqlite_schema WHERE type = 'table'",
       [&](sqlite3_stmt* s) { tableNames.push_back(column(s, 0)); });
  for (const auto& table : tableNames) {
    std::vector<std::string> columns;
    rows("SELECT name FROM pragma_table_info('" + table + "')",
         [&](sqlite3_stmt* s) { columns.push_back(column(s, 0)); });
    for (const auto& name : columns) {
      // Counting gives one row per column, so a column is listed once however many cells match.
      // SQLite compares integers and reals by value, so an identifier stored as 612345678.0 is
      // found as well.
      rows("SELECT count(*) FROM \"" + table + "\" WHERE \"" + name +
               "\" = " + std::to_string(value),
           [&](sqlite3_stmt* s) {
             if (sqlite3_column_int64(s, 0) > 0) found.push_back(table + "." + name);
           });
    }
  }
  sqlite3_close(db);
  return found;
}

// A deleted trip leaves nothing behind: no row of any table holds its identifier (header,
// points, tombstone), and neither copy of its picture is on disk; the other trip keeps all.
TEST_F(PreviewsWithSavedRoutesTest, ADeletedTripLeavesNoRowAndNoPictureBehind) {
  auto service = makeService();
  // Identifiers no other stored number comes near, so a match can only be the trip's own.
  constexpr std::uint64_t kDeleted = 612345678;
  constexpr std::uint64_t kKept = 698765432;
  for (const std::uint64_t id : {kDeleted, kKept}) {
    // The points lie one to three seconds after the start, so their own times differ from the
    // identifier and cannot cause a match.
    const auto t = static_cast<double>(id);
    service->add(storage_test::route(
        t, {storage_test::point(t + 1), storage_test::point(t + 2), storage_test::point(t + 3)}));
  }
  env.runUntilIdle();  // the renderer's answers
  drain();
  auto picture = [&](std::uint64_t id, bool shared) {
    const auto& folders = helper->previewFolders();
    return (shared ? folders.sharedFolder : folders.privateFolder) /
           RoutePreviewsHelper::fileName(id);
  };
  // Both copies and the rows must be there before the deletion; otherwise their absence afterwards
  // would prove nothing.
  for (const bool shared : {false, true}) ASSERT_TRUE(files::exists(picture(kDeleted, shared)));
  ASSERT_FALSE(cellsHolding(storeFile(), static_cast<std::int64_t>(kDeleted)).empty());

  for (const auto& listed : service->routes()) {
    if (listed->routeID() == kDeleted) service->remove(listed);
  }
  // The store and the main loop can give each other work, so the store is drained again after the
  // loop has run.
  drain();
  env.runUntilIdle();
  drain();

  // Comparing with an empty list, rather than asking empty(), makes a failure print the table and
  // column that still hold the identifier.
  EXPECT_EQ(cellsHolding(storeFile(), static_cast<std::int64_t>(kDeleted)),
            std::vector<std::string>{});
  for (const bool shared : {false, true}) {
    EXPECT_FALSE(files::exists(picture(kDeleted, shared))) << picture(kDeleted, shared);
    EXPECT_TRUE(files::exists(picture(kKept, shared))) << picture(kKept, shared);
  }
  // The counterpart: the same search still finds the other trip, so the deletion did not simply
  // clear the tables.
  EXPECT_FALSE(cellsHolding(storeFile(), static_cast<std::int64_t>(kKept)).empty());
  const auto kept = savedStorage->route(kKept, WithPoints::yes);
  ASSERT_TRUE(kept);
  // All three points of the kept trip are still there, not just its header.
  EXPECT_EQ(kept->locationPointsArray().size(), 3u);
}

}  // namespace
}  // namespace korvane
