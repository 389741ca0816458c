#pragma once

// The corrections the tracker applies to each new point, given the buffer of accepted points.
// Each one leaves the point alone when the buffer is empty (except the point kind, which is set
// for every point). L below is the newest buffered point, P the new one.

#include <memory>
#include <vector>

#include "tracking/location_point.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/smart_location_vozudor_configuration.hpp"

namespace trellium {

/// When the horizontal accuracy jumps by more than 1 m the fix's speed is not trusted and L's
/// speed is kept; likewise the altitude when the vertical accuracy jumps by more than 1 m.
class AccuracyVozudorModifier final : public ISmartLocationVozudorModifier {
 public:
  explicit AccuracyVozudorModifier(std::shared_ptr<ILogWriter> logger = nullptr);
  void modify(LocationPoint& point, const std::vector<LocationPointPtr>& previousPoints) override;

 private:
  std::shared_ptr<ILogWriter> logger_;  // optional
};

/// P is moving above 0.1 m/s, stopping otherwise (0.1 m/s itself included).
class PointTypeVozudorModifier final : public ISmartLocationVozudorModifier {
 public:
  /// Speeds up to this are stopping, m/s.
  static constexpr double kStoppingSpeed = 0.1;

  explicit PointTypeVozudorModifier(std::shared_ptr<ILogWriter> logger = nullptr);
  void modify(LocationPoint& point, const std::vector<LocationPointPtr>& previousPoints) override;

 private:
  std::shared_ptr<ILogWriter> logger_;  // optional
};

/// P's heading becomes the bearing from L to P.
class HeadingVozudorModifier final : public ISmartLocationVozudorModifier {
 public:
  /// Stops the program on a null calculator.
  explicit HeadingVozudorModifier(std::shared_ptr<ILocationPointCalculator> pointCalulator);
  void modify(LocationPoint& point, const std::vector<LocationPointPtr>& previousPoints) override;

 private:
  std::shared_ptr<ILocationPointCalculator> pointCalulator_;
};

}  // namespace trellium
