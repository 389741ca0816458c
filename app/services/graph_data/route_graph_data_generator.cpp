/*
 * Turns a route's points into the entries of a line graph. buildLine walks the points once, taking
 * pauses out of the time axis, and fills two parallel lists: positions, and the route index behind
 * each. generate hands the positions to the Douglas-Peucker reduction, gets back indices into that
 * line, and uses the second list to find the route point for each surviving entry. Nothing is
 * stored between calls, so each generate works from the route as it is then.
 */
#include "app/services/graph_data/route_graph_data_generator.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/charts/data/douglas_peucker.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {

namespace {

using platform::charts::ChartDataEntry;
using platform::charts::ChartPosition;

/// The bits of a value as a lookup key: 0 and -0 give one key, and so do all NaNs.
std::uint64_t keyBits(double value) {
  // The bits of 0 and -0 differ although the numbers are equal, so both must leave here as one
  // value.
  if (value == 0) return 0;
  // NaN never equals itself and has many bit patterns. Without one shared key, a kept NaN position
  // could be missed by the lookups in generate.
  if (std::isnan(value))
    return std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
  return std::bit_cast<std::uint64_t>(value);
}

// Equality compares the normalised bits, the same values the hash reads, so equal keys have equal
// hashes.
struct PositionKey {
  std::uint64_t x;
  std::uint64_t y;
  explicit PositionKey(const ChartPosition& position)
      : x(keyBits(position.x)), y(keyBits(position.y)) {}
  bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
  std::size_t operator()(const PositionKey& key) const {
    // The multiplier makes the order of x and y count. With a plain XOR, every key with x equal to
    // y would hash to 0.
    return std::hash<std::uint64_t>()(key.x) ^
           (std::hash<std::uint64_t>()(key.y) * 0x9e3779b97f4a7c15ULL);
  }
};

// A single pause mark anywhere switches the whole route to the marked rule in buildLine. An empty
// route counts as unmarked.
bool hasPauseMarks(const std::vector<trellium::LocationPointPtr>& points) {
  return std::any_of(points.begin(), points.end(),
                     [](const auto& point) { return point->pointType().isPause(); });
}

}  // namespace

RouteGraphDataGenerator::RouteGraphDataGenerator(
    trellium::RoutePtr route, std::size_t maxEntries,
    std::shared_ptr<const trellium::IUnitsProvider> unitsProvider)
    : route_(std::move(route)), maxEntries_(maxEntries), unitsProvider_(std::move(unitsProvider)) {
  // Tests the members, because the parameters have already been moved from.
  if (!route_ || !unitsProvider_) platform::fatalError("A graph needs its route and units");
}

double RouteGraphDataGenerator::speedValue(const trellium::LocationPoint& point) const {
  return point.speed() * unitsProvider_->factors().speed;
}

RouteGraphDataGenerator::ValueFunction RouteGraphDataGenerator::speedValueFunction() const {
  return speedValueFunction(*unitsProvider_);
}

RouteGraphDataGenerator::ValueFunction RouteGraphDataGenerator::speedValueFunction(
    const trellium::IUnitsProvider& units) {
  // The factor is copied into the function, so `units` need not outlive it and a later change of
  // unit does not reach it.
  return [factor = units.factors().speed](const trellium::LocationPoint& point) {
    return point.speed() * factor;
  };
}

RouteGraphDataGenerator::Line RouteGraphDataGenerator::buildLine(const ValueFunction& value) const {
  const auto& points = route_->locationPointsArray();
  const double creation = route_->creationTime();
  const double allTime = route_->timeInfo()->allTime;
  const bool marked = hasPauseMarks(points);
  Line line;
  line.positions.reserve(points.size());
  line.pointIndices.reserve(points.size());
  double pauses = 0;  // whole seconds cut out so far
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& point = points[i];
    const double t = point->timestamp();
    // Reads the point before, so callers must check i >= 1. That neighbour counts even if it got
    // no entry itself.
    const auto gapBefore = [&] { return std::round(t - points[i - 1]->timestamp()); };
    // With creation at 0 and points at 10, 20 (pause), 80 (end of pause) and 90, the gap of 60
    // gives x = 10, 20, 20, 30.
    if (marked && i >= 1 && point->pointType().isEndPause()) pauses += gapBefore();
    double x = std::round(t - creation - pauses);
    if (x < 0) continue;
    // With an all time of 30 and unmarked points at 0, 10, 20, 80 and 90, x is 80 at the fourth
    // point, so 60 is cut and x becomes 20. The last point then gets 30, which does not exceed 30.
    if (!marked && i >= 1 && allTime < x) {
      pauses += gapBefore();
      x = std::round(t - creation - pauses);
    }
    line.positions.push_back({x, value(*point)});
    line.pointIndices.push_back(i);
  }
  return line;
}

std::vector<ChartDataEntry> RouteGraphDataGenerator::generate(const ValueFunction& value) const {
  const Line line = buildLine(value);
  const std::vector<std::size_t> kept =
      platform::charts::douglasPeuckerRetainedIndices(line.positions, maxEntries_);
  // The point of each kept position is that of the last position equal to it: one pass over the
  // line, looking each position up among the few kept ones.
  std::unordered_map<PositionKey, std::size_t, PositionKeyHash> lastEqual;
  lastEqual.reserve(kept.size());
  for (const std::size_t i : kept) lastEqual.emplace(PositionKey(line.positions[i]), i);
  for (std::size_t i = 0; i < line.positions.size(); ++i) {
    // Indices ascend, so the last equal position overwrites earlier ones.
    if (const auto found = lastEqual.find(PositionKey(line.positions[i]));
        found != lastEqual.end()) {
      found->second = i;
    }
  }
  const auto& points = route_->locationPointsArray();
  std::vector<ChartDataEntry> reduced;
  reduced.reserve(kept.size());
  for (const std::size_t i : kept) {
    const ChartPosition& position = line.positions[i];
    const std::size_t carrier = lastEqual.at(PositionKey(position));
    // Two steps: carrier is an index into the line, and pointIndices turns it into a route index.
    // They differ once a point before the creation time has been skipped.
    reduced.emplace_back(position.x, position.y, points[line.pointIndices[carrier]]);
  }
  return reduced;
}

}  // namespace korvane
