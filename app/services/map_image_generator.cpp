/*
 * Draws a route over a map snapshot and answers with the image or an error. generateImage runs on
 * the main thread and reduces the route to a RouteSketch, the only form of it that the later
 * stages read. The process queue then sets up and starts the snapshotter, its completion composes
 * the picture, and the main queue delivers the result. Each job carries shared copies of what it
 * needs rather than the generator itself, and a JobTicket that waitUntilJobsAnswered counts.
 */
#include "app/services/map_image_generator.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/resources.hpp"
#include "platform/graphics/color_asset_table.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_assets.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/maps/coordinate_region.hpp"
#include "platform/maps/map_point.hpp"
#include "platform/maps/map_rect.hpp"
#include "tracking/route_map/points_polyline_drawer.hpp"

namespace korvane {

namespace {

// The returned function shares ownership of the queue, so the queue lives as long as any copy of
// the function.
MapImageGenerator::Queue mapImageJobQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  return [queue = std::move(queue)](std::function<void()> task) { queue->async(std::move(task)); };
}

}  // namespace

MapImageGenerator::Queues MapImageGenerator::defaultQueues() {
  // Made once for the process (thread-safe statics).
  static const auto process =
      platform::DispatchQueue::serial("processQueue", platform::QualityOfService::userInitiated);
  static const auto snapshot = platform::DispatchQueue::serial("snapshotQueue");
  // Generators using these defaults share both serial queues, so their jobs line up behind one
  // another.
  return Queues{
      mapImageJobQueue(process), mapImageJobQueue(snapshot),
      [](std::function<void()> task) { platform::DispatchQueue::main().async(std::move(task)); }};
}

platform::MapSnapshotterFactory MapImageGenerator::defaultSnapshotterFactory() {
  return [](platform::MapSnapshotter::Options options) {
    return std::make_unique<platform::MapSnapshotter>(std::move(options));
  };
}

// Thins the route to what can be seen at the given pixel size. The bounds and value ranges in info
// still describe the whole route.
MapImageGenerator::RouteSketch MapImageGenerator::RouteSketch::of(const trellium::Route& route,
                                                                  platform::Size pixels) {
  RouteSketch sketch;
  sketch.info = route.additionalInfo();
  // A pixel's side in map points: the finer of the two, whichever way the snapshot fits.
  const platform::MapRect shown = platform::mapRectForRegion(routeRegion(sketch.info));
  // A region of 1000 by 600 map points on 500 by 200 pixels gives sides of 2 and 3, so 2 is used
  // and more points stay. The floor of 1.0 prevents a division by zero for an empty size.
  const double pixel = std::min(shown.size.width / std::max(pixels.width, 1.0),
                                shown.size.height / std::max(pixels.height, 1.0));
  const auto& points = route.locationPointsArray();
  platform::MapPoint lastKept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const trellium::LocationPoint& point = *points[i];
    const platform::MapPoint at = platform::mapPointForCoordinate(point.coordinate());
    // The first and last points carry the flags and pause points are kept wherever they lie.
    // Distance is measured from the last kept point, so short steps add up: with a pixel of 2 and
    // points at 0, 1.5 and 3, the second goes and the third stays. The negated comparison also
    // keeps a point whose distance is NaN.
    const bool keep = i == 0 || i + 1 == points.size() || point.pointType().isPause() ||
                      !(std::hypot(at.x - lastKept.x, at.y - lastKept.y) < pixel);
    if (!keep) continue;
    sketch.points.push_back(point);
    lastKept = at;
  }
  return sketch;
}

// Used both for thinning and for the snapshot options, so the pixel size worked out in
// RouteSketch::of belongs to the region actually requested.
platform::CoordinateRegion MapImageGenerator::routeRegion(
    const trellium::RouteAdditionalInfo& info) {
  // The origin stays at minY, so the change in height falls entirely on the side of larger y.
  const platform::MapRect box = platform::MapRect::make(info.minX, info.minY, info.maxX - info.minX,
                                                        (info.maxY - info.minY) * kHeightGrowth);
  platform::CoordinateRegion region = platform::regionForMapRect(box);
  const auto grown = [](double span) {
    // A span of 0, as from a route that never leaves one spot, comes out as kMinimumSpan. Only the
    // spans change here; the centre stays.
    return std::clamp(span * kSpanGrowth, kMinimumSpan, kMaximumSpan);
  };
  region.span.latitudeDelta = grown(region.span.latitudeDelta);
  region.span.longitudeDelta = grown(region.span.longitudeDelta);
  return region;
}

MapImageGenerator::MapImageGenerator(double scale, std::shared_ptr<platform::MapTileSource> tiles,
                                     Queues queues, platform::MapSnapshotterFactory snapshotters)
    : scale_(scale),
      tiles_(std::move(tiles)),
      queues_(std::move(queues)),
      snapshotters_(std::move(snapshotters)) {
  const platform::ImageAssets images(platform::resourcePath("images"), scale_);
  // Loaded once and shared with every job, so a job can still compose after the generator is gone.
  auto assets = std::make_shared<Assets>();
  assets->startFlag = images.image("startRouteFlag");
  assets->endFlag = images.image("endRouteFlag");
  // The map is dark, so the line takes the colours' dark appearance.
  for (int i = 1; i <= 5; ++i) {
    // Added in order from speedGradient1 to speedGradient5. The altitude display uses the same
    // five colours.
    assets->colors.push_back(
        platform::ColorAssetTable::main().require("speedGradient" + std::to_string(i)).dark);
  }
  assets_ = std::move(assets);
}

void MapImageGenerator::generateImage(const trellium::Route& route, platform::Size size,
                                      trellium::RouteDisplayType display,
                                      Completion completion) const {
  platform::assertMainThread();
  // compose takes the front and back of the sketch, so an empty route must stop here. The error
  // goes through the main queue like other answers, but no ticket is taken, so
  // waitUntilJobsAnswered does not wait for it.
  if (route.locationPointsArray().empty()) {
    queues_.main([completion = std::move(completion)] {
      completion(platform::MapSnapshotError{"the route has no points"});
    });
    return;
  }
  // Thinning works in pixels, so the size is multiplied by the scale: 300 by 200 at scale 2 is
  // thinned for 600 by 400.
  auto sketch = std::make_shared<const RouteSketch>(
      RouteSketch::of(route, {size.width * scale_, size.height * scale_}));
  // Taken before the job is queued, so a wait that begins right after this call already counts it.
  auto ticket = std::make_shared<const JobTicket>(jobs_);
  queues_.process([sketch, size, display, scale = scale_, tiles = tiles_, queues = queues_,
                   snapshotters = snapshotters_, assets = assets_, ticket,
                   completion = std::move(completion)]() mutable {
    platform::MapSnapshotter::Options options;
    options.region = routeRegion(sketch->info);
    options.mapType = platform::MapType::standard;
    options.dark = true;
    options.size = size;
    options.scale = scale;
    options.tiles = std::move(tiles);
    std::shared_ptr<platform::MapSnapshotter> snapshotter = snapshotters(std::move(options));
    // The snapshotter is kept alive by its own completion until it has answered.
    snapshotter->start(queues.snapshot, [snapshotter, sketch, display, assets, ticket,
                                         main = queues.main, completion = std::move(completion)](
                                            platform::MapSnapshotter::Outcome outcome) mutable {
      // Composing happens here, before the hop to the main queue, so the main thread only runs the
      // completion.
      Outcome result = outcome ? Outcome(compose(*outcome, *sketch, display, *assets))
                               : Outcome(outcome.error());
      // This task does not hold the ticket. A job therefore counts as answered once its result is
      // handed to the main queue, even if the completion has not run yet.
      main(
          [result = std::move(result), completion = std::move(completion)] { completion(result); });
    });
  });
}

void MapImageGenerator::waitUntilJobsAnswered() const {
  std::unique_lock lock(jobs_->mutex);
  // Returns at once when no job is running. The count is tested again after each wake-up, and jobs
  // started meanwhile prolong the wait.
  jobs_->allAnswered.wait(lock, [this] { return jobs_->count == 0; });
}

// A job's closures share one ticket through a shared_ptr, so the count rises once per job, however
// often they are copied.
MapImageGenerator::JobTicket::JobTicket(std::shared_ptr<RunningJobs> jobs)
    : jobs_(std::move(jobs)) {
  std::lock_guard lock(jobs_->mutex);
  ++jobs_->count;
}

// Runs when the last closure holding the ticket is destroyed, on whichever thread that happens.
// The lock is released before the jobs_ member goes, so the mutex outlives its use even if this
// was the last owner.
MapImageGenerator::JobTicket::~JobTicket() {
  std::lock_guard lock(jobs_->mutex);
  if (--jobs_->count == 0) jobs_->allAnswered.notify_all();
}

// Paints in layers: map, then line, then flags, each over the one before.
MapImageGenerator::Image MapImageGenerator::compose(const platform::MapSnapshot& snapshot,
                                                    const RouteSketch& sketch,
                                                    trellium::RouteDisplayType display,
                                                    const Assets& assets) {
  const bool isAltitude = display == trellium::RouteDisplayType::altitude;
  const platform::Image& base = *snapshot.image();
  // The canvas takes the snapshot's size and scale, so positions from pointForCoordinate apply
  // without conversion.
  platform::ImageContext canvas(base.size(), base.scale());
  platform::GraphicsContext& context = canvas.context();
  context.drawImage(base, platform::Rect{{0, 0}, base.size()});
  const trellium::RouteAdditionalInfo& info = sketch.info;
  // The range must match the value read in the lambda below: elevation with altitude, speed with
  // speed. It comes from the whole route, so thinning does not shift the colours.
  const double minValue = isAltitude ? info.minElevation : info.minSpeed;
  const double maxValue = isAltitude ? info.maxElevation : info.maxSpeed;
  trellium::PointsPolylineDrawer::draw(
      sketch.points, assets.colors, context,
      [&snapshot](platform::Coordinate2D c) { return snapshot.pointForCoordinate(c); },
      [isAltitude](const trellium::LocationPoint& p) {
        return isAltitude ? p.altitude() : p.speed();
      },
      minValue, maxValue, kLineWidth);
  // The badges are round: each is centred on its end of the line, moved in only as far as
  // keeps it whole inside the picture when that end lies near an edge.
  const platform::Size picture = base.size();
  const auto drawFlag = [&](const platform::Image& flag, const trellium::LocationPoint& at) {
    const platform::Point p = snapshot.pointForCoordinate(at.coordinate());
    const platform::Size s = flag.size();
    // On a picture 300 wide with a flag 40 wide, p.x = 150 gives 130, p.x = 10 gives -10 and is
    // moved to 0, and p.x = 295 gives 275 and is moved to 260. The inner max keeps the upper bound
    // from falling below 0 when the flag is wider than the picture, which std::clamp does not
    // allow.
    const double x = std::clamp(p.x - s.width / 2, 0.0, std::max(0.0, picture.width - s.width));
    const double y = std::clamp(p.y - s.height / 2, 0.0, std::max(0.0, picture.height - s.height));
    context.drawImage(flag, platform::Rect{{x, y}, s});
  };
  drawFlag(*assets.startFlag, sketch.points.front());
  // Drawn last, so the end flag lies on top where a route finishes at its start. A one-point route
  // gets both flags at the same point.
  drawFlag(*assets.endFlag, sketch.points.back());
  return canvas.makeImage();
}

}  // namespace korvane
