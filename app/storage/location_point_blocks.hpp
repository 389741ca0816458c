#pragma once

// Makes the points of a trip read from the store in blocks: one allocation for many points
// instead of one per point, which is most of the cost of reading a long trip.

#include <cstddef>
#include <memory>

#include "tracking/location_point.hpp"

namespace korvane {

/// Each point it makes is an ordinary LocationPointPtr that shares ownership of its block
/// (aliasing), so a block is freed when the last of its points is released. A point kept on its
/// own keeps its block's memory alive with it. Blocks start small and double up to
/// kLargestBlock points, so a short trip holds little unused room.
class LocationPointBlocks {
 public:
  static constexpr std::size_t kFirstBlock = 64;
  static constexpr std::size_t kLargestBlock = 4096;

  trellium::LocationPointPtr make(const trellium::LocationPoint& point);

 private:
  std::shared_ptr<trellium::LocationPoint[]> block_;
  std::size_t size_ = 0;  // points in block_
  std::size_t used_ = 0;  // points of block_ handed out
};

}  // namespace korvane
