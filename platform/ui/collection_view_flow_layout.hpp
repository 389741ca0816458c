#pragma once

// CollectionViewFlowLayout: places a collection's items in rows, left to right and top to
// bottom, section after section, with an optional header above each section.
//
// Per section: header (its reference size's height, full width), the section inset's top,
// rows of items separated by minimumInteritemSpacing (at least) and minimumLineSpacing (the
// delegate may answer both per section), the inset's bottom. Items too wide for the row start a
// new one; a row's items share its top. The width filled is the collection's bounds less its
// left and right content insets; frames start at x = 0 (the content insets move the offset).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.hpp"
#include "platform/ui/table_view.hpp"

namespace platform {

class CollectionView;

class CollectionViewFlowLayout {
 public:
  Size itemSize{50, 50};                // points
  double minimumLineSpacing = 10;       // points between rows
  double minimumInteritemSpacing = 10;  // points between items of a row
  EdgeInsets sectionInset;
  Size headerReferenceSize;  // zero height: no header

  struct Attributes {
    IndexPath indexPath;
    Rect frame;
  };

  /// Computes every frame from the collection's data source and delegate.
  void prepare(CollectionView& collection);
  Size contentSize() const { return contentSize_; }
  const std::vector<std::vector<Attributes>>& items() const { return items_; }
  std::optional<Rect> headerFrame(std::size_t section) const;
  std::optional<Rect> frameForItem(const IndexPath& indexPath) const;

 private:
  std::vector<std::vector<Attributes>> items_;
  std::map<std::size_t, Rect> headers_;
  Size contentSize_;
};

}  // namespace platform
