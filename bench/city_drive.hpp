#pragma once

// The benchmarks' recorded trip: a seeded drive through a city, the same on every run.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace korvane::bench {

// A seeded drive of fixes a second apart through a city: 0 to 20 m/s on a wandering heading,
// a 30 s stop every 600 fixes and a pause every 2,500. Made one fix at a time, so a benchmark
// can feed a long drive to a recorder without holding it.
class CityDriveFixes {
 public:
  /// The next fix of the drive.
  trellium::LocationPointPtr next() {
    const std::size_t i = made_++;
    trellium::PointType type = trellium::PointType::moving();
    if (i % 600 >= 570) {
      speed_ = 0;
      type = trellium::PointType::stopping();
    } else {
      speed_ = std::clamp(speed_ + change_(random_), 2.0, 20.0);
    }
    if (i % 2500 == 2499) type = trellium::PointType::startPause();
    if (i % 2500 == 0 && i > 0) type = trellium::PointType::endPause();
    heading_ += turn_(random_);
    latitude_ += speed_ * std::cos(heading_) / 111'320.0;
    longitude_ +=
        speed_ * std::sin(heading_) / (111'320.0 * std::cos(latitude_ * std::numbers::pi / 180));
    return std::make_shared<trellium::LocationPoint>(
        type, static_cast<double>(i), 4, 5, speed_, 400,
        platform::Coordinate2D{latitude_, longitude_}, heading_ * 180 / std::numbers::pi);
  }

 private:
  std::mt19937 random_{11};
  std::uniform_real_distribution<double> turn_{-0.15, 0.15};
  std::uniform_real_distribution<double> change_{-1.5, 1.5};
  std::size_t made_ = 0;
  double latitude_ = 47.37;
  double longitude_ = 8.54;
  double heading_ = 0.6;
  double speed_ = 8;
};

// The drive's first `count` fixes as a trip.
inline std::shared_ptr<trellium::Route> cityDrive(std::size_t count) {
  CityDriveFixes fixes;
  std::vector<trellium::LocationPointPtr> points;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) points.push_back(fixes.next());
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(), std::vector<trellium::LocationPointPtr>{},
      700'000'000);
  route->setPoints(std::move(points));
  return route;
}

}  // namespace korvane::bench
