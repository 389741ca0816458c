/*
 * Stores the entries of one line, tracks the extent of their finite values and answers lookups by
 * index, entry or x. The constructor and replaceEntries both finish by calling calculateExtent, so
 * the extremes match the stored entries. entriesNearestX depends on the entries' x order, which
 * nothing here sorts or checks.
 */
#include "platform/charts/data/chart_data_set.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace platform::charts {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void widen(double value, double& low, double& high) {
  if (!std::isfinite(value)) return;
  // A comparison with NaN is false, so the isnan test is what lets the first finite value in.
  // Values 3 then 1 leave low at 1 and high at 3.
  if (std::isnan(low) || value < low) low = value;
  if (std::isnan(high) || value > high) high = value;
}

}  // namespace

ChartDataSet::ChartDataSet(std::vector<ChartDataEntry> entries, std::string label)
    : entries_(std::move(entries)), label_(std::move(label)) {
  calculateExtent();
}

void ChartDataSet::replaceEntries(std::vector<ChartDataEntry> entries) {
  entries_ = std::move(entries);
  calculateExtent();
}

void ChartDataSet::calculateExtent() {
  xMin_ = xMax_ = yMin_ = yMax_ = kNaN;
  for (const auto& entry : entries_) {
    widen(entry.x, xMin_, xMax_);
    widen(entry.y, yMin_, yMax_);
  }
}

// The pointer refers into entries_, so replaceEntries leaves it dangling.
const ChartDataEntry* ChartDataSet::entryForIndex(std::size_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

std::optional<std::size_t> ChartDataSet::entryIndex(const ChartDataEntry& entry) const {
  const ChartDataEntry* begin = entries_.data();
  const ChartDataEntry* end = begin + entries_.size();
  // std::less orders pointers to unrelated objects, which the built-in < does not promise.
  // Checking the address first gives the second of two equal entries its own index.
  if (std::less_equal<const ChartDataEntry*>{}(begin, &entry) &&
      std::less<const ChartDataEntry*>{}(&entry, end)) {
    return static_cast<std::size_t>(&entry - begin);
  }
  const auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it == entries_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - entries_.begin());
}

std::pair<std::size_t, std::size_t> ChartDataSet::entriesNearestX(double x) const {
  if (entries_.empty() || std::isnan(x)) return {0, 0};
  const auto byX = [](const ChartDataEntry& e, double value) { return e.x < value; };
  const auto above = std::lower_bound(entries_.begin(), entries_.end(), x, byX);
  auto nearest = above;
  if (above == entries_.end()) {
    nearest = std::prev(above);
  } else if (above != entries_.begin()) {
    const auto below = std::prev(above);
    // Equally near: the smaller value (the one below) wins.
    if (x - below->x <= above->x - x) nearest = below;
  }
  // With x values 1, 4, 4, 7 and x = 5, the value below is nearer (1 against 2), and the two
  // searches around 4 return {1, 3}.
  const double value = nearest->x;
  const auto first = std::lower_bound(entries_.begin(), entries_.end(), value, byX);
  const auto last = std::upper_bound(entries_.begin(), entries_.end(), value,
                                     [](double v, const ChartDataEntry& e) { return v < e.x; });
  return {static_cast<std::size_t>(first - entries_.begin()),
          static_cast<std::size_t>(last - entries_.begin())};
}

}  // namespace platform::charts
