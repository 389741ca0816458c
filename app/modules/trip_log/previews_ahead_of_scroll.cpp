/*
 * Turns a collection's scroll position into the rows whose cards are worth preparing next.
 * rowsAhead() compares the offset with the one kept from its previous call to pick the direction,
 * and appendRows() collects the rows of each band from the layout's items.
 */
#include "app/modules/trip_log/previews_ahead_of_scroll.hpp"

#include <algorithm>

namespace korvane {

std::vector<std::size_t> PreviewsAheadOfScroll::rowsAhead(
    const platform::CollectionView& collection) {
  const platform::Rect visible = collection.bounds();
  // An unchanged offset counts as down.
  const bool down = visible.minY() >= lastOffset_;
  lastOffset_ = visible.minY();
  const double screen = visible.height();
  std::vector<std::size_t> rows;
  const double above = visible.minY() - screen;
  if (down) {
    // With the offset at 1000 and a screen of 800, this band is 2600 to 3400 and the one above is
    // 200 to 1000.
    appendRows(collection, visible.minY() + 2 * screen, visible.minY() + 3 * screen, rows);
    const std::size_t ahead = rows.size();
    appendRows(collection, above, visible.minY(), rows);
    // Only the rows added after `ahead` are turned round, so that the row nearest the visible
    // screen leads them.
    std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(ahead), rows.end());
  } else {
    appendRows(collection, above, visible.minY(), rows);
    std::reverse(rows.begin(), rows.end());
  }
  return rows;
}

void PreviewsAheadOfScroll::appendRows(const platform::CollectionView& collection, double top,
                                       double bottom, std::vector<std::size_t>& rows) const {
  const auto& sections = collection.layout()->items();
  if (section_ >= sections.size()) return;
  const auto& items = sections[section_];
  // The items run top to bottom: the first that ends below the top starts the range.
  auto item = std::partition_point(items.begin(), items.end(), [&](const auto& attributes) {
    // A frame that ends exactly at the top is left out. The binary search relies on the items'
    // bottom edges never decreasing.
    return attributes.frame.maxY() <= top;
  });
  for (; item != items.end() && item->frame.minY() < bottom; ++item) {
    rows.push_back(item->indexPath.row);
  }
}

}  // namespace korvane
