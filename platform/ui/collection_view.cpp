#include "platform/ui/collection_view.hpp"

#include <algorithm>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {

namespace {
std::string supplementaryKey(const std::string& kind, const std::string& identifier) {
  return kind + "/" + identifier;
}
}  // namespace

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

void CollectionView::setCollectionDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = delegate;
  setDelegate(std::move(delegate));
}

void CollectionView::registerNib(std::string nibName, ViewFactory builder,
                                 const std::string& identifier) {
  cellRegistrations_[identifier] = Registration{std::move(nibName), std::move(builder)};
}

void CollectionView::registerClass(ViewFactory factory, const std::string& identifier) {
  cellRegistrations_[identifier] = Registration{{}, std::move(factory)};
}

void CollectionView::registerSupplementaryNib(std::string nibName, ViewFactory builder,
                                              const std::string& kind,
                                              const std::string& identifier) {
  supplementaryRegistrations_[supplementaryKey(kind, identifier)] =
      Registration{std::move(nibName), std::move(builder)};
}

void CollectionView::registerSupplementaryClass(ViewFactory factory, const std::string& kind,
                                                const std::string& identifier) {
  supplementaryRegistrations_[supplementaryKey(kind, identifier)] =
      Registration{{}, std::move(factory)};
}

std::shared_ptr<CollectionReusableView> CollectionView::take(
    const std::string& key, const std::map<std::string, Registration>& regs,
    const std::string& what) {
  assertMainThread();
  if (auto it = queue_.find(key); it != queue_.end() && !it->second.empty()) {
    auto view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
  }
  const auto reg = regs.find(key);
  if (reg == regs.end()) {
    fatalError("could not dequeue a " + what + " with identifier " + key +
               " - register a nib or a class for the identifier");
  }
  auto made = std::dynamic_pointer_cast<CollectionReusableView>(reg->second.factory());
  if (!made) fatalError("The view registered as \"" + key + "\" is not a reusable view");
  return made;
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath&) {
  auto cell =
      std::dynamic_pointer_cast<CollectionViewCell>(take(identifier, cellRegistrations_, "cell"));
  if (!cell) fatalError("The view registered as \"" + identifier + "\" is not a cell");
  cell->setReuseIdentifier(identifier);
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath&) {
  auto view =
      take(supplementaryKey(kind, identifier), supplementaryRegistrations_, "view of kind " + kind);
  view->setReuseIdentifier(supplementaryKey(kind, identifier));
  return view;
}

void CollectionView::recycle(const std::shared_ptr<CollectionReusableView>& view,
                             const std::string& key) {
  if (!view) return;
  if (view->superview().get() == this) view->removeFromSuperview();
  if (key.empty()) return;
  auto& queue = queue_[key];
  if (std::find(queue.begin(), queue.end(), view) == queue.end()) queue.push_back(view);
}

void CollectionView::reloadData() {
  for (auto& section : cells_) {
    for (auto& cell : section) recycle(cell, cell ? cell->reuseIdentifier() : std::string{});
  }
  for (auto& header : headers_) recycle(header, header ? header->reuseIdentifier() : "");
  cells_.clear();
  headers_.clear();
  layout_->prepare(*this);
  auto source = dataSource_.lock();
  const auto& items = layout_->items();
  cells_.resize(items.size());
  headers_.resize(items.size());
  for (std::size_t s = 0; s < items.size(); ++s) {
    if (layout_->headerFrame(s) && source) {
      headers_[s] = source->viewForSupplementaryElement(*this, elementKindSectionHeader, {s, 0});
    }
    for (const auto& attributes : items[s]) {
      auto cell = source->cellForItem(*this, attributes.indexPath);
      if (!cell) fatalError("The collection's data source gave no cell for an item");
      cells_[s].push_back(std::move(cell));
    }
  }
  std::erase_if(selected_, [this](const IndexPath& p) {
    return p.section >= cells_.size() || p.row >= cells_[p.section].size();
  });
  setContentSize(layout_->contentSize());
  place();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
  auto source = dataSource_.lock();
  if (!source) return;
  for (const auto& path : indexPaths) {
    if (path.section >= cells_.size() || path.row >= cells_[path.section].size()) {
      fatalError("reloadItems: an index path outside the collection");
    }
    auto& slot = cells_[path.section][path.row];
    recycle(slot, slot ? slot->reuseIdentifier() : std::string{});
    slot = source->cellForItem(*this, path);
    if (!slot) fatalError("The collection's data source gave no cell for an item");
  }
  place();
}

void CollectionView::place() {
  const Rect visible = bounds();
  for (std::size_t s = 0; s < cells_.size(); ++s) {
    if (headers_[s]) {
      headers_[s]->setFrame(*layout_->headerFrame(s));
      if (headers_[s]->superview().get() != this) addSubview(headers_[s]);
    }
    for (std::size_t i = 0; i < cells_[s].size(); ++i) {
      const auto& cell = cells_[s][i];
      const Rect frame = *layout_->frameForItem({s, i});
      cell->setFrame(frame);
      cell->setSelected(selected_.count({s, i}) > 0);
      const bool onScreen = !visible.isEmpty() && frame.intersects(visible);
      if (onScreen && cell->superview().get() != this) addSubview(cell);
      if (!onScreen && cell->superview().get() == this) cell->removeFromSuperview();
    }
  }
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  place();
}

std::size_t CollectionView::numberOfItems(std::size_t section) const {
  return section < cells_.size() ? cells_[section].size() : 0;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& indexPath) const {
  if (indexPath.section >= cells_.size() || indexPath.row >= cells_[indexPath.section].size()) {
    return nullptr;
  }
  const auto& cell = cells_[indexPath.section][indexPath.row];
  return cell->superview().get() == this ? cell : nullptr;
}

std::shared_ptr<CollectionReusableView> CollectionView::headerView(std::size_t section) const {
  return section < headers_.size() ? headers_[section] : nullptr;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (const auto& section : cells_) {
    for (const auto& cell : section) {
      if (cell->superview().get() == this) out.push_back(cell);
    }
  }
  return out;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point point) const {
  for (const auto& section : layout_->items()) {
    for (const auto& attributes : section) {
      if (attributes.frame.contains(point)) return attributes.indexPath;
    }
  }
  return std::nullopt;
}

void CollectionView::selectItem(const IndexPath& indexPath, bool) {
  if (!multipleSelection_) {
    for (const auto& old : std::set(selected_)) deselectItem(old, false);
  }
  selected_.insert(indexPath);
  if (auto cell = cellForItem(indexPath)) cell->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool) {
  selected_.erase(indexPath);
  if (auto cell = cellForItem(indexPath)) cell->setSelected(false);
}

void CollectionView::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty()) return;
  touchDown_ = indexPathForItem(touches.front()->location(this));
  if (touchDown_) {
    if (auto cell = cellForItem(*touchDown_)) cell->setHighlighted(true);
  }
}

void CollectionView::touchesEnded(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty() || !touchDown_) return;
  const IndexPath tapped = *touchDown_;
  touchDown_.reset();
  if (auto cell = cellForItem(tapped)) cell->setHighlighted(false);
  if (indexPathForItem(touches.front()->location(this)) != tapped) return;
  auto delegate = delegate_.lock();
  if (!multipleSelection_) {
    for (const auto& old : std::set(selected_)) {
      if (old == tapped) continue;
      deselectItem(old, false);
      if (delegate) delegate->didDeselectItem(*this, old);
    }
  }
  selectItem(tapped, false);
  if (delegate) delegate->didSelectItem(*this, tapped);
}

void CollectionView::touchesCancelled(const TouchSet&, const TouchEvent&) {
  if (!touchDown_) return;
  if (auto cell = cellForItem(*touchDown_)) cell->setHighlighted(false);
  touchDown_.reset();
}

}  // namespace platform
