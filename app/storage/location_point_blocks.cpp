#include "app/storage/location_point_blocks.hpp"

#include <algorithm>

namespace korvane {

trellium::LocationPointPtr LocationPointBlocks::make(const trellium::LocationPoint& point) {
  if (used_ == size_) {
    size_ = size_ == 0 ? kFirstBlock : std::min(size_ * 2, kLargestBlock);
    block_ = std::make_shared<trellium::LocationPoint[]>(size_);
    used_ = 0;
  }
  trellium::LocationPoint* slot = &block_[used_++];
  *slot = point;
  return trellium::LocationPointPtr(block_, slot);
}

}  // namespace korvane
