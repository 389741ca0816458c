#pragma once

// TableView: a vertical list of rows in sections, fed by a data source and a delegate, both
// held weakly (a table never keeps its owner alive; once they are gone it shows nothing).
//
// States of a row's cell: unmade -> on screen (asked of the data source by reloadData) ->
// queued for reuse (the next reloadData, or scrolled off) -> on screen again for any row.
// Invariants:
//   1. Cells and header-footer views come from registrations made by identifier, either a nib
//      (a named builder) or a class (a factory). dequeueReusable* answers nothing for an
//      identifier nobody registered; after a registration it always answers a view.
//   2. reloadData() asks the data source and the delegate afresh and lays every row out top to
//      bottom: tableHeaderView, then per section [top padding, header, rows, footer], then
//      tableFooterView. contentSize covers all of it.
//   3. A height of automaticDimension means "ask the view": the cell's sizeThatFits for rows,
//      the table's sectionHeaderHeight / sectionFooterHeight for headers and footers.
//   4. cellForRow() answers only cells on screen (their frame meets the visible bounds).
//   5. The table's selected row changes only through selectRow/deselectRow and taps;
//      a tap selects the row, marks its cell selected and then tells the delegate once.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/scroll_view.hpp"
#include "platform/ui/table_view_cell.hpp"
#include "platform/ui/table_view_header_footer_view.hpp"

namespace platform {

struct IndexPath {
  std::size_t section = 0;
  std::size_t row = 0;  // `item` in a collection
  std::size_t item() const { return row; }
  auto operator<=>(const IndexPath&) const = default;
};

/// Makes a fresh view for a registration: a nib's builder or a class's factory.
using ViewFactory = std::function<std::shared_ptr<View>()>;

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual std::size_t numberOfSections(TableView&) { return 1; }
  virtual std::size_t numberOfRows(TableView&, std::size_t section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
};

/// Every answer has a default that leaves the table's own setting in charge.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual double heightForRow(TableView&, const IndexPath&);
  virtual double heightForHeader(TableView&, std::size_t section);
  virtual std::shared_ptr<View> viewForHeader(TableView&, std::size_t) { return nullptr; }
  virtual double heightForFooter(TableView&, std::size_t section);
  virtual std::shared_ptr<View> viewForFooter(TableView&, std::size_t) { return nullptr; }
  virtual void didSelectRow(TableView&, const IndexPath&) {}
  virtual void didDeselectRow(TableView&, const IndexPath&) {}
};

class TableView : public ScrollView {
 public:
  /// "Size it from the view" (invariant 3).
  static constexpr double automaticDimension = -1;
  enum class Style { plain, grouped, insetGrouped };
  enum class RegistrationKind { nib, viewClass };

  explicit TableView(const Rect& frame = {}, Style style = Style::plain);

  Style style() const { return style_; }

  // --- data ---
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
  }
  std::shared_ptr<TableViewDelegate> tableDelegate() const { return delegate_.lock(); }
  /// Also the scroll view's delegate, as on the phone platform.
  void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate);
  void reloadData();
  /// How many times reloadData ran (for tests of who reloads when).
  int reloadCount() const { return reloadCount_; }

  // --- registration and reuse (invariant 1) ---
  void registerNib(std::string nibName, ViewFactory builder, const std::string& identifier);
  void registerClass(ViewFactory factory, const std::string& identifier);
  void registerHeaderFooterNib(std::string nibName, ViewFactory builder,
                               const std::string& identifier);
  void registerHeaderFooterClass(ViewFactory factory, const std::string& identifier);
  /// How a cell identifier was registered, if it was; and how many registrations were made.
  std::optional<RegistrationKind> cellRegistration(const std::string& identifier) const;
  std::optional<RegistrationKind> headerFooterRegistration(const std::string& identifier) const;
  int registrationCount() const { return registrations_; }
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(
      const std::string& identifier);

  // --- geometry ---
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height) { estimatedRowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  /// Space above every section header that has a height (points).
  double sectionHeaderTopPadding() const { return headerTopPadding_; }
  void setSectionHeaderTopPadding(double padding) { headerTopPadding_ = padding; }
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
  void setTableFooterView(std::shared_ptr<View> view);

  std::size_t numberOfSections() const { return sections_.size(); }
  std::size_t numberOfRows(std::size_t section) const;
  Rect rectForRow(const IndexPath& indexPath) const;
  Rect rectForHeader(std::size_t section) const;
  Rect rectForFooter(std::size_t section) const;
  /// The header view shown for a section, if the delegate gave one.
  std::shared_ptr<View> headerView(std::size_t section) const;

  // --- cells on screen (invariant 4) ---
  std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::optional<IndexPath> indexPathForRow(Point point) const;
  std::optional<IndexPath> indexPath(const TableViewCell& cell) const;
  /// Where scrollToRow puts the row.
  enum class ScrollPosition { top };
  /// Scrolls so that the row sits at `position` (as far as the content allows).
  void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated);

  // --- selection (invariant 5) ---
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRow(std::optional<IndexPath> indexPath, bool animated);
  void deselectRow(const IndexPath& indexPath, bool animated);

  void layoutSubviews() override;
  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 private:
  struct Registration {
    RegistrationKind kind;
    std::string nibName;  // empty for a class
    ViewFactory factory;
  };
  struct Row {
    Rect frame;
    std::shared_ptr<TableViewCell> cell;
  };
  struct Section {
    Rect header, footer;
    std::shared_ptr<View> headerView, footerView;
    std::vector<Row> rows;
  };

  void record(std::map<std::string, Registration>& registrations, const std::string& identifier,
              Registration registration);
  void enqueueAll();
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void placeVisibleCells();
  Rect visibleRect() const;
  double resolvedHeight(double asked, double fallback) const;
  void clearHighlight();

  Style style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  std::map<std::string, Registration> cellRegistrations_;
  std::map<std::string, Registration> headerRegistrations_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> cellQueue_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewHeaderFooterView>>> headerQueue_;
  int registrations_ = 0;
  int reloadCount_ = 0;
  std::vector<Section> sections_;
  double rowHeight_ = automaticDimension;
  double estimatedRowHeight_ = 44;
  double sectionHeaderHeight_ = 0;
  double sectionFooterHeight_ = 0;
  double headerTopPadding_ = 22;  // points; the platform's automatic padding for plain tables
  std::shared_ptr<View> tableHeader_;
  std::shared_ptr<View> tableFooter_;
  bool allowsSelection_ = true;
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> touchDownRow_;  // the row under a finger that went down
  double laidOutWidth_ = -1;               // the width of the last reload's layout
};

}  // namespace platform
