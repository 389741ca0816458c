#pragma once

// MapImageGenerator: a saved trip as a still picture. A dark standard map of the trip's area,
// the route drawn on it as a 7.5-point line whose colour follows each point's speed (or
// altitude) through the five speed-gradient colours, a start flag at the first point and an end
// flag at the last, each standing with its bottom-left corner on its point.
//
// Threads: generateImage() runs on the main thread and copies what the picture is drawn from;
// the snapshot's options are made on the processing queue, the base is drawn and the picture
// composed on the snapshot queue, and the answer comes on the main queue.
//
// Invariants:
//  1. A job never reads the Route it was asked for: the tracker and the recorder change a route's
//     points in place, so the job draws its own copy, made when it was asked for.
//  2. The completion runs exactly once, on the main queue, never inside generateImage().
//  3. A route without points is never snapshotted (its bounds give no region): it answers an
//     error.
//  4. The flags and colours are read once, on the main thread, when the generator is made; jobs
//     only read them.
//  5. A job counts as running from generateImage() until its answer is on the main queue (or
//     its task was dropped unrun), so a program that leaves can wait for the pictures it asked
//     for.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/maps/coordinate_region.hpp"
#include "platform/maps/map_snapshotter.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"
#include "tracking/route_additional_info.hpp"
#include "tracking/route_map/route_map_types.hpp"

namespace korvane {

class MapImageGenerator {
 public:
  static constexpr double kLineWidth = 7.5;        // points
  static constexpr double kHeightGrowth = 1.3;     // the box grows downwards by this factor
  static constexpr double kSpanGrowth = 1.7;       // both spans grow by this factor
  static constexpr double kMinimumSpan = 0.00001;  // degrees
  static constexpr double kMaximumSpan = 180;      // degrees, for both spans

  using Image = std::shared_ptr<const platform::Image>;
  using Outcome = platform::Result<Image, platform::MapSnapshotError>;
  using Completion = std::function<void(Outcome)>;
  using Queue = platform::MapSnapshotter::Queue;

  struct Queues {
    Queue process;   // makes the snapshot's options
    Queue snapshot;  // draws the base and composes the picture
    Queue main;      // answers
  };
  /// The serial queues "processQueue" (user-initiated) and "snapshotQueue", made once for the
  /// process, and the main queue.
  static Queues defaultQueues();
  /// Snapshotters that draw on the queue they are started with.
  static platform::MapSnapshotterFactory defaultSnapshotterFactory();

  /// What a picture is drawn from, copied from a route on the main thread: a point per pixel.
  struct RouteSketch {
    std::vector<trellium::LocationPoint> points;
    trellium::RouteAdditionalInfo info;

    /// The route's points for a picture of `pixels`: a point closer than a pixel to the last one
    /// kept adds nothing the picture can show and is left out (the first, the last and every
    /// pause point stay), so a long trip costs what its picture shows.
    static RouteSketch of(const trellium::Route& route, platform::Size pixels);
  };

  /// The region a picture shows: the route's box in map points with its height grown by 1.3
  /// downwards (more room below the route than above), as a region whose spans are grown by 1.7
  /// and kept within [0.00001, 180] degrees.
  static platform::CoordinateRegion routeRegion(const trellium::RouteAdditionalInfo& info);

  /// `scale` (pixels per point) is the screen's, read by the caller on the main thread; the map
  /// under the route is drawn from `tiles` (none: a plain fill).
  MapImageGenerator(double scale, std::shared_ptr<platform::MapTileSource> tiles,
                    Queues queues = defaultQueues(),
                    platform::MapSnapshotterFactory snapshotters = defaultSnapshotterFactory());

  /// Draws `route` at `size` points, its line coloured by `display`. Main thread.
  void generateImage(const trellium::Route& route, platform::Size size,
                     trellium::RouteDisplayType display, Completion completion) const;

  /// Blocks until every job asked for so far has put its answer on the main queue; the answers
  /// run when the main loop next drains. Any thread but the queues' own.
  void waitUntilJobsAnswered() const;

 private:
  struct Assets {
    Image startFlag;
    Image endFlag;
    std::vector<platform::Color> colors;  // the speed gradient, lowest value first
  };
  /// The jobs in flight (invariant 5), shared with the jobs themselves.
  struct RunningJobs {
    std::mutex mutex;
    std::condition_variable allAnswered;
    int count = 0;  // guarded by mutex
  };
  /// Held by a job's tasks; the last copy to go ends the job.
  class JobTicket {
   public:
    explicit JobTicket(std::shared_ptr<RunningJobs> jobs);
    ~JobTicket();
    JobTicket(const JobTicket&) = delete;
    JobTicket& operator=(const JobTicket&) = delete;

   private:
    std::shared_ptr<RunningJobs> jobs_;
  };

  static Image compose(const platform::MapSnapshot& snapshot, const RouteSketch& sketch,
                       trellium::RouteDisplayType display, const Assets& assets);

  double scale_;
  std::shared_ptr<platform::MapTileSource> tiles_;
  Queues queues_;
  platform::MapSnapshotterFactory snapshotters_;
  std::shared_ptr<const Assets> assets_;
  std::shared_ptr<RunningJobs> jobs_ = std::make_shared<RunningJobs>();
};

}  // namespace korvane
