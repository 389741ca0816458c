/*
 * Projects coordinates into a list of map points that several lines may share. Both constructors
 * end in add(), which appends to that list and moves this line's own count and extremes.
 */
#include "platform/maps/overlay.hpp"

#include <algorithm>

namespace platform {

Polyline::Polyline(std::span<const Coordinate2D> coordinates)
    : shared_(std::make_shared<Shared>()), bounds_(MapRect::null()) {
  shared_->points.reserve(coordinates.size());
  add(coordinates);
}

Polyline::Polyline(const Polyline& earlier, std::span<const Coordinate2D> added)
    : shared_(earlier.shared_),
      count_(earlier.count_),
      minX_(earlier.minX_),
      minY_(earlier.minY_),
      maxX_(earlier.maxX_),
      maxY_(earlier.maxY_),
      bounds_(earlier.bounds_) {
  // If A has 3 points and B grew it to 5, extending A again finds 5 != 3 and copies the first 3;
  // appending would put the new points behind B's.
  if (shared_->points.size() != count_) {
    // A newer line already extends `earlier`'s list: this one takes a list of its own.
    auto own = std::make_shared<Shared>();
    own->points.assign(shared_->points.begin(), shared_->points.begin() + count_);
    shared_ = std::move(own);
  }
  add(added);
}

void Polyline::add(std::span<const Coordinate2D> coordinates) {
  for (const Coordinate2D& c : coordinates) {
    const MapPoint p = mapPointForCoordinate(c);
    if (count_ == 0) {
      minX_ = maxX_ = p.x;
      minY_ = maxY_ = p.y;
    } else {
      minX_ = std::min(minX_, p.x);
      maxX_ = std::max(maxX_, p.x);
      minY_ = std::min(minY_, p.y);
      maxY_ = std::max(maxY_, p.y);
    }
    shared_->points.push_back(p);
    ++count_;
  }
  // With no points the bounds stay null.
  if (count_ > 0) bounds_ = MapRect::make(minX_, minY_, maxX_ - minX_, maxY_ - minY_);
}

}  // namespace platform
