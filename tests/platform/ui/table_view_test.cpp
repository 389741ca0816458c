/*
 * Checks a table view from the outside: cell registration and reuse, row and header geometry,
 * selection by touch, and the weak hold on its data source. Tests that need rows shape the shared
 * `Rows` object first and then call reloadData, which makes the table read counts and heights
 * again. `Rows` dequeues its cells from the same table, so a cell request travels from table to
 * data source to reuse queue or registered factory. The last two tests look at a cell and a header
 * view on their own, without a table.
 */
#include "platform/ui/table_view.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// A data source and delegate over a fixed shape, counting what the table asks.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::size_t> rowsPerSection{3};
  std::map<IndexPath, double> heights;  // rows not listed: automatic
  double headerHeight = TableView::automaticDimension;
  std::vector<IndexPath> selections;
  std::vector<IndexPath> deselections;

  std::size_t numberOfSections(TableView&) override { return rowsPerSection.size(); }
  std::size_t numberOfRows(TableView&, std::size_t section) override {
    // Indexing is unchecked, so the table may only ask for sections below numberOfSections.
    return rowsPerSection[section];
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath&) override {
    // Relies on a factory registered under "row"; for an unregistered identifier the dequeue
    // answers null.
    return table.dequeueReusableCell("row");
  }
  double heightForRow(TableView&, const IndexPath& path) override {
    // find, not operator[], so that asking about an unlisted row does not add it with height 0.
    const auto it = heights.find(path);
    return it == heights.end() ? TableView::automaticDimension : it->second;
  }
  double heightForHeader(TableView&, std::size_t) override { return headerHeight; }
  void didSelectRow(TableView&, const IndexPath& path) override { selections.push_back(path); }
  void didDeselectRow(TableView&, const IndexPath& path) override { deselections.push_back(path); }
};

// A cell whose fitting height is fixed, standing in for a cell sized by its content.
class TallCell : public TableViewCell {
 public:
  Size sizeThatFits(Size size) const override { return Size{size.width, 70}; }
};

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 320, 480));
    window->makeKeyAndVisible();
    // Table and window share origin and size, so a point tapped in the window is the same point in
    // the unscrolled table.
    table = std::make_shared<TableView>(Rect::make(0, 0, 320, 480));
    window->addSubview(table);
    rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setTableDelegate(rows);
    table->setSectionHeaderTopPadding(0);
    // Counts the cells built from scratch; a cell taken from the reuse queue leaves `made` as it
    // is. Nothing is reloaded here, so a test can still change the shape or the factory first.
    table->registerClass(
        [this] {
          ++made;
          return std::make_shared<TableViewCell>();
        },
        "row");
  }

  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Rows> rows;
  int made = 0;
};

TEST_F(TableViewTest, DequeueAnswersNothingUntilRegisteredThenAlwaysAView) {
  EXPECT_EQ(table->dequeueReusableCell("unknown"), nullptr);
  EXPECT_EQ(table->dequeueReusableHeaderFooterView("unknown"), nullptr);
  int built = 0;
  table->registerNib(
      "Unknown",
      [&built] {
        ++built;
        return std::make_shared<TableViewCell>();
      },
      "unknown");
  auto cell = table->dequeueReusableCell("unknown");
  ASSERT_NE(cell, nullptr);
  // The factory sets no identifier, so the table has to put it on the cell.
  EXPECT_EQ(cell->reuseIdentifier(), "unknown");
  EXPECT_EQ(built, 1);
  EXPECT_EQ(table->cellRegistration("unknown"), TableView::RegistrationKind::nib);
  EXPECT_EQ(table->cellRegistration("row"), TableView::RegistrationKind::viewClass);
}

TEST_F(TableViewTest, ReloadReusesCellsInsteadOfMakingNewOnes) {
  table->reloadData();
  EXPECT_EQ(made, 3);
  const auto first = table->cellForRow({0, 0});
  ASSERT_NE(first, nullptr);
  table->reloadData();
  EXPECT_EQ(made, 3);  // the three queued cells came back
  // Four rows against three queued cells: three are reused and one is built, which takes `made`
  // from 3 to 4.
  rows->rowsPerSection = {4};
  table->reloadData();
  EXPECT_EQ(made, 4);
}

TEST_F(TableViewTest, RowsStackUnderHeadersWithTheirHeights) {
  rows->rowsPerSection = {1, 2};
  rows->heights[{0, 0}] = 50;
  rows->heights[{1, 0}] = 30;
  rows->headerHeight = 10;
  // Replaces the fixture's factory for the same identifier. The 70 of these cells counts only for
  // row {1, 1}, the one row without a listed height.
  table->registerClass([] { return std::make_shared<TallCell>(); }, "row");
  table->reloadData();
  // section 0: header 0..10, row 10..60; section 1: header 60..70, rows 70..100, 100..170
  EXPECT_EQ(table->rectForHeader(0), Rect::make(0, 0, 320, 10));
  EXPECT_EQ(table->rectForRow({0, 0}), Rect::make(0, 10, 320, 50));
  EXPECT_EQ(table->rectForHeader(1), Rect::make(0, 60, 320, 10));
  EXPECT_EQ(table->rectForRow({1, 0}), Rect::make(0, 70, 320, 30));
  EXPECT_EQ(table->rectForRow({1, 1}), Rect::make(0, 100, 320, 70));  // automatic: the cell's
  EXPECT_EQ(table->contentSize().height, 170);
}

TEST_F(TableViewTest, HeaderTopPaddingGoesAboveHeadersThatHaveAHeight) {
  table->setSectionHeaderTopPadding(22);
  rows->rowsPerSection = {1, 1};
  rows->headerHeight = 10;
  rows->heights[{0, 0}] = 44;
  rows->heights[{1, 0}] = 44;
  table->reloadData();
  EXPECT_EQ(table->rectForHeader(0).y(), 22);
  // Padding 22, header 10, row 44, then the second section's own padding 22: this header starts at
  // 98.
  EXPECT_EQ(table->rectForHeader(1).y(), 22 + 10 + 44 + 22);
  rows->headerHeight = 0;
  table->reloadData();
  EXPECT_EQ(table->rectForRow({0, 0}).y(), 0);  // no header, no padding
}

TEST_F(TableViewTest, FooterViewClosesTheContent) {
  // Three rows of 40 put the footer at 120, and its height of 1 makes the content 121 high. The
  // footer keeps the width of 0 it was given.
  rows->heights[{0, 0}] = rows->heights[{0, 1}] = rows->heights[{0, 2}] = 40;
  table->setTableFooterView(View::create(Rect::make(0, 0, 0, 1)));
  table->reloadData();
  EXPECT_EQ(table->tableFooterView()->frame(), Rect::make(0, 120, 0, 1));
  EXPECT_EQ(table->contentSize().height, 121);
}

TEST_F(TableViewTest, CellForRowAnswersOnlyCellsOnScreen) {
  rows->rowsPerSection = {20};
  // Rows of 100 in a table 480 high: rows 0 to 4 meet the visible part, the last of them with 80
  // points, which makes five visible cells.
  for (std::size_t r = 0; r < 20; ++r) rows->heights[{0, r}] = 100;
  table->reloadData();
  EXPECT_NE(table->cellForRow({0, 4}), nullptr);  // 400..500 meets 0..480
  EXPECT_EQ(table->cellForRow({0, 5}), nullptr);  // 500..600 does not
  EXPECT_EQ(table->cellForRow({1, 0}), nullptr);  // no such section
  EXPECT_EQ(table->visibleCells().size(), 5u);
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTellsTheDelegateOnce) {
  rows->heights[{0, 0}] = rows->heights[{0, 1}] = rows->heights[{0, 2}] = 44;
  table->reloadData();
  // Rows are 44 high, so y 60 lies in 44..88, row 1, and the later tap at y 10 lies in 0..44, row
  // 0.
  window->tap(Point{100, 60});  // the second row
  ASSERT_EQ(rows->selections.size(), 1u);
  EXPECT_EQ(rows->selections[0], (IndexPath{0, 1}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());
  window->tap(Point{100, 10});  // the first row replaces it
  EXPECT_EQ(rows->deselections, std::vector<IndexPath>{(IndexPath{0, 1})});
  EXPECT_FALSE(table->cellForRow({0, 1})->isSelected());
  table->deselectRow({0, 0}, false);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_FALSE(table->cellForRow({0, 0})->isSelected());
}

TEST_F(TableViewTest, ADragOffTheRowIsNoTap) {
  rows->heights[{0, 0}] = rows->heights[{0, 1}] = rows->heights[{0, 2}] = 44;
  table->reloadData();
  auto touch = window->beginTouch(Point{100, 10});
  EXPECT_TRUE(table->cellForRow({0, 0})->isHighlighted());
  // The last row ends at 132, so y 200 is on no row: the release must select nothing and the
  // highlight must go.
  window->moveTouch(touch, Point{100, 200});
  window->endTouch(touch);
  EXPECT_TRUE(rows->selections.empty());
  EXPECT_FALSE(table->cellForRow({0, 0})->isHighlighted());
}

TEST_F(TableViewTest, DataSourceAndDelegateAreHeldWeakly) {
  std::weak_ptr<Rows> weak = rows;
  rows.reset();
  // The fixture held the only other strong reference; had the table kept one, the pointer would
  // not have expired.
  EXPECT_TRUE(weak.expired());
  table->reloadData();  // nothing to ask: an empty table
  EXPECT_EQ(table->numberOfSections(), 0u);
}

TEST(TableViewCellTest, SelectionBackgroundShowsOnlyWithASelectionStyle) {
  testing::TaskEnvironment env;
  auto cell = std::make_shared<TableViewCell>();
  cell->setFrame(Rect::make(0, 0, 100, 44));
  cell->setSelected(true);
  EXPECT_TRUE(cell->showsSelection());
  ASSERT_NE(cell->selectedBackgroundView(), nullptr);
  EXPECT_EQ(cell->selectedBackgroundView()->superview(), cell);
  // Takes the background view out of the cell without discarding it: the accessor still returns
  // it, now with no superview.
  cell->setSelectionStyle(TableViewCellSelectionStyle::none);
  EXPECT_FALSE(cell->showsSelection());
  EXPECT_EQ(cell->selectedBackgroundView()->superview(), nullptr);
  cell->prepareForReuse();
  EXPECT_FALSE(cell->isSelected());
}

TEST(TableViewHeaderFooterViewTest, AContentConfigurationShowsItsTextWithinItsMargins) {
  testing::TaskEnvironment env;
  auto header = std::make_shared<TableViewHeaderFooterView>("h");
  header->setFrame(Rect::make(0, 0, 300, 54));
  auto configuration = header->defaultContentConfiguration();
  configuration.text = "UNITS";
  configuration.textColor = Color::white();
  // Only the top margin is changed, so the label's y becomes 28 while its x keeps the default
  // margin of 16.
  configuration.directionalLayoutMargins.top = 28;
  header->setContentConfiguration(configuration);
  header->layoutIfNeeded();
  EXPECT_EQ(header->textLabel()->text(), "UNITS");
  EXPECT_EQ(header->textLabel()->frame().y(), 28);
  EXPECT_EQ(header->textLabel()->frame().x(), 16);
  EXPECT_EQ(header->textLabel()->superview(), header->contentView());
}

}  // namespace
}  // namespace platform
