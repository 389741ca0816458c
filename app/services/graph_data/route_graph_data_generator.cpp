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
  if (value == 0) return 0;
  if (std::isnan(value))
    return std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
  return std::bit_cast<std::uint64_t>(value);
}

struct PositionKey {
  std::uint64_t x;
  std::uint64_t y;
  explicit PositionKey(const ChartPosition& position)
      : x(keyBits(position.x)), y(keyBits(position.y)) {}
  bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
  std::size_t operator()(const PositionKey& key) const {
    return std::hash<std::uint64_t>()(key.x) ^
           (std::hash<std::uint64_t>()(key.y) * 0x9e3779b97f4a7c15ULL);
  }
};

bool hasPauseMarks(const std::vector<trellium::LocationPointPtr>& points) {
  return std::any_of(points.begin(), points.end(),
                     [](const auto& point) { return point->pointType().isPause(); });
}

}  // namespace

RouteGraphDataGenerator::RouteGraphDataGenerator(
    trellium::RoutePtr route, std::size_t maxEntries,
    std::shared_ptr<const trellium::IUnitsProvider> unitsProvider)
    : route_(std::move(route)), maxEntries_(maxEntries), unitsProvider_(std::move(unitsProvider)) {
  if (!route_ || !unitsProvider_) platform::fatalError("A graph needs its route and units");
}

double RouteGraphDataGenerator::speedValue(const trellium::LocationPoint& point) const {
  return point.speed() * unitsProvider_->factors().speed;
}

RouteGraphDataGenerator::ValueFunction RouteGraphDataGenerator::speedValueFunction() const {
  return [factor = unitsProvider_->factors().speed](const trellium::LocationPoint& point) {
    return point.speed() * factor;
  };
}

std::vector<ChartDataEntry> RouteGraphDataGenerator::buildEntries(
    const ValueFunction& value) const {
  const auto& points = route_->locationPointsArray();
  const double creation = route_->creationTime();
  const double allTime = route_->timeInfo()->allTime;
  const bool marked = hasPauseMarks(points);
  std::vector<ChartDataEntry> entries;
  entries.reserve(points.size());
  double pauses = 0;  // whole seconds cut out so far
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& point = points[i];
    const double t = point->timestamp();
    const auto gapBefore = [&] { return std::round(t - points[i - 1]->timestamp()); };
    if (marked && i >= 1 && point->pointType().isEndPause()) pauses += gapBefore();
    double x = std::round(t - creation - pauses);
    if (x < 0) continue;
    if (!marked && i >= 1 && allTime < x) {
      pauses += gapBefore();
      x = std::round(t - creation - pauses);
    }
    entries.emplace_back(x, value(*point), point);
  }
  return entries;
}

std::vector<ChartDataEntry> RouteGraphDataGenerator::generate(const ValueFunction& value) const {
  const std::vector<ChartDataEntry> entries = buildEntries(value);
  std::vector<ChartPosition> positions;
  positions.reserve(entries.size());
  std::unordered_map<PositionKey, std::shared_ptr<trellium::LocationPoint>, PositionKeyHash>
      pointAt;
  pointAt.reserve(entries.size());
  for (const auto& entry : entries) {
    const ChartPosition position{entry.x, entry.y};
    positions.push_back(position);
    pointAt.insert_or_assign(PositionKey(position), entry.data<trellium::LocationPoint>());
  }
  std::vector<ChartDataEntry> reduced;
  for (const ChartPosition& kept : platform::charts::douglasPeuckerReduce(positions, maxEntries_)) {
    const auto found = pointAt.find(PositionKey(kept));
    reduced.emplace_back(kept.x, kept.y);
    if (found != pointAt.end()) reduced.back().setData(found->second);
  }
  return reduced;
}

}  // namespace korvane
