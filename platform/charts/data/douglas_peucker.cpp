#include "platform/charts/data/douglas_peucker.hpp"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <queue>

namespace platform::charts {

namespace {

struct Segment {
  std::size_t start = 0;     // index of the first end
  std::size_t end = 0;       // index of the last end
  std::size_t farthest = 0;  // the interior position to keep next
  double distance = 0;       // data units, > 0
  std::uint64_t sequence = 0;
};

// Orders the heap: the greatest distance on top, and of equal ones the latest queued.
struct TakenLater {
  bool operator()(const Segment& a, const Segment& b) const {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.sequence < b.sequence;
  }
};

// The segment between two kept positions, with its farthest interior position; nothing when
// no interior position lies off its line.
std::optional<Segment> measure(std::span<const ChartPosition> positions, std::size_t start,
                               std::size_t end) {
  const ChartPosition a = positions[start];
  const ChartPosition b = positions[end];
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (!std::isfinite(length)) return std::nullopt;
  const bool coincide = length == 0;
  const double inverseLength = coincide ? 0 : 1 / length;

  Segment segment{start, end, start, 0, 0};
  for (std::size_t i = start + 1; i < end; ++i) {
    const ChartPosition p = positions[i];
    const double distance = coincide
                                ? std::hypot(p.x - a.x, p.y - a.y)
                                : std::abs(dx * (a.y - p.y) - (a.x - p.x) * dy) * inverseLength;
    // NaN and infinite distances never win; a later position must be strictly farther.
    if (distance > segment.distance && std::isfinite(distance)) {
      segment.distance = distance;
      segment.farthest = i;
    }
  }
  if (segment.farthest == start) return std::nullopt;
  return segment;
}

}  // namespace

std::vector<std::size_t> douglasPeuckerRetainedIndices(std::span<const ChartPosition> positions,
                                                       std::size_t maxCount) {
  const std::size_t count = positions.size();
  if (maxCount <= 2 || maxCount >= count) {
    std::vector<std::size_t> all(count);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
  }

  std::vector<bool> kept(count, false);
  kept.front() = true;
  kept.back() = true;
  std::size_t keptCount = 2;

  std::priority_queue<Segment, std::vector<Segment>, TakenLater> queue;
  std::uint64_t sequence = 0;
  const auto enqueue = [&](std::size_t start, std::size_t end) {
    if (auto segment = measure(positions, start, end)) {
      segment->sequence = sequence++;
      queue.push(*segment);
    }
  };

  enqueue(0, count - 1);
  while (!queue.empty()) {
    const Segment segment = queue.top();
    queue.pop();
    kept[segment.farthest] = true;
    if (++keptCount == maxCount) break;
    enqueue(segment.start, segment.farthest);
    enqueue(segment.farthest, segment.end);
  }

  std::vector<std::size_t> indices;
  indices.reserve(keptCount);
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i]) indices.push_back(i);
  }
  return indices;
}

std::vector<ChartPosition> douglasPeuckerReduce(std::span<const ChartPosition> positions,
                                                std::size_t maxCount) {
  const auto indices = douglasPeuckerRetainedIndices(positions, maxCount);
  std::vector<ChartPosition> reduced;
  reduced.reserve(indices.size());
  for (const std::size_t i : indices) reduced.push_back(positions[i]);
  return reduced;
}

}  // namespace platform::charts
