/*
 * Shows a scrolling collection with cells only for the items near the visible area, reusing the
 * views that leave it. A layout pass runs prepareIfNeeded(), which has the layout compute frames
 * when they are stale, and then place(), which recycles distant cells and asks the data source for
 * the ones now needed. The data source can get its views from the dequeue methods, where take()
 * prefers a queued view to a new one. Touches are matched to items through the same layout frames,
 * and the selection is kept by index path, apart from the cells.
 */
#include "platform/ui/collection_view.hpp"

#include <algorithm>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {

namespace {
// Cells and supplementary views share queue_, so the kind in front keeps a header registered as
// "x" apart from a cell registered as "x".
std::string supplementaryKey(const std::string& kind, const std::string& identifier) {
  return kind + "/" + identifier;
}
}  // namespace

// A null layout is replaced by a default one, which is why the other methods use layout_ without a
// check.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

void CollectionView::setCollectionDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  // Copied here before the move below: the same object serves as collection delegate and as scroll
  // delegate.
  delegate_ = delegate;
  setDelegate(std::move(delegate));
}

void CollectionView::registerNib(std::string nibName, ViewFactory builder,
                                 const std::string& identifier) {
  // Registering an identifier again replaces its factory for views made from then on.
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
    // The view queued last comes out first. Only a reused view gets prepareForReuse(); one fresh
    // from the factory does not.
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
  // A factory may return any kind of view, so the cast turns a wrong registration into a clear
  // stop here.
  auto made = std::dynamic_pointer_cast<CollectionReusableView>(reg->second.factory());
  if (!made) fatalError("The view registered as \"" + key + "\" is not a reusable view");
  return made;
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath&) {
  auto cell =
      std::dynamic_pointer_cast<CollectionViewCell>(take(identifier, cellRegistrations_, "cell"));
  if (!cell) fatalError("The view registered as \"" + identifier + "\" is not a cell");
  // recycle() is later given this identifier as the queue key, so it must equal the key that
  // take() searched.
  cell->setReuseIdentifier(identifier);
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(
    const std::string& kind, const std::string& identifier, const IndexPath&) {
  auto view =
      take(supplementaryKey(kind, identifier), supplementaryRegistrations_, "view of kind " + kind);
  // Stores the joined key, not the bare identifier, because that is the name of this view's queue.
  view->setReuseIdentifier(supplementaryKey(kind, identifier));
  return view;
}

void CollectionView::recycle(const std::shared_ptr<CollectionReusableView>& view,
                             const std::string& key) {
  if (!view) return;
  // A view that has since moved to another parent is left where it is.
  if (view->superview().get() == this) view->removeFromSuperview();
  // A view without a reuse identifier, such as one the data source built itself, is dropped and
  // not queued.
  if (key.empty()) return;
  auto& queue = queue_[key];
  // The search keeps a view in its queue only once; a second entry would hand the same view to two
  // items.
  if (std::find(queue.begin(), queue.end(), view) == queue.end()) queue.push_back(view);
}

void CollectionView::reloadData() {
  // The views go into the queue before the maps are cleared, so the place() call at the end can
  // reuse them straight away.
  for (auto& [path, cell] : cells_) recycle(cell, cell->reuseIdentifier());
  for (auto& header : headers_) recycle(header, header ? header->reuseIdentifier() : "");
  cells_.clear();
  headers_.clear();
  selected_.clear();
  // Without this reset prepareIfNeeded() would return early when the bounds' size is unchanged,
  // and new item counts would go unseen.
  preparedSize_.reset();
  prepareIfNeeded();
  place();
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
  auto source = dataSource_.lock();
  if (!source) return;
  for (const auto& path : indexPaths) {
    // Checked against the frames of the last layout, which is not computed again here; a change in
    // the number of items needs reloadData().
    if (!layout_->frameForItem(path))
      fatalError("reloadItems: an index path outside the collection");
    const auto it = cells_.find(path);
    if (it == cells_.end()) continue;  // made when the item comes into view
    // Recycled before the data source is asked, so a dequeue for the same identifier can return
    // this very view. place() then adds it back, with its frame and selection.
    recycle(it->second, it->second->reuseIdentifier());
    auto cell = source->cellForItem(*this, path);
    if (!cell) fatalError("The collection's data source gave no cell for an item");
    it->second = std::move(cell);
  }
  place();
}

void CollectionView::invalidateLayout() {
  preparedSize_.reset();
  setNeedsLayout();
}

void CollectionView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (!backgroundView_) return;
  backgroundView_->setUserInteractionEnabled(false);
  insertSubview(backgroundView_, 0);
  backgroundView_->setFrame(bounds());
}

void CollectionView::prepareIfNeeded() {
  // An empty preparedSize_ equals no size, so a reset forces a new layout.
  if (preparedSize_ == bounds().size) return;
  // Read before prepare(), which can replace the items.
  const std::size_t oldSections = layout_->items().size();
  layout_->prepare(*this);
  preparedSize_ = bounds().size;
  setContentSize(layout_->contentSize());
  // Content that shrank under the offset brings the offset back within it.
  setContentOffset(clampedOffset(contentOffset()));
  if (layout_->items().size() != oldSections) {
    // Headers are stored by section number, so a changed count drops them all and place() asks
    // again. With an equal count they stay and only move.
    for (auto& header : headers_) recycle(header, header ? header->reuseIdentifier() : "");
    headers_.clear();
  }
}

Rect CollectionView::liveRect() const {
  const Rect visible = bounds();
  // Bounds starting at y 500 with a height of 800 give a live rect from 500 to 2100: the visible
  // screen and the one below it.
  return Rect::make(visible.minX(), visible.minY(), visible.width(), visible.height() * 2);
}

void CollectionView::place() {
  if (backgroundView_) {
    // Set on each pass, so the background stays with the bounds as they move.
    backgroundView_->setFrame(bounds());
    if (backgroundView_->superview().get() != this) insertSubview(backgroundView_, 0);
  }
  auto source = dataSource_.lock();
  const auto& items = layout_->items();
  const Rect live = liveRect();
  const bool showing = !bounds().isEmpty();
  headers_.resize(items.size());
  for (std::size_t s = 0; s < items.size(); ++s) {
    const auto headerFrame = layout_->headerFrame(s);
    // Headers are not tied to the live rect: each section with a header frame gets one. A null
    // answer from the data source leaves the slot empty and is asked for again on the next pass.
    if (!headerFrame || !source) continue;
    if (!headers_[s]) {
      headers_[s] = source->viewForSupplementaryElement(*this, elementKindSectionHeader, {s, 0});
    }
    if (!headers_[s]) continue;
    headers_[s]->setFrame(*headerFrame);
    if (headers_[s]->superview().get() != this) addSubview(headers_[s]);
  }
  // Cells that left the live rect go back to the queue.
  for (auto it = cells_.begin(); it != cells_.end();) {
    // No frame means the layout no longer has the item. Such cells are recycled too, as are all
    // cells while the bounds are empty. This runs before new cells are requested, so the freed
    // ones can serve them.
    const auto frame = layout_->frameForItem(it->first);
    if (frame && showing && frame->intersects(live)) {
      ++it;
      continue;
    }
    recycle(it->second, it->second->reuseIdentifier());
    it = cells_.erase(it);
  }
  if (!showing) return;
  for (const auto& section : items) {
    for (const auto& attributes : section) {
      if (!attributes.frame.intersects(live)) continue;
      // The lookup inserts a null entry for an item without a cell; it is filled just below or the
      // program stops.
      auto& cell = cells_[attributes.indexPath];
      if (!cell) {
        if (!source) fatalError("The collection has items but no data source");
        cell = source->cellForItem(*this, attributes.indexPath);
        if (!cell) fatalError("The collection's data source gave no cell for an item");
      }
      cell->setFrame(attributes.frame);
      // Set on each pass because a reused cell may still carry the selection look of its former
      // item.
      cell->setSelected(selected_.count(attributes.indexPath) > 0);
      if (cell->superview().get() != this) addSubview(cell);
    }
  }
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Must come before place(), which reads the frames computed here.
  prepareIfNeeded();
  place();
}

std::size_t CollectionView::numberOfItems(std::size_t section) const {
  return section < layout_->items().size() ? layout_->items()[section].size() : 0;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& indexPath) const {
  const auto it = cells_.find(indexPath);
  return it == cells_.end() ? nullptr : it->second;
}

std::shared_ptr<CollectionReusableView> CollectionView::headerView(std::size_t section) const {
  return section < headers_.size() ? headers_[section] : nullptr;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  const Rect visible = bounds();
  for (const auto& [path, cell] : cells_) {
    // cells_ also holds the cells one screen ahead, which are filtered out here. The result
    // follows index path order, as the map does.
    if (cell->frame().intersects(visible)) out.push_back(cell);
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
    // Loops over a copy, since deselectItem() erases from selected_ on the way.
    for (const auto& old : std::set(selected_)) deselectItem(old, false);
  }
  selected_.insert(indexPath);
  // An item without a cell is still recorded; place() applies the selection once it gets one.
  if (auto cell = cellForItem(indexPath)) cell->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool) {
  selected_.erase(indexPath);
  if (auto cell = cellForItem(indexPath)) cell->setSelected(false);
}

void CollectionView::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty()) return;
  touchDown_ = indexPathForItem(touches.front()->location(this));
  auto delegate = delegate_.lock();
  if (touchDown_ && delegate && !delegate->shouldHighlightItem(*this, *touchDown_)) {
    // Forgetting the item makes touchesEnded() return early, so a refused item is not selected
    // either.
    touchDown_.reset();
  }
  if (touchDown_) {
    if (auto cell = cellForItem(*touchDown_)) cell->setHighlighted(true);
  }
}

void CollectionView::touchesEnded(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty() || !touchDown_) return;
  // Copied out before the reset, as the rest of the method still needs the path.
  const IndexPath tapped = *touchDown_;
  touchDown_.reset();
  if (auto cell = cellForItem(tapped)) cell->setHighlighted(false);
  // Lifting the finger over another item, or over none, ends the highlight and selects nothing.
  if (indexPathForItem(touches.front()->location(this)) != tapped) return;
  auto delegate = delegate_.lock();
  if (multipleSelection_ && selected_.count(tapped) > 0) {
    deselectItem(tapped, false);
    if (delegate) delegate->didDeselectItem(*this, tapped);
    return;
  }
  if (!multipleSelection_) {
    // selectItem() would drop the old selection without telling the delegate, so it is cleared
    // here first. The tapped item is skipped: tapping it again while selected reports
    // didSelectItem() and no deselection.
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
  // A cancelled touch removes the highlight and leaves the selection as it was.
  if (auto cell = cellForItem(*touchDown_)) cell->setHighlighted(false);
  touchDown_.reset();
}

}  // namespace platform
