#pragma once

// RouteGraphDataGenerator: a saved trip's points as the (x, y) entries of a line graph, thinned
// to a number of entries. x is whole seconds since the trip was created with the pauses cut
// out; y is a value of the point; each entry carries the point it stands for.
//
// How x is worked out, for a point at time t (C the creation time, P the pause total so far,
// round to the nearest whole number with halves away from zero):
//  1. x = round(t - C - P); a point with x < 0 gets no entry.
//  2. A trip with pause marks: at an end-of-pause point (not the first point), the gap to the
//     point before it, round(t - t_prev), joins P before x is worked out. So every point after
//     a pause moves left by exactly that pause.
//  3. A trip without pause marks: when x passes the trip's all time A (not at the first
//     point), the gap to the point before it joins P and x is worked out again, and stands.
//     The all time does not grow while paused, so the first point after a pause lands beyond
//     it. (The marks are used when present because this rule alone would pin every point
//     after an early pause near A.)
// Reduction: the positions are reduced with douglasPeuckerReduce to maxEntries; each kept
// position gets back the point of the last entry with the same (x, y) (compared as numbers:
// 0 and -0 are one key, and so are any two NaNs).
// A value type without a cache; callers keep the result.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/charts/data/chart_data_entry.hpp"
#include "platform/charts/data/douglas_peucker.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

class RouteGraphDataGenerator {
 public:
  using ValueFunction = std::function<double(const trellium::LocationPoint&)>;

  static constexpr std::size_t kTripGraphEntries = 1000;

  /// `route` and `unitsProvider` must not be null.
  RouteGraphDataGenerator(trellium::RoutePtr route, std::size_t maxEntries,
                          std::shared_ptr<const trellium::IUnitsProvider> unitsProvider);

  const trellium::RoutePtr& route() const { return route_; }
  std::size_t maxEntries() const { return maxEntries_; }

  /// The reduced entries of `value`, in the order of the points; each carries its
  /// trellium::LocationPoint.
  std::vector<platform::charts::ChartDataEntry> generate(const ValueFunction& value) const;

  /// The point's speed in the unit stored in the settings now.
  double speedValue(const trellium::LocationPoint& point) const;
  /// speedValue as a function for generate().
  ValueFunction speedValueFunction() const;
  /// The speed in the unit `units` has selected now, as a function for generate() that reads no
  /// settings when called.
  static ValueFunction speedValueFunction(const trellium::IUnitsProvider& units);

 private:
  /// The line's positions before reduction, each with the index of its point in the route.
  struct Line {
    std::vector<platform::charts::ChartPosition> positions;
    std::vector<std::size_t> pointIndices;
  };
  Line buildLine(const ValueFunction& value) const;

  trellium::RoutePtr route_;
  std::size_t maxEntries_;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider_;
};

}  // namespace korvane
