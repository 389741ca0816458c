#pragma once

// Douglas-Peucker line reduction to a count: keeps the positions that shape a line most, up to
// a number of positions.
//
// The rules, exactly (callers rely on them for reproducible graphs):
//  1. With maxCount <= 2, or maxCount >= the number of positions, the input comes back as it is.
//  2. Otherwise the first and the last position are kept, and a queue of segments starts with
//     the segment from the first to the last position. A segment's distance is that of its
//     interior position farthest from the straight line through its two ends: perpendicular
//     distance in the plane of the raw x and y values, or, when the two ends coincide, the
//     distance to that point. Of equally far positions the first one counts. A segment with no
//     interior position off its line is not queued.
//  3. Repeatedly the segment with the greatest distance leaves the queue and its farthest
//     position is kept; when the count of kept positions reaches maxCount the reduction stops.
//     Otherwise the segment is split there and each half with a position off its line is
//     queued, the left half first. Of queued segments with equal distances the one queued last
//     is taken first. The reduction also stops when the queue is empty.
//  4. The kept positions come back in input order.
// A position with a non-finite coordinate has no distance and is never chosen (it can still be
// kept as the first or the last position); a segment with a non-finite end has no distance.
//
// Cost: the queue is a binary heap keyed by (distance, queueing sequence), so each step is
// O(log n) plus the scan of the segment it splits. The scan passes over runs of positions whose
// bounding box cannot hold a farther one (boxes of 64 and 4,096 positions, made once), so a
// step that splits a long segment near one end (a trip's stops, seen from a sloping chord)
// costs its boxes and the few runs that can win, not every position: about linear in n for a
// given maxCount.

#include <cstddef>
#include <span>
#include <vector>

namespace platform::charts {

/// A position of a line, in data units.
struct ChartPosition {
  double x = 0;
  double y = 0;
  bool operator==(const ChartPosition&) const = default;
};

/// The indices of the positions kept (see the rules above), in increasing order.
std::vector<std::size_t> douglasPeuckerRetainedIndices(std::span<const ChartPosition> positions,
                                                       std::size_t maxCount);

/// The positions kept, in input order.
std::vector<ChartPosition> douglasPeuckerReduce(std::span<const ChartPosition> positions,
                                                std::size_t maxCount);

}  // namespace platform::charts
