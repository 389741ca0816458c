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
// a 30 s stop every 600 fixes and a pause every 2,500.
inline std::shared_ptr<trellium::Route> cityDrive(std::size_t count) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> turn(-0.15, 0.15);
  std::uniform_real_distribution<double> change(-1.5, 1.5);
  std::vector<trellium::LocationPointPtr> points;
  points.reserve(count);
  double latitude = 47.37;
  double longitude = 8.54;
  double heading = 0.6;
  double speed = 8;
  for (std::size_t i = 0; i < count; ++i) {
    trellium::PointType type = trellium::PointType::moving();
    if (i % 600 >= 570) {
      speed = 0;
      type = trellium::PointType::stopping();
    } else {
      speed = std::clamp(speed + change(random), 2.0, 20.0);
    }
    if (i % 2500 == 2499) type = trellium::PointType::startPause();
    if (i % 2500 == 0 && i > 0) type = trellium::PointType::endPause();
    heading += turn(random);
    latitude += speed * std::cos(heading) / 111'320.0;
    longitude +=
        speed * std::sin(heading) / (111'320.0 * std::cos(latitude * std::numbers::pi / 180));
    points.push_back(std::make_shared<trellium::LocationPoint>(
        type, static_cast<double>(i), 4, 5, speed, 400, platform::Coordinate2D{latitude, longitude},
        heading * 180 / std::numbers::pi));
  }
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(), std::vector<trellium::LocationPointPtr>{},
      700'000'000);
  route->setPoints(std::move(points));
  return route;
}

}  // namespace korvane::bench
