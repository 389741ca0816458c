#pragma once

// CollectionView: items in sections placed by a flow layout, fed by a data source and a
// delegate held weakly.
//
// Invariants:
//   1. dequeueReusableCell / dequeueReusableSupplementaryView need a registration for the
//      identifier (a nib builder or a class factory); dequeuing an unregistered identifier is a
//      programming error and stops the program, as on the phone platform.
//   2. The layout knows every item's frame; only items meeting the live rect (the bounds and one
//      screen below them) have a cell. A cell leaving that rect goes back to the reuse queue; an
//      item entering it is asked for at the next layout pass. So the number of cells follows
//      the screen, not the number of items.
//   3. reloadData() recycles every view, clears the selection (as the phone platform does) and
//      lays out again; reloadItems() asks again only for
//      the named items that have a cell (an item without one gets it when it comes into view).
//   4. Selected items are a set of index paths. A tap on an item the delegate lets highlight
//      selects it (with single selection, replacing the selection) and tells the delegate once;
//      with multiple selection a tap on a selected item deselects it and tells the delegate.
//      Selection made in code tells no delegate.
//   5. The layout is computed again at the next layout pass after invalidateLayout() or a
//      change of the bounds' size; the width it fills is the bounds' width less the left and
//      right content insets. A new layout brings the offset back within the content.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/collection_view_cell.hpp"
#include "platform/ui/collection_view_flow_layout.hpp"
#include "platform/ui/scroll_view.hpp"
#include "platform/ui/table_view.hpp"

namespace platform {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual std::size_t numberOfSections(CollectionView&) { return 1; }
  virtual std::size_t numberOfItems(CollectionView&, std::size_t section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(
      CollectionView&, const std::string& kind, const IndexPath&) {
    return nullptr;
  }
};

/// The delegate, with the flow layout's sizing questions (empty answers keep the layout's own).
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual void didSelectItem(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
  virtual std::optional<Size> sizeForItem(CollectionView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForHeader(CollectionView&, std::size_t) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSection(CollectionView&, std::size_t) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumLineSpacingForSection(CollectionView&, std::size_t) {
    return std::nullopt;
  }
  virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView&, std::size_t) {
    return std::nullopt;
  }
  /// False: a touch neither highlights nor selects the item.
  virtual bool shouldHighlightItem(CollectionView&, const IndexPath&) { return true; }
};

class CollectionView : public ScrollView {
 public:
  static constexpr const char* elementKindSectionHeader = "UICollectionElementKindSectionHeader";

  explicit CollectionView(const Rect& frame = {},
                          std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);

  const std::shared_ptr<CollectionViewFlowLayout>& layout() const { return layout_; }

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
  }
  std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }
  void setCollectionDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

  // --- registration and reuse (invariant 1) ---
  void registerNib(std::string nibName, ViewFactory builder, const std::string& identifier);
  void registerClass(ViewFactory factory, const std::string& identifier);
  void registerSupplementaryNib(std::string nibName, ViewFactory builder, const std::string& kind,
                                const std::string& identifier);
  void registerSupplementaryClass(ViewFactory factory, const std::string& kind,
                                  const std::string& identifier);
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                          const IndexPath& indexPath);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(
      const std::string& kind, const std::string& identifier, const IndexPath& indexPath);

  // --- data (invariants 2 and 3) ---
  void reloadData();
  void reloadItems(const std::vector<IndexPath>& indexPaths);
  std::size_t numberOfSections() const { return layout_->items().size(); }
  std::size_t numberOfItems(std::size_t section) const;
  /// The item's cell, when it has one (it meets the live rect).
  std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath) const;
  std::shared_ptr<CollectionReusableView> headerView(std::size_t section) const;
  /// The cells whose frames meet the bounds.
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  /// Every cell that exists now, visible or one screen ahead.
  std::size_t cellCount() const { return cells_.size(); }
  std::optional<IndexPath> indexPathForItem(Point point) const;

  // --- layout (invariant 5) ---
  /// Computes the frames again at the next layout pass.
  void invalidateLayout();
  /// Drawn behind the items, filling the bounds; none by default.
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  // --- selection (invariant 4) ---
  bool allowsMultipleSelection() const { return multipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { multipleSelection_ = allows; }
  const std::set<IndexPath>& indexPathsForSelectedItems() const { return selected_; }
  void selectItem(const IndexPath& indexPath, bool animated);
  void deselectItem(const IndexPath& indexPath, bool animated);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 private:
  struct Registration {
    std::string nibName;  // empty for a class
    ViewFactory factory;
  };
  std::shared_ptr<CollectionReusableView> take(const std::string& key,
                                               const std::map<std::string, Registration>& regs,
                                               const std::string& what);
  void recycle(const std::shared_ptr<CollectionReusableView>& view, const std::string& key);
  // Lays the items out again when the layout is stale (invariant 5).
  void prepareIfNeeded();
  // Recycles the cells that left the live rect, asks for those that entered it, places all.
  void place();
  Rect liveRect() const;

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::map<std::string, Registration> cellRegistrations_;
  std::map<std::string, Registration> supplementaryRegistrations_;  // key: kind + "/" + id
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> queue_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;  // items with a cell
  std::vector<std::shared_ptr<CollectionReusableView>> headers_;
  std::shared_ptr<View> backgroundView_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> touchDown_;
  std::optional<Size> preparedSize_;  // the bounds' size of the last layout; none: stale
  bool multipleSelection_ = false;
};

}  // namespace platform
