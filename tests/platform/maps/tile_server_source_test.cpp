/*
 * Runs a tile source against an HTTP server on the loopback interface and checks what it fetches,
 * what it keeps on disk and what it reports. The first ask for a tile comes back pending; when
 * tiles arrive, the observer stops the main loop and the waiting helper asks again. Sources made
 * in one test share a scratch folder, so a later one can find what an earlier one stored. Expiry
 * and retry are reached by advancing the test environment's clock, not by sleeping.
 */
#include "platform/maps/tile_server_source.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/files.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/maps/mbtiles_tile_source.hpp"
#include "platform/maps/named_tile_source.hpp"
#include "tests/platform/maps/map_test_support.hpp"
#include "tests/support/loopback_http_server.hpp"

namespace platform {
namespace {

using korvane::testing_support::LoopbackHttpServer;
using map_tests::solidTilePNG;

constexpr Color kBlue{0, 0, 1, 1};

// Told when tiles arrive; stops the main loop so the test can look.
struct ArrivalWaiter final : MapTileObserver {
  int arrivals = 0;
  void mapTilesDidArrive() override {
    ++arrivals;
    RunLoop::main().stop();
  }
};

class TileServerSourceTest : public ::testing::Test {
 protected:
  // The diagnostics lambda holds the fixture by raw pointer, so a source must not report after the
  // fixture is gone.
  std::shared_ptr<TileServerSource> makeSource(const std::string& baseURL) {
    TileServerSource::Options options;
    options.urlTemplate = baseURL + "/{z}/{x}/{y}.png";
    options.cachesFolder = scratch_.path();
    options.userAgent = "Korvane-test/1.0";
    options.timeout = 5;
    options.diagnostics = [this](std::string_view line) { reports_.emplace_back(line); };
    auto source = TileServerSource::create(options);
    // Registered before the caller can ask for a tile, so no arrival is missed while fetch() waits
    // in the loop.
    source->addObserver(waiter_);
    return source;
  }

  // Asks until the tile is at hand or no longer on its way; the main loop runs (waiting in
  // real time for the workers' posts) between the asks.
  MapTileSource::Lookup fetch(MapTileSource& source, const MapTileKey& key) {
    // A stop says only that something arrived, so the key is asked for again each time. A failed
    // or absent tile also ends the loop, with no image, so callers must check the image.
    for (;;) {
      MapTileSource::Lookup found = source.tile(key);
      if (!found.pending) return found;
      RunLoop::main().run();
    }
  }

  // Members are destroyed in reverse order: declared first, the environment outlives the scratch
  // folder, the reports and the waiter.
  testing::TaskEnvironment environment_{Date{700'000'000}};
  files::ScratchDirectory scratch_{"korvane-tile-server"};
  std::vector<std::string> reports_;
  std::shared_ptr<ArrivalWaiter> waiter_ = std::make_shared<ArrivalWaiter>();
};

TEST_F(TileServerSourceTest, FetchesInTheBackgroundNamingTheAppAndFillingTheTemplate) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Reply{200, {{"Cache-Control", "max-age=600"}}, solidTilePNG(kBlue)};
  });
  const auto source = makeSource(server.baseURL());
  const MapTileKey key{5, 17, 11};
  EXPECT_TRUE(source->tile(key).pending) << "tile() only queues";
  const MapTileSource::Lookup found = fetch(*source, key);
  ASSERT_TRUE(found.image);
  EXPECT_EQ(found.image->pixel(10, 10), kBlue);
  // The key was asked for at least twice, once directly and again in fetch(), yet one request went
  // out: a repeated ask does not queue another.
  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests().front();
  // Zoom 5, x 17 and y 11 all differ, so a template filled in the wrong order would show here.
  EXPECT_EQ(request.target, "/5/17/11.png");
  EXPECT_EQ(request.headers.at("user-agent"), "Korvane-test/1.0");
  EXPECT_GE(waiter_->arrivals, 1);
  EXPECT_EQ(source->urlFor(key), server.baseURL() + "/5/17/11.png");
}

TEST_F(TileServerSourceTest, DiskCacheIsUsedUntilItExpiresThenRevalidated) {
  // Declared before the server, whose handler refers to it, so that it is destroyed after the
  // server.
  std::atomic<int> served{0};
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
    ++served;
    if (request.headers.contains("if-none-match")) {
      // The body is empty, so an image returned after this reply can only come from the copy
      // already stored.
      return LoopbackHttpServer::Reply{304, {{"Cache-Control", "max-age=60"}}, ""};
    }
    return LoopbackHttpServer::Reply{
        200, {{"Cache-Control", "max-age=60"}, {"ETag", "\"v1\""}}, solidTilePNG(kBlue)};
  });
  const MapTileKey key{4, 3, 5};
  // The source is a temporary and is released at the end of this statement; the next one starts
  // with nothing but the files in the scratch folder.
  ASSERT_TRUE(fetch(*makeSource(server.baseURL()), key).image);
  EXPECT_EQ(served, 1);

  // A new source (a new run) finds the tile on disk, still fresh: no request.
  ASSERT_TRUE(fetch(*makeSource(server.baseURL()), key).image);
  EXPECT_EQ(served, 1);

  // Past max-age it asks again with its validator; the 304 keeps the tile.
  environment_.advance(61);
  // The clock stands 61 seconds on, one past the max-age of 60.
  ASSERT_TRUE(fetch(*makeSource(server.baseURL()), key).image);
  EXPECT_EQ(served, 2);
  EXPECT_EQ(server.requests().back().headers.at("if-none-match"), "\"v1\"");
}

TEST_F(TileServerSourceTest, NoStoreKeepsTilesOffTheDisk) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Reply{200, {{"Cache-Control", "no-store"}}, solidTilePNG(kBlue)};
  });
  const auto source = makeSource(server.baseURL());
  ASSERT_TRUE(fetch(*source, MapTileKey{2, 1, 1}).image);
  // The image was delivered above, so no-store keeps the tile from the folder but not from the
  // caller.
  EXPECT_TRUE(files::list(source->cacheFolder()).empty());
}

TEST_F(TileServerSourceTest, AnOutageIsReportedOnceAndItsEndOnce) {
  std::atomic<bool> down{true};
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
    if (down) return LoopbackHttpServer::Reply{503, {}, "busy"};
    return LoopbackHttpServer::Reply{200, {}, solidTilePNG(kBlue)};
  });
  const auto source = makeSource(server.baseURL());
  // Three different keys, so each is a first ask and none is held back as a recent failure.
  for (int x = 0; x < 3; ++x) {
    const MapTileSource::Lookup found = fetch(*source, MapTileKey{3, x, 0});
    EXPECT_FALSE(found.image) << x;
  }
  ASSERT_EQ(reports_.size(), 1u) << "one line per outage, not per tile";
  // A failed tile is not asked again at once...
  EXPECT_FALSE(source->tile(MapTileKey{3, 0, 0}).pending);
  // ...but after the retry time, and the server's return is reported.
  down = false;
  // One second beyond the retry time, so the failed tile may be requested again.
  environment_.advance(TileServerSource::kRetryAfterFailure + 1);
  EXPECT_TRUE(fetch(*source, MapTileKey{3, 0, 0}).image);
  // One line for the outage and one for its end.
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(TileServerSourceTest, AMissingTileIsAbsentAndAnUnusableTemplateIsRefused) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Reply{404, {}, "no such tile"};
  });
  const auto source = makeSource(server.baseURL());
  const MapTileSource::Lookup found = fetch(*source, MapTileKey{1, 0, 0});
  EXPECT_FALSE(found.image);
  EXPECT_TRUE(reports_.empty()) << "the server answered: no outage";

  // Each is refused for its own reason: a scheme that is not HTTP despite all three placeholders,
  // a missing {y}, and a plain file path.
  for (const char* text :
       {"file:///etc/{z}/{x}/{y}", "https://tiles.example/{z}/{x}.png", "/home/user/map.mbtiles"}) {
    EXPECT_FALSE(TileServerSource::isTemplate(text)) << text;
  }
  // An extra {s} is accepted beside the three required placeholders.
  EXPECT_TRUE(TileServerSource::isTemplate("https://{s}.tile.example/{z}/{x}/{y}.png"));
}

TEST_F(TileServerSourceTest, ANamedSourceIsAServerForAnURLAndAFileOtherwise) {
  TileServerSource::Options server;
  server.cachesFolder = scratch_.path();
  server.diagnostics = [this](std::string_view line) { reports_.emplace_back(line); };
  EXPECT_FALSE(makeNamedTileSource("", server));
  // Only the type of the result is checked; no tile is asked for.
  EXPECT_TRUE(std::dynamic_pointer_cast<TileServerSource>(
      makeNamedTileSource("https://tiles.example/{z}/{x}/{y}.png", server)));
  map_tests::writeMBTiles(scratch_.path() / "map.mbtiles", "png", 1, 1,
                          {{MapTileKey{1, 0, 0}, solidTilePNG(kBlue)}});
  EXPECT_TRUE(std::dynamic_pointer_cast<MBTilesTileSource>(
      makeNamedTileSource((scratch_.path() / "map.mbtiles").string(), server)));
  // Checked before the refusals below, so the two reports counted at the end belong to them; an
  // empty name gives no source and no report.
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(makeNamedTileSource("https://tiles.example/tile.png", server)) << "no {z}/{x}/{y}";
  EXPECT_FALSE(makeNamedTileSource((scratch_.path() / "none.mbtiles").string(), server));
  EXPECT_EQ(reports_.size(), 2u);
}

}  // namespace
}  // namespace platform
