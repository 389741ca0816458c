#pragma once

#include <cstdint>
#include <memory>

#include "tracking/route.hpp"

namespace trellium {

/// A stored route header read without its points, with the number of points the store says
/// the trip has, so a screen can tell whether all of them have arrived yet.
class ExtendedRoute {
 public:
  ExtendedRoute(std::shared_ptr<Route> model, std::int64_t pointsCount)
      : model_(std::move(model)), pointsCount_(pointsCount) {}

  const std::shared_ptr<Route>& model() const { return model_; }
  std::int64_t pointsCount() const { return pointsCount_; }

 private:
  std::shared_ptr<Route> model_;
  std::int64_t pointsCount_;  // points of the trip according to the stored header
};

}  // namespace trellium
