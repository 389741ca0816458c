#include "platform/ui/collection_view_cell.hpp"

namespace platform {

CollectionViewCell::CollectionViewCell() : contentView_(View::create()) {}

void CollectionViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  // Added here rather than in the constructor: addSubview needs the cell's shared owner.
  if (contentView_->superview().get() != this) insertSubview(contentView_, std::size_t{0});
  contentView_->setFrame(bounds());
}

std::vector<std::shared_ptr<View>> CollectionViewCell::nibChildren() const {
  auto children = subviews();
  if (contentView_->superview().get() != this) children.push_back(contentView_);
  return children;
}

}  // namespace platform
