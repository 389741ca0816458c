/*
 * Stacks a table's header, sections and footer from top to bottom, shows the cells that meet the
 * visible area and handles row selection by touch. reloadData() queues the old views, asks the
 * data source and delegate for everything again and records the frames in sections_;
 * placeVisibleCells() then adds or removes cells to match the bounds. Later layout passes only
 * repeat the placing unless the width has changed. Lookups and touches read sections_, so they
 * answer from the last reload and not from the data source.
 */
#include "platform/ui/table_view.hpp"

#include <algorithm>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {

// The default defers to the table: reloadData() then tries rowHeight_ and, if that is automatic
// too, the cell's own fitted height.
double TableViewDelegate::heightForRow(TableView&, const IndexPath&) {
  return TableView::automaticDimension;
}
// Automatic here means the table's sectionHeaderHeight_, not a measurement of the header view.
double TableViewDelegate::heightForHeader(TableView&, std::size_t) {
  return TableView::automaticDimension;
}
double TableViewDelegate::heightForFooter(TableView&, std::size_t) {
  return TableView::automaticDimension;
}

TableView::TableView(const Rect& frame, Style style) : ScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
}

void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  // One object serves both roles: it is kept here under its table type and passed on to the scroll
  // view, in that order because the next line moves from it.
  delegate_ = delegate;
  setDelegate(std::move(delegate));
}

// --- registration and reuse ---

void TableView::record(std::map<std::string, Registration>& registrations,
                       const std::string& identifier, Registration registration) {
  // Registering an identifier again replaces its factory, but views already queued under it are
  // still handed out first.
  registrations[identifier] = std::move(registration);
  ++registrations_;
}

void TableView::registerNib(std::string nibName, ViewFactory builder,
                            const std::string& identifier) {
  record(cellRegistrations_, identifier, {RegistrationKind::nib, std::move(nibName), builder});
}

void TableView::registerClass(ViewFactory factory, const std::string& identifier) {
  record(cellRegistrations_, identifier, {RegistrationKind::viewClass, {}, std::move(factory)});
}

void TableView::registerHeaderFooterNib(std::string nibName, ViewFactory builder,
                                        const std::string& identifier) {
  // Headers and footers share one map, apart from the cells, so a cell and a header may use the
  // same identifier.
  record(headerRegistrations_, identifier, {RegistrationKind::nib, std::move(nibName), builder});
}

void TableView::registerHeaderFooterClass(ViewFactory factory, const std::string& identifier) {
  record(headerRegistrations_, identifier, {RegistrationKind::viewClass, {}, std::move(factory)});
}

std::optional<TableView::RegistrationKind> TableView::cellRegistration(
    const std::string& identifier) const {
  const auto it = cellRegistrations_.find(identifier);
  if (it == cellRegistrations_.end()) return std::nullopt;
  return it->second.kind;
}

std::optional<TableView::RegistrationKind> TableView::headerFooterRegistration(
    const std::string& identifier) const {
  const auto it = headerRegistrations_.find(identifier);
  if (it == headerRegistrations_.end()) return std::nullopt;
  return it->second.kind;
}

namespace {

// Takes a view of the reuse queue, or builds one from the registration; a builder that makes
// a view of the wrong type is a packaging error.
template <typename ViewType, typename Registrations, typename Queue>
std::shared_ptr<ViewType> takeOrBuild(const std::string& identifier,
                                      const Registrations& registrations, Queue& queue) {
  // The queue is tried before the registrations, so a queued view can be reused even if its
  // identifier was never registered.
  if (auto it = queue.find(identifier); it != queue.end() && !it->second.empty()) {
    auto view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
  }
  const auto reg = registrations.find(identifier);
  // An unknown identifier is not an error here: the caller gets null and may build a view itself.
  if (reg == registrations.end()) return nullptr;
  // A factory that returns null fails the cast as well and stops the program.
  auto made = std::dynamic_pointer_cast<ViewType>(reg->second.factory());
  if (!made) {
    fatalError("The view registered as \"" + identifier + "\" is not of the expected type");
  }
  // enqueue() and enqueueAll() file views by this identifier; without it the view would never be
  // reused.
  made->setReuseIdentifier(identifier);
  return made;
}

}  // namespace

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  assertMainThread();
  return takeOrBuild<TableViewCell>(identifier, cellRegistrations_, cellQueue_);
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(
    const std::string& identifier) {
  assertMainThread();
  return takeOrBuild<TableViewHeaderFooterView>(identifier, headerRegistrations_, headerQueue_);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  if (!cell) return;
  if (cell->superview().get() == this) cell->removeFromSuperview();
  // A cell without an identifier could never be asked for again, so it is dropped instead of
  // queued.
  if (cell->reuseIdentifier().empty()) return;
  auto& queue = cellQueue_[cell->reuseIdentifier()];
  // The same cell may have been given for two rows; queued twice, it would later be handed out for
  // two rows at once.
  if (std::find(queue.begin(), queue.end(), cell) == queue.end()) queue.push_back(cell);
}

void TableView::enqueueAll() {
  for (auto& section : sections_) {
    for (auto& row : section.rows) enqueue(row.cell);
    for (auto* view : {&section.headerView, &section.footerView}) {
      if (!*view) continue;
      // Null for a plain View, which is taken off the table but not queued, since only
      // header/footer views carry a reuse identifier.
      auto header = std::dynamic_pointer_cast<TableViewHeaderFooterView>(*view);
      if ((*view)->superview().get() == this) (*view)->removeFromSuperview();
      if (header && !header->reuseIdentifier().empty()) {
        headerQueue_[header->reuseIdentifier()].push_back(header);
      }
    }
  }
  sections_.clear();
}

// --- layout ---

double TableView::resolvedHeight(double asked, double fallback) const {
  // Automatic is tested before the clamp, so it is never taken for a height; otherwise -5 becomes
  // 0 and 44 stays 44.
  return asked == automaticDimension ? fallback : std::max(0.0, asked);
}

void TableView::reloadData() {
  assertMainThread();
  ++reloadCount_;
  // Must run before enqueueAll(), which clears the sections that cellForRow() needs to find the
  // highlighted cell.
  clearHighlight();
  // Queued before the data source is asked, so that it can dequeue these same cells for the new
  // rows.
  enqueueAll();
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  const double width = bounds().width();
  laidOutWidth_ = width;
  double y = 0;
  if (tableHeader_) {
    tableHeader_->setFrame(Rect::make(0, 0, width, tableHeader_->frame().height()));
    y += tableHeader_->frame().height();
  }
  // Without a data source there are no sections, but the table's header and footer are still laid
  // out. The loop can therefore use source unchecked.
  const std::size_t sectionCount = source ? source->numberOfSections(*this) : 0;
  sections_.resize(sectionCount);
  for (std::size_t s = 0; s < sectionCount; ++s) {
    Section& section = sections_[s];
    const double headerHeight = resolvedHeight(
        delegate ? delegate->heightForHeader(*this, s) : automaticDimension, sectionHeaderHeight_);
    section.headerView = delegate ? delegate->viewForHeader(*this, s) : nullptr;
    // The padding belongs to the header: with y = 100, padding 10 and a header of 30, the header
    // starts at 110 and the rows at 140. A header of zero height adds neither.
    if (headerHeight > 0) y += headerTopPadding_;
    section.header = Rect::make(0, y, width, headerHeight);
    y += headerHeight;
    const std::size_t rows = source->numberOfRows(*this, s);
    section.rows.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      const IndexPath path{s, r};
      Row& row = section.rows[r];
      // Asks for the cell of every row, on screen or not, and keeps it until the next reload.
      // Cells are thus reused between reloads, not while scrolling.
      row.cell = source->cellForRow(*this, path);
      if (!row.cell) fatalError("The table's data source gave no cell for a row");
      double height = delegate ? delegate->heightForRow(*this, path) : automaticDimension;
      // The delegate's height wins, then rowHeight_, and only if both are automatic is the cell
      // measured at the table's width.
      if (height == automaticDimension) height = rowHeight_;
      if (height == automaticDimension) height = row.cell->sizeThatFits(Size{width, 0}).height;
      row.frame = Rect::make(0, y, width, std::max(0.0, height));
      y += row.frame.height();
    }
    const double footerHeight = resolvedHeight(
        delegate ? delegate->heightForFooter(*this, s) : automaticDimension, sectionFooterHeight_);
    section.footerView = delegate ? delegate->viewForFooter(*this, s) : nullptr;
    section.footer = Rect::make(0, y, width, footerHeight);
    y += footerHeight;
  }
  if (tableFooter_) {
    // Keeps the footer's own width, whereas the table header is stretched to the table's width.
    tableFooter_->setFrame(
        Rect::make(0, y, tableFooter_->frame().width(), tableFooter_->frame().height()));
    y += tableFooter_->frame().height();
  }
  setContentSize(Size{width, y});
  // The selection is kept by position, not by content: with row 4 selected, a reload that leaves 4
  // rows drops it, as 4 >= 4. The delegate is not told.
  if (selected_ && (selected_->section >= sections_.size() ||
                    selected_->row >= sections_[selected_->section].rows.size())) {
    selected_.reset();
  }
  placeVisibleCells();
}

// Row frames are tested against this rectangle, so it has to be in the same coordinates as they
// are.
Rect TableView::visibleRect() const {
  return bounds();
}

void TableView::placeVisibleCells() {
  const Rect visible = visibleRect();
  // Updates the frame each time but adds the view only when it is not already a subview of the
  // table.
  auto place = [&](const std::shared_ptr<View>& view, const Rect& frame) {
    if (!view) return;
    view->setFrame(frame);
    if (view->superview().get() != this) addSubview(view);
  };
  if (tableHeader_) place(tableHeader_, tableHeader_->frame());
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    Section& section = sections_[s];
    // Section headers and footers are placed whether or not they are in sight; only cells are
    // added and removed by visibility.
    place(section.headerView, section.header);
    place(section.footerView, section.footer);
    for (std::size_t r = 0; r < section.rows.size(); ++r) {
      Row& row = section.rows[r];
      if (!row.cell) continue;
      const bool onScreen =
          !visible.isEmpty() && row.frame.height() > 0 && row.frame.intersects(visible);
      if (onScreen) {
        place(row.cell, row.frame);
        // Set on every pass, because a cell that comes back on screen or was reused may carry an
        // outdated state.
        row.cell->setSelected(selected_ == IndexPath{s, r});
      } else if (row.cell->superview().get() == this) {
        // The row still holds the cell, so it returns unchanged when scrolled back; it is not put
        // in the reuse queue.
        row.cell->removeFromSuperview();
      }
    }
  }
  if (tableFooter_) place(tableFooter_, tableFooter_->frame());
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Automatic row heights depend on the width, so a new width needs a full reload. reloadData()
  // stores the width it used, which stops the next pass from reloading again.
  if (bounds().width() != laidOutWidth_ && laidOutWidth_ >= 0) {
    reloadData();
  } else {
    placeVisibleCells();
  }
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  // The superview is checked so that a view since moved to another parent is left there.
  if (tableHeader_ && tableHeader_->superview().get() == this) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(view);
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooter_ && tableFooter_->superview().get() == this) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(view);
  setNeedsLayout();
}

std::size_t TableView::numberOfRows(std::size_t section) const {
  return section < sections_.size() ? sections_[section].rows.size() : 0;
}

Rect TableView::rectForRow(const IndexPath& indexPath) const {
  // An index path outside the last layout gives an empty rectangle.
  if (indexPath.section >= sections_.size()) return Rect{};
  const auto& rows = sections_[indexPath.section].rows;
  return indexPath.row < rows.size() ? rows[indexPath.row].frame : Rect{};
}

Rect TableView::rectForHeader(std::size_t section) const {
  return section < sections_.size() ? sections_[section].header : Rect{};
}

Rect TableView::rectForFooter(std::size_t section) const {
  return section < sections_.size() ? sections_[section].footer : Rect{};
}

std::shared_ptr<View> TableView::headerView(std::size_t section) const {
  return section < sections_.size() ? sections_[section].headerView : nullptr;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) const {
  if (indexPath.section >= sections_.size()) return nullptr;
  const auto& rows = sections_[indexPath.section].rows;
  if (indexPath.row >= rows.size()) return nullptr;
  const auto& cell = rows[indexPath.row].cell;
  // A row scrolled out of sight still has a cell in sections_, but callers get null for it, as
  // they do for a path that does not exist.
  return cell && cell->superview().get() == this ? cell : nullptr;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& section : sections_) {
    for (const auto& row : section.rows) {
      if (row.cell && row.cell->superview().get() == this) cells.push_back(row.cell);
    }
  }
  return cells;
}

// Goes through the rows in order; a point over a header, a footer or empty space gives no path.
std::optional<IndexPath> TableView::indexPathForRow(Point point) const {
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    for (std::size_t r = 0; r < sections_[s].rows.size(); ++r) {
      if (sections_[s].rows[r].frame.contains(point)) return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPath(const TableViewCell& cell) const {
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    for (std::size_t r = 0; r < sections_[s].rows.size(); ++r) {
      // Compares identity and, unlike cellForRow(), also finds a cell that is off screen.
      if (sections_[s].rows[r].cell.get() == &cell) return IndexPath{s, r};
    }
  }
  return std::nullopt;
}

// --- selection ---

void TableView::scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated) {
  switch (position) {
    case ScrollPosition::top: {
      // A row at y = 500 with a top inset of 20 asks for offset 480, which puts it just below the
      // inset; clampedOffset() then limits it.
      const Point target{contentOffset().x, rectForRow(indexPath).y() - contentInset().top};
      setContentOffset(clampedOffset(target), animated);
      return;
    }
  }
}

// Changes the state and any cells on screen without calling the delegate; an empty path clears the
// selection. Cells out of sight pick up the change in placeVisibleCells().
void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated) {
  if (selected_) {
    if (auto cell = cellForRow(*selected_)) cell->setSelected(false, animated);
  }
  selected_ = indexPath;
  if (selected_) {
    if (auto cell = cellForRow(*selected_)) cell->setSelected(true, animated);
  }
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
  // Also returns when nothing is selected, since an empty optional differs from any path.
  if (selected_ != indexPath) return;
  selected_.reset();
  if (auto cell = cellForRow(indexPath)) cell->setSelected(false, animated);
}

void TableView::clearHighlight() {
  if (!touchDownRow_) return;
  if (auto cell = cellForRow(*touchDownRow_)) cell->setHighlighted(false);
  touchDownRow_.reset();
}

void TableView::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty() || !allowsSelection_) return;
  // Stays empty when the touch starts outside the rows, which makes the later touch handlers
  // return at once.
  touchDownRow_ = indexPathForRow(touches.front()->location(this));
  if (touchDownRow_) {
    if (auto cell = cellForRow(*touchDownRow_)) cell->setHighlighted(true);
  }
}

void TableView::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty() || !touchDownRow_) return;
  // A finger that leaves its row is no longer a tap on it.
  if (indexPathForRow(touches.front()->location(this)) != touchDownRow_) clearHighlight();
}

void TableView::touchesEnded(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty() || !touchDownRow_) return;
  // Copied because clearHighlight() resets touchDownRow_.
  const IndexPath tapped = *touchDownRow_;
  clearHighlight();
  // The finger may lift over another row without a move event before it, so the row is checked
  // once more.
  if (indexPathForRow(touches.front()->location(this)) != tapped) return;
  if (selected_ && *selected_ != tapped) {
    // deselectRow() takes its path by reference and resets selected_, so it needs a copy that
    // outlives the reset.
    const IndexPath old = *selected_;
    deselectRow(old, false);
    if (auto delegate = delegate_.lock()) delegate->didDeselectRow(*this, old);
  }
  // Selected before the delegate is told, so didSelectRow() sees the new state and may deselect
  // the row. Tapping the row already selected reports it again.
  selectRow(tapped, false);
  if (auto delegate = delegate_.lock()) delegate->didSelectRow(*this, tapped);
}

void TableView::touchesCancelled(const TouchSet&, const TouchEvent&) {
  // A cancelled touch only removes the highlight; the selection stays as it was.
  clearHighlight();
}

}  // namespace platform
