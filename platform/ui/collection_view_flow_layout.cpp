/*
 * Turns the answers of a collection's data source and delegate into fixed frames in one pass,
 * carrying a running y from each section to the next. prepare() rebuilds everything, and the
 * lookups only read what its last run stored, so later changes to the data or the spacing show
 * after another run. Where the delegate gives no answer, the layout's own properties serve as
 * defaults.
 */
#include "platform/ui/collection_view_flow_layout.hpp"

#include <algorithm>

#include "platform/ui/collection_view.hpp"

namespace platform {

void CollectionViewFlowLayout::prepare(CollectionView& collection) {
  items_.clear();
  headers_.clear();
  auto source = collection.dataSource();
  auto delegate = collection.collectionDelegate();
  const EdgeInsets& content = collection.contentInset();
  const double width = std::max(0.0, collection.bounds().width() - content.left - content.right);
  double y = 0;
  const std::size_t sections = source ? source->numberOfSections(collection) : 0;
  // Empty sections get an entry too, so a section number indexes items_ directly. Without a data
  // source the count is zero and the loop, which relies on source, does not run.
  items_.resize(sections);
  for (std::size_t s = 0; s < sections; ++s) {
    Size header = headerReferenceSize;
    if (delegate) header = delegate->referenceSizeForHeader(collection, s).value_or(header);
    if (header.height > 0) {
      headers_[s] = Rect::make(0, y, width, header.height);
      y += header.height;
    }
    const EdgeInsets inset =
        delegate ? delegate->insetForSection(collection, s).value_or(sectionInset) : sectionInset;
    y += inset.top;
    const double lineSpacing =
        delegate
            ? delegate->minimumLineSpacingForSection(collection, s).value_or(minimumLineSpacing)
            : minimumLineSpacing;
    const double interitemSpacing = delegate
                                        ? delegate->minimumInteritemSpacingForSection(collection, s)
                                              .value_or(minimumInteritemSpacing)
                                        : minimumInteritemSpacing;
    const double left = inset.left;
    const double right = width - inset.right;
    double x = left;
    double rowHeight = 0;
    const std::size_t count = source->numberOfItems(collection, s);
    for (std::size_t i = 0; i < count; ++i) {
      const IndexPath path{s, i};
      Size size = itemSize;
      if (delegate) size = delegate->sizeForItem(collection, path).value_or(size);
      // The first item of a row is placed whatever its width, so an oversized one leaves no empty
      // row above it. With right at 320, left at 0, spacing 10 and items 100 wide, x runs 0, 110,
      // 220; the third ends exactly at 320 and fits, the fourth wraps.
      if (x > left && x + size.width > right) {
        // The item does not fit the row: start the next one.
        y += rowHeight + lineSpacing;
        x = left;
        rowHeight = 0;
      }
      items_[s].push_back(Attributes{path, Rect::make(x, y, size.width, size.height)});
      x += size.width + interitemSpacing;
      rowHeight = std::max(rowHeight, size.height);
    }
    // The last row has not been added to y yet, and no line spacing follows it.
    y += rowHeight + inset.bottom;
  }
  contentSize_ = Size{width, y};
}

std::optional<Rect> CollectionViewFlowLayout::headerFrame(std::size_t section) const {
  const auto it = headers_.find(section);
  if (it == headers_.end()) return std::nullopt;
  return it->second;
}

std::optional<Rect> CollectionViewFlowLayout::frameForItem(const IndexPath& indexPath) const {
  if (indexPath.section >= items_.size() || indexPath.row >= items_[indexPath.section].size()) {
    return std::nullopt;
  }
  return items_[indexPath.section][indexPath.row].frame;
}

}  // namespace platform
