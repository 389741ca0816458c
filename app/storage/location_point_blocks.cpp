#include "app/storage/location_point_blocks.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

namespace korvane {

namespace {

// Points are copied into raw storage and the storage freed without destructors.
static_assert(std::is_trivially_destructible_v<trellium::LocationPoint>);
static_assert(std::is_trivially_copyable_v<trellium::LocationPoint>);

/// Room for `count` points; the largest blocks fill one huge page, aligned to it.
std::shared_ptr<trellium::LocationPoint[]> allocatePointBlock(std::size_t count) {
  const bool huge = count == LocationPointBlocks::kLargestBlock;
  const std::size_t bytes =
      huge ? LocationPointBlocks::kHugePageBytes : count * sizeof(trellium::LocationPoint);
  const std::align_val_t alignment{huge ? LocationPointBlocks::kHugePageBytes
                                        : alignof(trellium::LocationPoint)};
  void* storage = ::operator new(bytes, alignment);
  if (huge) adviseHugePages(storage, bytes);
  return std::shared_ptr<trellium::LocationPoint[]>(
      static_cast<trellium::LocationPoint*>(storage),
      [alignment](trellium::LocationPoint* points) { ::operator delete(points, alignment); });
}

}  // namespace

void adviseHugePages(void* data, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  constexpr std::uintptr_t kPage = LocationPointBlocks::kHugePageBytes;
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
  if (first >= end) return;
  // Failing (no huge pages on this system) leaves ordinary pages: nothing to report.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void LocationPointBlocks::startBlock() {
  const std::size_t size = blocks_.empty()                            ? kFirstBlock
                           : blocks_.back().size < kLargestSmallBlock ? blocks_.back().size * 2
                                                                      : kLargestBlock;
  // A block whose points were all handed out is held by those points alone.
  if (!blocks_.empty() && blocks_.back().taken == blocks_.back().used) blocks_.clear();
  blocks_.push_back({allocatePointBlock(size), size, 0, 0});
}

void LocationPointBlocks::append(const trellium::LocationPoint& point) {
  if (blocks_.empty() || blocks_.back().used == blocks_.back().size) startBlock();
  Block& block = blocks_.back();
  ::new (&block.points[block.used++]) trellium::LocationPoint(point);
  ++pending_;
}

void LocationPointBlocks::takeInto(std::vector<trellium::LocationPointPtr>& into) {
  into.reserve(into.size() + pending_);
  for (Block& block : blocks_) {
    for (; block.taken < block.used; ++block.taken) {
      into.emplace_back(block.points, &block.points[block.taken]);
    }
  }
  pending_ = 0;
  if (blocks_.size() > 1) blocks_.erase(blocks_.begin(), blocks_.end() - 1);
}

}  // namespace korvane
