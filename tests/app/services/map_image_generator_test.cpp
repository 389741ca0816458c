/*
 * Draws route pictures with MapImageGenerator and judges them by single pixels: the colour of the
 * line, the gap at a pause, the flags and the dark base. The fixture holds the generator's
 * processing and snapshot tasks in a list and sends its answers to the main loop. A test therefore
 * calls runQueued() first and env.runUntilIdle() second before it may read the answer. Sample
 * positions are computed from the generator's own region for the route, in points, and turned into
 * pixels when an image is read. The last test takes failures on through the preview helper to the
 * log and the folders.
 */
#include "app/services/map_image_generator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/services/map_preview_renderer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/resources.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/color_asset_table.hpp"
#include "platform/graphics/image_assets.hpp"
#include "platform/maps/map_background.hpp"
#include "platform/maps/map_point.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tracking/route_map/route_line_gradient.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::Coordinate2D;
using platform::Point;
using platform::Size;
using trellium::PointType;

constexpr Size kPhonePreview{358, 120};
constexpr double kPreviewScale = 3;

// Compares each channel by itself and leaves alpha out.
bool colorsNear(const Color& a, const Color& b, double tolerance) {
  return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
         std::abs(a.blue - b.blue) < tolerance;
}

/// A point of a westward drive along 50° N: point i lies 0.002° west of point i - 1.
trellium::LocationPointPtr drivePoint(int i, double speed, PointType kind = PointType::moving()) {
  // All points share one latitude, so the line runs level across the picture and a test can find
  // it by moving x alone. Point 3, for example, lies at longitude 7.994.
  return std::make_shared<trellium::LocationPoint>(kind, 100.0 + i, 3, 4, speed, 100 + i,
                                                   Coordinate2D{50.0, 8.0 - 0.002 * i}, 270);
}

/// Speeds 0, 0, 10 | pause | 10, 20, 20: the line starts in the first colour and has no part
/// between the third and the fourth point.
trellium::RoutePtr pausedDrive() {
  return storage_test::route(
      86400, {drivePoint(0, 0), drivePoint(1, 0), drivePoint(2, 10),
              drivePoint(3, 10, PointType::endPause()), drivePoint(4, 20), drivePoint(5, 20)});
}

/// A snapshotter that fails on its queue, as a map server that is down would.
class FailingSnapshotter final : public platform::MapSnapshotter {
 public:
  using MapSnapshotter::MapSnapshotter;
  // Answers from a task on the queue, not inside start(). The completion is moved into that task
  // because start() has returned by the time it runs.
  void start(const Queue& queue, Completion completion) override {
    queue([completion = std::move(completion)] {
      completion(platform::MapSnapshotError{"the map is out of reach"});
    });
  }
};

class MapImageGeneratorTest : public ::testing::Test {
 protected:
  /// The processing and snapshot queues hold their tasks until runQueued(); the main queue is
  /// the main loop.
  MapImageGenerator::Queues heldQueues() {
    // The tasks go into this fixture's list, so a generator made with these queues must not be
    // used after the fixture is gone.
    const auto hold = [this](std::function<void()> task) { queued.push_back(std::move(task)); };
    return {hold, hold,
            [](std::function<void()> task) { platform::RunLoop::main().post(std::move(task)); }};
  }
  void runQueued() {
    // Loops until the list is empty because a task may queue another, as when the processing step
    // hands over to the snapshotter. Each task is taken out before it runs, since a push_back()
    // during the call could move the vector's elements.
    while (!queued.empty()) {
      auto task = std::move(queued.front());
      queued.erase(queued.begin());
      task();
    }
  }
  MapImageGenerator makeGenerator(platform::MapSnapshotterFactory snapshotters =
                                      MapImageGenerator::defaultSnapshotterFactory()) {
    return MapImageGenerator(kPreviewScale, nullptr, heldQueues(), std::move(snapshotters));
  }
  /// Asks for a picture and runs the queues and the main loop until it came.
  MapImageGenerator::Outcome generate(const MapImageGenerator& generator,
                                      const trellium::Route& route) {
    std::optional<MapImageGenerator::Outcome> answer;
    generator.generateImage(route, kPhonePreview, trellium::RouteDisplayType::speed,
                            [&](MapImageGenerator::Outcome outcome) { answer = outcome; });
    // The three checks pin down where the answer comes from: not from the call, not from the held
    // queues, only from the main loop. They are EXPECTs because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_FALSE(answer) << "never inside the call";
    runQueued();
    EXPECT_FALSE(answer) << "only on the main queue";
    env.runUntilIdle();
    EXPECT_TRUE(answer);
    // Turns a missing answer into an error outcome, so the caller's check fails instead of an
    // empty optional being read.
    return answer.value_or(platform::MapSnapshotError{"no answer"});
  }
  /// Where a coordinate lies in a picture of `route`'s region.
  static Point pointIn(const trellium::Route& route, Coordinate2D coordinate) {
    // The result is in points of the 358 by 120 picture; pixelAt() applies the scale.
    const auto viewport =
        platform::fitRegion(MapImageGenerator::routeRegion(route.additionalInfo()), kPhonePreview);
    return viewport.pointForMapPoint(platform::mapPointForCoordinate(coordinate));
  }
  static Color pixelAt(const platform::Image& image, Point at) {
    // The cast cuts off the fraction: x = 100.5 gives 301.5 and so pixel 301.
    return image.pixel(static_cast<int>(at.x * kPreviewScale),
                       static_cast<int>(at.y * kPreviewScale));
  }
  /// The colour of a flag's pixel `offset` points from its middle, as drawn at the picture's
  /// scale.
  static Color flagPixel(std::string_view name, Point offset = {0, 0}) {
    const auto flag =
        platform::ImageAssets(platform::resourcePath("images"), kPreviewScale).image(name);
    // The offset is scaled like the picture: 12 points up is 36 pixels above the middle of the
    // flag.
    return flag->pixel(static_cast<int>(flag->pixelWidth() / 2 + offset.x * kPreviewScale),
                       static_cast<int>(flag->pixelHeight() / 2 + offset.y * kPreviewScale));
  }
  static std::vector<Color> speedColors() {
    std::vector<Color> colors;
    // The order matters: gradientColor() gets this list, and position 0 stands for its first
    // colour.
    for (int i = 1; i <= 5; ++i) {
      colors.push_back(platform::ColorAssetTable::main()
                           .require("speedGradient" + std::to_string(i))
                           .resolved(true));
    }
    return colors;
  }

  platform::testing::TaskEnvironment env;
  std::vector<std::function<void()>> queued;
};

TEST_F(MapImageGeneratorTest, APhonePreviewIsADarkMapWithTheSpeedLineAndBothFlags) {
  const auto route = pausedDrive();
  const auto outcome = generate(makeGenerator(), *route);
  ASSERT_TRUE(outcome) << outcome.error().description;
  const platform::Image& picture = **outcome;
  // 358 and 120 points at scale 3.
  EXPECT_EQ(picture.pixelWidth(), 1074);
  EXPECT_EQ(picture.pixelHeight(), 360);

  const auto& points = route->locationPointsArray();
  const Point first = pointIn(*route, points.front()->coordinate());
  const Point last = pointIn(*route, points.back()->coordinate());
  // The first two points have speed 0, the lowest of the route, so the line starts at position 0
  // of the gradient. The sample 18 points to the west is 4 points clear of the badge's edge.
  const Color firstColour = trellium::gradientColor(speedColors(), 0);
  // Past the start badge (14 points round its centre) the line leaves in its first colour.
  EXPECT_TRUE(colorsNear(pixelAt(picture, Point{first.x - 18, first.y}), firstColour, 0.08))
      << "the line leaves the first point in the colour of its speed";

  const Color dark = platform::MapPalette::fromAssets().standard.resolved(true);
  const Point third = pointIn(*route, points[2]->coordinate());
  const Point fourth = pointIn(*route, points[3]->coordinate());
  // The midpoint of the stretch that must stay empty. The y of the third point serves for both
  // ends because the drive keeps to one latitude.
  const Point acrossThePause{(third.x + fourth.x) / 2, third.y};
  EXPECT_TRUE(colorsNear(pixelAt(picture, acrossThePause), dark, 0.1))
      << "no line across the pause: the dark map shows";
  EXPECT_TRUE(colorsNear(pixelAt(picture, Point{first.x - 30, 4}), dark, 0.1)) << "a dark base";

  // The round badges are centred on the line's ends.
  EXPECT_TRUE(colorsNear(pixelAt(picture, first), flagPixel("startRouteFlag"), 0.08));
  EXPECT_TRUE(colorsNear(pixelAt(picture, last), flagPixel("endRouteFlag"), 0.08));
}

// A drive northwards ends at the top of its picture: the end badge is there whole, centred on
// the line's end, its upper rim inside the picture.
TEST_F(MapImageGeneratorTest, TheEndBadgeOfADriveNorthwardsIsWholeAtTheTop) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < 6; ++i) {
    // Only the latitude changes, by 0.002° a step, so the last point is the northernmost and lies
    // nearest the upper edge.
    points.push_back(
        std::make_shared<trellium::LocationPoint>(PointType::moving(), 100.0 + i, 3, 4, 10.0 + i,
                                                  100, Coordinate2D{50.0 + 0.002 * i, 8.0}, 0));
  }
  const auto route = storage_test::route(86400, points);
  const auto outcome = generate(makeGenerator(), *route);
  ASSERT_TRUE(outcome) << outcome.error().description;
  const Point last = pointIn(*route, points.back()->coordinate());
  EXPECT_TRUE(colorsNear(pixelAt(**outcome, last), flagPixel("endRouteFlag"), 0.08));
  // y grows downwards, so -12 is above the centre. A badge cut off at the top or moved down to fit
  // would show another colour here or at its centre.
  const Point rim{0, -12};  // on the badge's white ring
  EXPECT_TRUE(colorsNear(pixelAt(**outcome, Point{last.x + rim.x, last.y + rim.y}),
                         flagPixel("endRouteFlag", rim), 0.08));
}

TEST_F(MapImageGeneratorTest, TheRegionTakesInTheRouteWithRoomBelowIt) {
  using trellium::RouteAdditionalInfo;
  // Extents are in map points, where y grows southwards: minY is the northern edge.
  const auto box = [](double minX, double maxX, double minY, double maxY) {
    RouteAdditionalInfo info;
    info.minX = minX;
    info.maxX = maxX;
    info.minY = minY;
    info.maxY = maxY;
    return info;
  };
  // A box without width or height would give a span of zero; the minimum takes its place on both
  // axes.
  const auto spot = MapImageGenerator::routeRegion(box(1e8, 1e8, 9e7, 9e7));
  EXPECT_EQ(spot.span.latitudeDelta, MapImageGenerator::kMinimumSpan) << "one spot";
  EXPECT_EQ(spot.span.longitudeDelta, MapImageGenerator::kMinimumSpan);

  // The span is the extent times 1.7, so an extent of more than about 105.9 degrees would pass 180
  // and is held there.
  const auto world = MapImageGenerator::routeRegion(box(1e6, 2.6e8, 1e6, 2.6e8));
  EXPECT_EQ(world.span.latitudeDelta, 180) << "wider than 180 / 1.7 degrees";
  EXPECT_EQ(world.span.longitudeDelta, 180);

  // The height of 100,000 grows by 30 % at the bottom, so the box reaches from 90,000,000 to
  // 90,130,000. Its centre is at 90,065,000, which is minY plus 0.65 of the height. The latitude
  // between the two edges is then multiplied by 1.7.
  const double minY = 9e7, height = 1e5;
  const auto tall = MapImageGenerator::routeRegion(box(1e8, 1e8 + 1e5, minY, minY + height));
  const double top = platform::coordinateForMapPoint({1e8, minY}).latitude;
  const double grownBottom = platform::coordinateForMapPoint({1e8, minY + height * 1.3}).latitude;
  EXPECT_NEAR(tall.span.latitudeDelta, (top - grownBottom) * 1.7, 1e-9);
  EXPECT_NEAR(tall.center.latitude,
              platform::coordinateForMapPoint({1e8, minY + height * 0.65}).latitude, 1e-9)
      << "the height grows downwards only";
}

TEST_F(MapImageGeneratorTest, AJobDrawsThePointsOfTheTimeItWasAskedFor) {
  const auto route = pausedDrive();
  const auto generator = makeGenerator();
  // Worked out before the append below, because the region comes from the route's extents and the
  // new point would stretch them.
  const Point lastAsked = pointIn(*route, route->locationPointsArray().back()->coordinate());
  std::optional<MapImageGenerator::Outcome> answer;
  generator.generateImage(*route, kPhonePreview, trellium::RouteDisplayType::speed,
                          [&](MapImageGenerator::Outcome outcome) { answer = outcome; });
  // The recorder goes on: a point far to the east, before the job has run.
  route->append(std::make_shared<trellium::LocationPoint>(PointType::moving(), 200, 3, 4, 30, 100,
                                                          Coordinate2D{50.2, 8.5}, 90));
  // The job runs only now, with the longer route in place. Had it read the route at this moment,
  // the picture would cover the far point and the end flag would stand elsewhere.
  runQueued();
  env.runUntilIdle();
  // Two conditions: an answer came, and it is a picture. The three stars below go through the
  // optional, the outcome and the image pointer.
  ASSERT_TRUE(answer && *answer);
  EXPECT_TRUE(colorsNear(pixelAt(***answer, lastAsked), flagPixel("endRouteFlag"), 0.08))
      << "the end flag stands on the last point there was when the picture was asked for";
}

TEST_F(MapImageGeneratorTest, FailuresAnswerOnTheMainQueueAndThePreviewWritesNothing) {
  platform::files::ScratchDirectory data("map-previews");
  auto log = std::make_shared<testing_support::RecordingLogWriter>(false);
  // Counts over both folders, so a file left in either one fails the test.
  const auto previewFiles = [&] {
    std::size_t count = 0;
    for (const auto& folder : {data.path() / "private", data.path() / "shared"}) {
      count += platform::files::list(folder).size();
    }
    return count;
  };
  struct Case {
    const char* name;
    trellium::RoutePtr route;
    bool snapshotFails;
    const char* logged;
  };
  // The two rows fail at different places: the first in the snapshotter, the second for want of
  // points although the default snapshotter is in use. Both reach the log with the same prefix.
  const Case cases[] = {
      {"the snapshotter's own error", pausedDrive(), true,
       "Failed to render map preview the map is out of reach"},
      {"a route without points", storage_test::route(86400), false,
       "Failed to render map preview the route has no points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto snapshotters = MapImageGenerator::defaultSnapshotterFactory();
    if (c.snapshotFails) {
      // The factory is called with the options of a picture and hands over a new snapshotter that
      // the caller owns.
      snapshotters = [](platform::MapSnapshotter::Options options) {
        return std::make_unique<FailingSnapshotter>(std::move(options));
      };
    }
    auto generator = std::make_shared<const MapImageGenerator>(makeGenerator(snapshotters));
    RoutePreviewsHelper helper(log, std::make_shared<MapPreviewRenderer>(generator),
                               {data.path() / "private", data.path() / "shared"}, kPhonePreview,
                               kPreviewScale);
    // The folders have to exist here, or the absence of files could be put down to missing
    // folders.
    helper.createFoldersIfNeeded();
    std::optional<StoredPreviewResult> answer;
    helper.renderAndSaveImage(c.route,
                              [&](StoredPreviewResult result) { answer = std::move(result); });
    runQueued();
    EXPECT_FALSE(answer) << "only on the main queue";
    env.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok());
    // The log is shared by both rows, but their messages differ, so each is expected once.
    EXPECT_EQ(log->count(c.logged), 1u);
    EXPECT_EQ(previewFiles(), 0u);
  }
}

}  // namespace
}  // namespace korvane
