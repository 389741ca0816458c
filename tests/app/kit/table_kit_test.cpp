/*
 * Checks the path from an operator's sections to rows on screen. The operator builds sections of
 * configurators, the data source keeps them and answers the table as its data source and delegate,
 * and each configurator sizes, dequeues and fills one view. Creating the source is enough to
 * install it and load the table, so most tests create one and then read the table. The last tests
 * look at the parts alone: type checks, index checks, reuse information and dequeuing from a
 * collection.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kit/common_cell.hpp"
#include "app/kit/description_multiline_cell.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/table_data_source.hpp"
#include "app/kit/title_header_view.hpp"
#include "app/kit/title_section_header.hpp"
#include "app/kit/view_configurator.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace korvane {
namespace {

using platform::IndexPath;
using platform::Rect;
using platform::Size;

enum class Option { first, second, third };

// A class-registered cell that counts how often it is built, standing in for any row type.
class CountingCell : public platform::TableViewCell, public ReusableView, public ClassProviderView {
 public:
  using DataType = std::string;
  // Serves as the reuse identifier under which the table registers the class, and as the text the
  // type-mismatch test expects when the program stops.
  static constexpr std::string_view typeName = "CountingCell";
  // Shared by all tests in the process, so SetUp has to set it back to 0 before a table builds any
  // cell.
  static inline int built = 0;
  CountingCell() { ++built; }
  void configure(const std::string& text) { shown = text; }
  std::string shown;
};

// Two sections: [first (common row), second (counting row)] then [third under a title header].
class TestOperator : public IOperator<Option> {
 public:
  // Mutable because sections() is const and still has to count its calls, which is how the tests
  // see when the data is rebuilt.
  mutable int calls = 0;
  std::string secondTitle = "two";

  // Each call makes new configurators from the current fields. A change to secondTitle therefore
  // reaches only sections built afterwards, never those already handed out.
  std::vector<OperatorData<Option>> sections() const override {
    ++calls;
    OperatorData<Option> top;
    top.rows.push_back({Option::first, ViewConfigurator<CommonCell>::create(CommonCellData{
                                           .title = "one", .isSelectable = true, .height = 50})});
    top.rows.push_back({Option::second, ViewConfigurator<CountingCell>::create(secondTitle)});
    OperatorData<Option> bottom;
    bottom.header = ViewConfigurator<TitleHeaderView>::create(
        TitleHeaderModel{"HEADER", platform::Font::fallback(13), platform::Color::white()});
    bottom.rows.push_back(
        {Option::third, ViewConfigurator<DescriptionMultilineCell>::create("words")});
    return {top, bottom};
  }
};

class TableKitTest : public ::testing::Test {
 protected:
  // Prepares a visible window and an empty table but no data source, since creating the source is
  // itself under test.
  void SetUp() override {
    CountingCell::built = 0;
    window = platform::Window::create(Rect::make(0, 0, 320, 600));
    window->makeKeyAndVisible();
    table = std::make_shared<platform::TableView>(Rect::make(0, 0, 320, 600));
    // Without extra space above headers, positions are plain sums: the first header takes 0 to 24
    // and the row of height 50 takes 24 to 74.
    table->setSectionHeaderTopPadding(0);
    window->addSubview(table);
    op = std::make_shared<TestOperator>();
  }

  // The two numbers are heights for sections without a header: 24 for the first section, 34 for a
  // later one.
  std::shared_ptr<TableDataSource<Option>> makeSource() {
    return TableDataSource<Option>::create(table, op, 24, 34, platform::UserInterfaceIdiom::phone);
  }

  // Declared first and so destroyed last, after the window, the table and the operator.
  platform::testing::TaskEnvironment env;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::TableView> table;
  std::shared_ptr<TestOperator> op;
};

TEST_F(TableKitTest, CreationInstallsFillsAndReloadsTheTable) {
  auto source = makeSource();
  EXPECT_EQ(table->dataSource(), source);
  EXPECT_EQ(table->tableDelegate(), source);
  // One call and one reload, though the test asked for neither: both happen during creation.
  EXPECT_EQ(op->calls, 1);
  EXPECT_EQ(table->reloadCount(), 1);
  EXPECT_EQ(table->numberOfSections(), 2u);
  EXPECT_EQ(table->numberOfRows(0), 2u);
}

TEST_F(TableKitTest, HeaderHeightsComeFromOffsetsOrTheHeaderConfigurator) {
  auto source = makeSource();
  EXPECT_EQ(source->heightForHeader(*table, 0), 24);  // no header: the top offset
  EXPECT_EQ(source->heightForHeader(*table, 1), 54);  // a title header, whatever its text
  // Section 0's header is a clear plain view; section 1's a configured TitleHeaderView.
  auto plain = source->viewForHeader(*table, 0);
  EXPECT_EQ(plain->backgroundColor(), platform::Color::clear());
  // Taken from the table and not from the delegate, so this is the header the table actually put
  // in place.
  auto titled = std::dynamic_pointer_cast<TitleHeaderView>(table->headerView(1));
  ASSERT_NE(titled, nullptr);
  ASSERT_TRUE(titled->contentConfiguration().has_value());
  EXPECT_EQ(titled->contentConfiguration()->text, "HEADER");
  EXPECT_EQ(titled->contentConfiguration()->directionalLayoutMargins.top, 28);
  EXPECT_EQ(table->headerFooterRegistration("TitleHeaderView"),
            platform::TableView::RegistrationKind::viewClass);
}

TEST_F(TableKitTest, SecondSectionWithoutHeaderGetsTheDefaultOffset) {
  struct Flat : IOperator<Option> {
    std::vector<OperatorData<Option>> sections() const override {
      OperatorData<Option> s;
      s.rows.push_back({Option::first, ViewConfigurator<CountingCell>::create("x")});
      // Both sections are copies of the same data, so only their position can explain the
      // different header heights.
      return {s, s};
    }
  };
  auto source = TableDataSource<Option>::create(table, std::make_shared<Flat>(), 24, 34,
                                                platform::UserInterfaceIdiom::phone);
  EXPECT_EQ(table->rectForHeader(0).height(), 24);
  EXPECT_EQ(table->rectForHeader(1).height(), 34);
}

TEST_F(TableKitTest, ARowSizedByTheDeviceFamilyTakesTheFamilyTheSourceWasMadeFor) {
  struct Segmented : IOperator<Option> {
    std::vector<OperatorData<Option>> sections() const override {
      OperatorData<Option> s;
      s.rows.push_back({Option::first, ViewConfigurator<SegmentedControlCell>::create(
                                           {"Units", {"km/h", "mph"}, 0})});
      return {s};
    }
  };
  struct Row {
    platform::UserInterfaceIdiom idiom;
    double height;
  };
  // Each pass puts a new source on the same table, so the second one also has to replace the
  // height laid out for the first: 48 becomes 60.
  for (const Row& row :
       {Row{platform::UserInterfaceIdiom::phone, 48}, Row{platform::UserInterfaceIdiom::pad, 60}}) {
    auto source =
        TableDataSource<Option>::create(table, std::make_shared<Segmented>(), 24, 34, row.idiom);
    // Checked as the delegate's answer and again as the row's laid-out height, so a right answer
    // that the table never used would still fail.
    EXPECT_EQ(source->heightForRow(*table, {0, 0}), row.height);
    EXPECT_EQ(table->rectForRow({0, 0}).height(), row.height);
  }
}

TEST_F(TableKitTest, RowHeightsComeFromTheModelOrTheCell) {
  auto source = makeSource();
  EXPECT_EQ(table->rectForRow({0, 0}).height(), 50);  // the common row's model height
  // The counting and description rows keep the default size: automatic height.
  EXPECT_EQ(source->heightForRow(*table, {0, 1}), platform::TableView::automaticDimension);
  EXPECT_EQ(source->heightForRow(*table, {1, 0}), platform::TableView::automaticDimension);
  // The exact height depends on measuring the text, so only a lower bound is checked.
  EXPECT_GT(table->rectForRow({1, 0}).height(), 22);  // the text plus its margins
}

TEST_F(TableKitTest, NibIsRegisteredLazilyOnTheFirstDequeueAndOnlyOnce) {
  EXPECT_EQ(table->cellRegistration("CommonCell"), std::nullopt);
  // Creation reloads the table, and the rows dequeued by that reload bring about the
  // registrations; nothing here registers a cell directly.
  auto source = makeSource();
  EXPECT_EQ(table->cellRegistration("CommonCell"), platform::TableView::RegistrationKind::nib);
  EXPECT_EQ(table->cellRegistration("CountingCell"),
            platform::TableView::RegistrationKind::viewClass);
  const int registrations = table->registrationCount();
  EXPECT_EQ(registrations, 4);  // common, counting, description, title header
  EXPECT_EQ(CountingCell::built, 1);
  // Every reload asks the operator again, so creation and two reloads make 3 calls, while the one
  // counting cell is reused and the number built stays at 1.
  source->reload();
  source->reload();
  EXPECT_EQ(table->registrationCount(), registrations);  // reused, not registered again
  EXPECT_EQ(CountingCell::built, 1);
  EXPECT_EQ(op->calls, 3);
}

TEST_F(TableKitTest, ARowTapReportsItsItemOnceAndLeavesTheCellUnselected) {
  auto source = makeSource();
  std::vector<Option> reported;
  source->setOnOptionSelected([&](const Option& option) { reported.push_back(option); });
  // The tap lands at y = 49: the header's 24 plus half the row's height of 50.
  window->tap(platform::Point{100, 24 + 25});  // the common row, 24..74
  ASSERT_EQ(reported, std::vector<Option>{Option::first});
  auto cell = table->cellForRow({0, 0});
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->isSelected());
  // The table's own record of the row is left alone.
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 0}));
}

TEST_F(TableKitTest, ATapWithoutAHandlerOnlyClearsTheSelection) {
  auto source = makeSource();
  window->tap(platform::Point{100, 24 + 25});
  EXPECT_FALSE(table->cellForRow({0, 0})->isSelected());
}

TEST_F(TableKitTest, AssigningDataShowsNothingNewUntilTheTableReloads) {
  auto source = makeSource();
  // Looks the cell up afresh on each call, because a reload may put a different cell in the row.
  auto counting = [&] {
    return std::dynamic_pointer_cast<CountingCell>(table->cellForRow({0, 1}));
  };
  ASSERT_EQ(counting()->shown, "two");
  op->secondTitle = "changed";
  auto data = op->sections();
  // Dropping the last section makes old and new data easy to tell apart: 2 sections against 1.
  data.pop_back();
  // Assigning the data does not reload the table. Whoever calls this has to reload afterwards, or
  // the delegate and the visible rows disagree, as the next checks show.
  source->setData(data);
  EXPECT_EQ(source->numberOfSections(*table), 1u);  // the delegate answers the new data
  EXPECT_EQ(table->numberOfSections(), 2u);         // the table still shows the old
  EXPECT_EQ(counting()->shown, "two");
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 1u);
  EXPECT_EQ(counting()->shown, "changed");
}

TEST_F(TableKitTest, TheDataSourceHoldsTheOperatorAndNotTheTable) {
  std::weak_ptr<TestOperator> weakOp = op;
  auto source = makeSource();
  // With the test's own reference gone, only the source can be keeping the operator alive.
  op.reset();
  EXPECT_FALSE(weakOp.expired());
  std::weak_ptr<platform::TableView> weakTable = table;
  // The window owns the table as a subview, so it has to let go first. If the table then expires,
  // the source held no owning reference to it.
  table->removeFromSuperview();
  table.reset();
  EXPECT_TRUE(weakTable.expired());
  source->reload();  // the table is gone: rebuilding the data is all that happens
  EXPECT_EQ(source->data().size(), 2u);
}

TEST_F(TableKitTest, AConfiguratorGivenAViewOfAnotherTypeStops) {
  auto configurator = ViewConfigurator<CountingCell>::create("x");
  auto other = CommonCell::loadFromNib();
  // The configurator accepts a view of any type and checks it at run time; the message has to name
  // the type it expected, not the one it was given.
  EXPECT_DEATH(configurator->configure(*other), "CountingCell");
}

TEST_F(TableKitTest, AnIndexOutsideTheDataStops) {
  auto source = makeSource();
  // The data has sections 0 and 1, so 5 is past the end and has to stop the program instead of
  // giving a count.
  EXPECT_DEATH(source->numberOfRows(*table, 5), "outside");
}

TEST(ReuseInfoTest, DefaultsFollowTheRegistrationKind) {
  platform::testing::TaskEnvironment env;
  const ReuseInfo nib = reuseInfoOf<CommonCell>();
  EXPECT_EQ(nib.identifier, "CommonCell");
  // An assertion and not an expectation, because std::get on the next line throws if the
  // registration holds the other kind.
  ASSERT_TRUE(nib.isNib());
  EXPECT_EQ(std::get<NibReference>(nib.registration).name, "CommonCell");
  // The first call returns the factory and the second runs it; the cast shows that it builds the
  // concrete cell and not a plain one.
  EXPECT_NE(std::dynamic_pointer_cast<CommonCell>(nib.factory()()), nullptr);
  const ReuseInfo header = reuseInfoOf<TitleHeaderView>();
  EXPECT_FALSE(header.isNib());
  EXPECT_NE(std::dynamic_pointer_cast<TitleHeaderView>(header.factory()()), nullptr);
  const ReuseInfo section = reuseInfoOf<TitleSectionHeader>();
  EXPECT_EQ(section.identifier, "TitleSectionHeader");
  // This header can be loaded from a nib, yet its reuse information is of the class kind.
  EXPECT_FALSE(section.isNib());
}

TEST(CollectionDequeueTest, AConfiguratorDequeuesByItsIdentifierWithoutRegistering) {
  platform::testing::TaskEnvironment env;
  auto collection = std::make_shared<platform::CollectionView>(Rect::make(0, 0, 300, 300));
  auto configurator = ViewConfigurator<TitleSectionHeader>::create("x");
  // Unlike the table's path, which registers on the first dequeue, this one needs the identifier
  // registered beforehand and stops without it. The failing call runs in a child process, so this
  // collection is unchanged and can be registered next.
  EXPECT_DEATH(dequeueConfigurableCell(*collection, *configurator, {0, 0}), "TitleSectionHeader");
  // A plain cell is enough here: the identifier has to match, while the cell's type is not what
  // the dequeue depends on.
  collection->registerClass([] { return std::make_shared<platform::CollectionViewCell>(); },
                            "TitleSectionHeader");
  EXPECT_NE(dequeueConfigurableCell(*collection, *configurator, {0, 0}), nullptr);
}

}  // namespace
}  // namespace korvane
