#include "platform/charts/data/douglas_peucker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace platform::charts {
namespace {

constexpr double kNaNY = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  std::vector<ChartPosition> positions;
  std::size_t maxCount;
  std::vector<std::size_t> kept;
};

TEST(DouglasPeuckerTest, KeepsThePositionsTheRulesName) {
  const std::vector<ChartPosition> zigzag{{0, 0}, {1, 3}, {2, -1}, {3, 2}, {4, 0}};
  const std::vector<Case> cases{
      // The count leaves the input as it is.
      {"maxCount 2", zigzag, 2, {0, 1, 2, 3, 4}},
      {"maxCount 0", zigzag, 0, {0, 1, 2, 3, 4}},
      {"maxCount = n", zigzag, 5, {0, 1, 2, 3, 4}},
      {"maxCount > n", zigzag, 9, {0, 1, 2, 3, 4}},
      {"empty", {}, 3, {}},
      // A straight line keeps only its ends.
      {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, 3, {0, 4}},
      // Two positions equally far from the line: the first one counts.
      {"tie in a segment", {{0, 0}, {1, 1}, {2, -1}, {3, 0}}, 3, {0, 1, 3}},
      // Both halves of the first split are equally far: the one queued later (the right half)
      // is taken first. Taking the left one first would keep position 1 instead of 3.
      {"equal segments", {{0, 0}, {1, 1}, {2, 10}, {3, 1}, {4, 0}}, 4, {0, 2, 3, 4}},
      // The ends coincide: distances are to that point, so the farthest point (2, 3) wins.
      {"coinciding ends", {{0, 0}, {1, 1}, {2, 3}, {0, 0}}, 3, {0, 2, 3}},
      // Kept in the order 3, 2 (the first split, then its left half), returned in input order.
      {"input order", {{0, 0}, {1, 2}, {2, 0}, {3, 9}, {4, 0}}, 4, {0, 2, 3, 4}},
      // A NaN position has no distance and is never chosen; a non-finite end gives none.
      {"NaN interior", {{0, 0}, {1, kNaNY}, {2, 0.5}, {3, 0}}, 3, {0, 2, 3}},
      {"infinite end", {{0, 0}, {1, 1}, {2, 5}, {3, kInfinity}}, 3, {0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(douglasPeuckerRetainedIndices(c.positions, c.maxCount), c.kept) << c.name;
    std::vector<ChartPosition> expected;
    for (const std::size_t i : c.kept) expected.push_back(c.positions[i]);
    const auto reduced = douglasPeuckerReduce(c.positions, c.maxCount);
    ASSERT_EQ(reduced.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(reduced[i], expected[i]) << c.name << " at " << i;
    }
  }
}

// The rules written out word by word: a list sorted by distance, a new segment placed after
// the equal ones already queued, the last one taken. Quadratic, for checking only. Distances
// are worked out as the reduction does (times the inverse length), so near-ties round alike.
std::vector<std::size_t> referenceReduction(const std::vector<ChartPosition>& p, std::size_t max) {
  const std::size_t n = p.size();
  std::vector<std::size_t> all(n);
  for (std::size_t i = 0; i < n; ++i) all[i] = i;
  if (max <= 2 || max >= n) return all;
  struct Segment {
    std::size_t start, end, farthest;
    double distance;
  };
  const auto measure = [&](std::size_t s, std::size_t e) -> std::optional<Segment> {
    const double dx = p[e].x - p[s].x;
    const double dy = p[e].y - p[s].y;
    const double length = std::hypot(dx, dy);
    Segment best{s, e, s, 0};
    for (std::size_t i = s + 1; i < e; ++i) {
      const double d =
          length == 0 ? std::hypot(p[i].x - p[s].x, p[i].y - p[s].y)
                      : std::abs(dx * (p[s].y - p[i].y) - (p[s].x - p[i].x) * dy) * (1 / length);
      if (d > best.distance) best = Segment{s, e, i, d};
    }
    if (best.farthest == s) return std::nullopt;
    return best;
  };
  std::vector<Segment> queue;  // ascending by distance; taken from the back
  const auto insert = [&](std::size_t s, std::size_t e) {
    if (auto segment = measure(s, e)) {
      const auto at = std::upper_bound(queue.begin(), queue.end(), segment->distance,
                                       [](double d, const Segment& q) { return d < q.distance; });
      queue.insert(at, *segment);
    }
  };
  std::vector<bool> kept(n, false);
  kept.front() = kept.back() = true;
  std::size_t count = 2;
  insert(0, n - 1);
  while (!queue.empty()) {
    const Segment s = queue.back();
    queue.pop_back();
    kept[s.farthest] = true;
    if (++count == max) break;
    insert(s.start, s.farthest);
    insert(s.farthest, s.end);
  }
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < n; ++i) {
    if (kept[i]) result.push_back(i);
  }
  return result;
}

TEST(DouglasPeuckerTest, MatchesTheRulesOnLinesFullOfTies) {
  // Small integer coordinates make many equal distances, so the tie rules decide often.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> value(0, 4);
  for (int round = 0; round < 200; ++round) {
    std::vector<ChartPosition> line;
    const int n = 3 + round % 60;
    for (int i = 0; i < n; ++i) line.push_back({static_cast<double>(i / 2), 1.0 * value(random)});
    for (const std::size_t max : {3, 5, 8, 20}) {
      ASSERT_EQ(douglasPeuckerRetainedIndices(line, max), referenceReduction(line, max))
          << "round " << round << ", n " << n << ", max " << max;
    }
  }
}

TEST(DouglasPeuckerTest, MatchesTheRulesOnLongDrivesWithStops) {
  // A speed a second with a stop every 500 s, on a slope: the stops seen from a sloping chord
  // are split off near one end of long segments, and long runs of positions are passed over by
  // their boxes. Whole numbers keep the distances exact, so ties are frequent and decided by
  // the rules; a non-finite position sits among them.
  std::mt19937 random(20241215);
  std::uniform_int_distribution<int> wobble(0, 8);
  for (const std::size_t n : {9'000u, 30'000u}) {
    std::vector<ChartPosition> line;
    for (std::size_t i = 0; i < n; ++i) {
      const bool stopped = i % 500 >= 470;
      const double y = stopped ? 0 : 10.0 + wobble(random) + static_cast<double>(i / 3000);
      line.push_back({static_cast<double>(i), i == 4'444 ? kNaNY : y});
    }
    for (const std::size_t max : {50u, 300u, 1'000u}) {
      ASSERT_EQ(douglasPeuckerRetainedIndices(line, max), referenceReduction(line, max))
          << "n " << n << ", max " << max;
    }
  }
}

}  // namespace
}  // namespace platform::charts
