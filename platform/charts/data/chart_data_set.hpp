#pragma once

// ChartDataSet: the entries of one line of a chart and their extent.
//
// Invariants:
//  1. The entries keep the order they were given in; lookups by x assume x never decreases
//     from one entry to the next (the callers build them that way).
//  2. xMin/xMax/yMin/yMax cover the finite values of the entries and are recomputed whenever
//     the entries are replaced; with no finite value they are NaN.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/charts/data/chart_data_entry.hpp"

namespace platform::charts {

class ChartDataSet {
 public:
  explicit ChartDataSet(std::vector<ChartDataEntry> entries = {}, std::string label = {});
  virtual ~ChartDataSet() = default;

  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

  const std::vector<ChartDataEntry>& entries() const { return entries_; }
  void replaceEntries(std::vector<ChartDataEntry> entries);
  std::size_t entryCount() const { return entries_.size(); }
  /// The entry at `index`; null outside the list.
  const ChartDataEntry* entryForIndex(std::size_t index) const;
  /// The index of `entry`: the entry itself when it is one of this set's (by address), else
  /// the first equal entry; nothing when there is none.
  std::optional<std::size_t> entryIndex(const ChartDataEntry& entry) const;

  /// The half-open index range [first, last) of the entries whose x is the value nearest to
  /// `x` (x values may repeat). Of two values equally near, the smaller wins. Empty for no
  /// entries or a NaN `x`. Binary search: O(log n).
  std::pair<std::size_t, std::size_t> entriesNearestX(double x) const;

  double xMin() const { return xMin_; }
  double xMax() const { return xMax_; }
  double yMin() const { return yMin_; }
  double yMax() const { return yMax_; }

 private:
  void calculateExtent();

  std::vector<ChartDataEntry> entries_;
  std::string label_;
  double xMin_, xMax_, yMin_, yMax_;  // data units; NaN without finite values
};

}  // namespace platform::charts
