#pragma once

// PreviewsAheadOfScroll: which trip cards the trip log is about to make, so that their previews
// can be decoded before they are shown.
//
// The collection makes cells for the visible screen and the one below it. Scrolling down, the
// cards of the screen after those come next; scrolling up, those of the screen above the
// visible one -- which is also where a scroll down turns back to. Decoding them between frames
// keeps the decode out of the frame that shows them.
//
// State: the last content offset seen, which gives the scroll's direction (down at first).

#include <cstddef>
#include <vector>

#include "platform/ui/collection_view.hpp"

namespace korvane {

class PreviewsAheadOfScroll {
 public:
  explicit PreviewsAheadOfScroll(std::size_t section) : section_(section) {}

  /// The rows of the section whose frames meet the screen ahead of the scroll, nearest first,
  /// then, scrolling down, those of the screen above the visible one; call it as the
  /// collection scrolls or appears.
  std::vector<std::size_t> rowsAhead(const platform::CollectionView& collection);

 private:
  // The rows meeting [top, bottom), top to bottom, appended to `rows`.
  void appendRows(const platform::CollectionView& collection, double top, double bottom,
                  std::vector<std::size_t>& rows) const;

  std::size_t section_;
  double lastOffset_ = -1e9;
};

}  // namespace korvane
