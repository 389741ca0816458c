#include "platform/charts/data/douglas_peucker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The box around the finite positions of a run of the line (empty when it has none). A
// distance from a straight line grows linearly across the plane, so no position in the box lies
// farther from a line than the box's farthest corner: a run whose box cannot beat the farthest
// position found so far is passed over whole.
struct PeuckerBox {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void add(const ChartPosition& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;  // never chosen
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
};

// Boxes over runs of 64 positions and over runs of 64 of those, aligned to the line's start.
class PeuckerBoxes {
 public:
  static constexpr std::size_t kFine = 64;
  static constexpr std::size_t kCoarse = kFine * kFine;

  explicit PeuckerBoxes(std::span<const ChartPosition> positions)
      : fine_(positions.size() / kFine + 1), coarse_(positions.size() / kCoarse + 1) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      fine_[i / kFine].add(positions[i]);
      coarse_[i / kCoarse].add(positions[i]);
    }
  }
  const PeuckerBox& fine(std::size_t first) const { return fine_[first / kFine]; }
  const PeuckerBox& coarse(std::size_t first) const { return coarse_[first / kCoarse]; }

 private:
  std::vector<PeuckerBox> fine_;
  std::vector<PeuckerBox> coarse_;
};

// The distance of a position from a segment's line (or from its first end when its ends
// coincide), as the reduction compares them.
struct PeuckerLine {
  ChartPosition a;
  double dx = 0;
  double dy = 0;
  bool coincide = false;
  double inverseLength = 0;

  double distance(const ChartPosition& p) const {
    return coincide ? std::hypot(p.x - a.x, p.y - a.y)
                    : std::abs(dx * (a.y - p.y) - (a.x - p.x) * dy) * inverseLength;
  }

  // No finite distance of a position in `box` exceeds this; the margin covers the rounding of
  // distance() (a few units in the last place of its terms).
  double bound(const PeuckerBox& box) const {
    if (!(box.minX <= box.maxX)) return 0;  // no finite position
    double farthest = 0;
    for (const double x : {box.minX, box.maxX}) {
      for (const double y : {box.minY, box.maxY}) {
        farthest = std::max(farthest, distance({x, y}));
      }
    }
    const double spanX = std::max(std::abs(a.x - box.minX), std::abs(a.x - box.maxX));
    const double spanY = std::max(std::abs(a.y - box.minY), std::abs(a.y - box.maxY));
    const double terms =
        coincide ? spanX + spanY : (std::abs(dx) * spanY + std::abs(dy) * spanX) * inverseLength;
    return farthest * (1 + 1e-12) + terms * 1e-12;
  }
};

// The segment between two kept positions, with its farthest interior position; nothing when
// no interior position lies off its line. Runs whose boxes cannot hold a farther position than
// the one found so far are passed over, so a long segment costs its boxes, not its positions.
std::optional<Segment> measure(std::span<const ChartPosition> positions, const PeuckerBoxes& boxes,
                               std::size_t start, std::size_t end) {
  const ChartPosition a = positions[start];
  const ChartPosition b = positions[end];
  PeuckerLine line{a, b.x - a.x, b.y - a.y};
  const double length = std::hypot(line.dx, line.dy);
  if (!std::isfinite(length)) return std::nullopt;
  line.coincide = length == 0;
  line.inverseLength = line.coincide ? 0 : 1 / length;

  Segment segment{start, end, start, 0, 0};
  // A later position must be strictly farther, so a run that cannot beat the distance found
  // so far (the bound is at most it) changes nothing.
  const auto passesOver = [&](const PeuckerBox& box) {
    return line.bound(box) <= segment.distance;
  };
  std::size_t i = start + 1;
  while (i < end) {
    if (i % PeuckerBoxes::kCoarse == 0 && i + PeuckerBoxes::kCoarse <= end &&
        passesOver(boxes.coarse(i))) {
      i += PeuckerBoxes::kCoarse;
      continue;
    }
    if (i % PeuckerBoxes::kFine == 0 && i + PeuckerBoxes::kFine <= end &&
        passesOver(boxes.fine(i))) {
      i += PeuckerBoxes::kFine;
      continue;
    }
    const double distance = line.distance(positions[i]);
    // NaN and infinite distances never win; a later position must be strictly farther.
    if (distance > segment.distance && std::isfinite(distance)) {
      segment.distance = distance;
      segment.farthest = i;
    }
    ++i;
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

  const PeuckerBoxes boxes(positions);
  std::priority_queue<Segment, std::vector<Segment>, TakenLater> queue;
  std::uint64_t sequence = 0;
  const auto enqueue = [&](std::size_t start, std::size_t end) {
    if (auto segment = measure(positions, boxes, start, end)) {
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
