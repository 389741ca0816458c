#pragma once

// Holds the points of a trip read from the store in blocks: one allocation for many points
// instead of one per point, with the largest blocks in huge pages. Faulting in fresh memory a
// small page at a time is most of the cost of reading a long trip.

#include <cstddef>
#include <memory>
#include <vector>

#include "tracking/location_point.hpp"

namespace korvane {

/// Points are appended, then handed out as ordinary LocationPointPtrs that share ownership of
/// their block (aliasing), so a block is freed when the last of its points is released. A point
/// kept on its own keeps its block's memory alive with it. Blocks start small and double up to
/// kLargestSmallBlock points, so a short trip holds little unused room; a longer one goes on in
/// blocks of kLargestBlock points, one huge page each.
class LocationPointBlocks {
 public:
  static constexpr std::size_t kFirstBlock = 64;
  static constexpr std::size_t kLargestSmallBlock = 4096;
  static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
  static constexpr std::size_t kLargestBlock = kHugePageBytes / sizeof(trellium::LocationPoint);

  /// Stores a copy of `point` after the points appended before it.
  void append(const trellium::LocationPoint& point);
  /// The points appended since the last takeInto().
  std::size_t pending() const { return pending_; }
  /// Adds a pointer to each pending point, in the order appended, at the end of `into`.
  void takeInto(std::vector<trellium::LocationPointPtr>& into);

 private:
  struct Block {
    std::shared_ptr<trellium::LocationPoint[]> points;
    std::size_t size = 0;   // room, in points
    std::size_t used = 0;   // points stored
    std::size_t taken = 0;  // points handed out
  };
  void startBlock();

  std::vector<Block> blocks_;  // the current block last; earlier ones only while pending
  std::size_t pending_ = 0;
};

/// Asks the kernel to back the whole huge pages inside [data, data + bytes) with huge pages, so
/// that filling a large buffer faults once per huge page, not once per small page. A hint only.
void adviseHugePages(void* data, std::size_t bytes);

}  // namespace korvane
