#pragma once

// CollectionView: items in sections placed by a flow layout, fed by a data source and a
// delegate held weakly.
//
// Invariants:
//   1. dequeueReusableCell / dequeueReusableSupplementaryView need a registration for the
//      identifier (a nib builder or a class factory); dequeuing an unregistered identifier is a
//      programming error and stops the program, as on the phone platform.
//   2. reloadData() recycles every view and asks the data source again for all of them;
//      reloadItems() asks again only for the items named, the others keep their cells.
//   3. Selected items are a set of index paths; a tap selects the item (or, with single
//      selection, replaces the selection) and tells the delegate once.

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

  // --- data (invariant 2) ---
  void reloadData();
  void reloadItems(const std::vector<IndexPath>& indexPaths);
  std::size_t numberOfSections() const { return cells_.size(); }
  std::size_t numberOfItems(std::size_t section) const;
  std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath) const;
  std::shared_ptr<CollectionReusableView> headerView(std::size_t section) const;
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::optional<IndexPath> indexPathForItem(Point point) const;

  // --- selection (invariant 3) ---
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
  void place();

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::map<std::string, Registration> cellRegistrations_;
  std::map<std::string, Registration> supplementaryRegistrations_;  // key: kind + "/" + id
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> queue_;
  std::vector<std::vector<std::shared_ptr<CollectionViewCell>>> cells_;
  std::vector<std::shared_ptr<CollectionReusableView>> headers_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> touchDown_;
  bool multipleSelection_ = false;
};

}  // namespace platform
