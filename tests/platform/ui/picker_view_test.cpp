#include "platform/ui/picker_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/transformed_frame.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// Three rows of one wheel, 40 points apart; records what the picker reports.
class PickerPages : public PickerViewDataSource, public PickerViewDelegate {
 public:
  int numberOfComponents(PickerView&) override { return 1; }
  int numberOfRows(PickerView&, int) override { return 3; }
  double rowHeight(PickerView&, int) override { return 40; }
  std::shared_ptr<View> viewForRow(PickerView&, int row, int,
                                   const std::shared_ptr<View>&) override {
    ++asked;
    auto label = std::make_shared<Label>();
    label->setText("row " + std::to_string(row));
    label->sizeToFit();
    return label;
  }
  void didSelectRow(PickerView&, int row, int component) override {
    selections.push_back({row, component});
  }
  int asked = 0;
  std::vector<std::pair<int, int>> selections;
};

class PickerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 300, 300));
    picker = PickerView::create(Rect::make(0, 0, 200, 200));
    window->addSubview(picker);
    window->makeKeyAndVisible();
    pages = std::make_shared<PickerPages>();
    picker->setDataSource(pages);
    picker->setDelegate(pages);
    Animator::main().clearLog();
  }
  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
  std::shared_ptr<PickerView> picker;
  std::shared_ptr<PickerPages> pages;
};

TEST_F(PickerViewTest, ProgrammaticSelectionDoesNotReportItself) {
  picker->selectRow(1, 0, false);
  EXPECT_EQ(picker->selectedRow(0), 1);
  picker->selectRow(2, 0, true);
  EXPECT_EQ(picker->selectedRow(0), 2);
  EXPECT_TRUE(pages->selections.empty());
  // Only the animated one is recorded.
  ASSERT_EQ(Animator::main().log().size(), 1u);
  EXPECT_DOUBLE_EQ(Animator::main().log()[0].duration, PickerView::settleDuration);
  // Out of range is clamped to the rows.
  picker->selectRow(7, 0, false);
  EXPECT_EQ(picker->selectedRow(0), 2);
  picker->selectRow(-3, 0, false);
  EXPECT_EQ(picker->selectedRow(0), 0);
}

TEST_F(PickerViewTest, SettlingReportsOnlyANewRow) {
  picker->selectRow(1, 0, false);
  picker->settle(2, 0);
  picker->settle(2, 0);  // resting where it already was: nothing to report
  EXPECT_EQ(pages->selections, (std::vector<std::pair<int, int>>{{2, 0}}));
}

TEST_F(PickerViewTest, SelectedRowSitsInTheMiddleBand) {
  picker->selectRow(2, 0, false);
  picker->layoutIfNeeded();
  auto row = picker->view(2, 0);
  ASSERT_NE(row, nullptr);
  const Rect inPicker = row->convert(row->bounds(), picker.get());
  EXPECT_NEAR(inPicker.midY(), 100, 1e-9);
  EXPECT_NEAR(picker->view(1, 0)->convert(picker->view(1, 0)->bounds(), picker.get()).midY(), 60,
              1e-9);
  EXPECT_EQ(picker->rowSize(0), (Size{200, 40}));
  EXPECT_EQ(picker->view(3, 0), nullptr);
  // The wheels come first; the two selection lines after them.
  ASSERT_EQ(picker->subviews().size(), 3u);
  EXPECT_EQ(picker->subviews()[0], picker->wheelsView());
}

TEST_F(PickerViewTest, DraggingUpSettlesOnTheNextRowAndReports) {
  picker->selectRow(0, 0, false);
  // 45 points up is more than half a row: the wheel comes to rest one row further.
  ASSERT_EQ(picker->gestureRecognizers().size(), 1u);
  window->pan({Point{100, 150}, Point{100, 130}, Point{100, 105}});
  EXPECT_EQ(picker->selectedRow(0), 1);
  EXPECT_EQ(pages->selections, (std::vector<std::pair<int, int>>{{1, 0}}));
  // A short drag comes back to where it was and reports nothing.
  window->pan({Point{100, 150}, Point{100, 138}});
  EXPECT_EQ(picker->selectedRow(0), 1);
  EXPECT_EQ(pages->selections.size(), 1u);
  // Dragging far past the last row stops at it.
  window->pan({Point{100, 195}, Point{100, 100}, Point{100, 5}});
  EXPECT_EQ(picker->selectedRow(0), 2);
}

TEST_F(PickerViewTest, ATurnedPickerScrollsAlongTheScreen) {
  // Laid on its side, its rows run from left to right on screen.
  picker->setTransform(AffineTransform::rotation(-std::numbers::pi / 2));
  setFrameThroughInverseTransform(*picker, Rect::make(0, 100, 300, 60));
  EXPECT_NEAR(picker->frame().width(), 300, 1e-9);
  EXPECT_NEAR(picker->frame().height(), 60, 1e-9);
  EXPECT_NEAR(picker->bounds().width(), 60, 1e-9);
  EXPECT_NEAR(picker->bounds().height(), 300, 1e-9);
  picker->selectRow(0, 0, false);
  // A drag to the left moves the wheel towards its later rows.
  window->pan({Point{200, 130}, Point{180, 130}, Point{150, 130}});
  EXPECT_EQ(picker->selectedRow(0), 1);
}

TEST_F(PickerViewTest, ReloadAsksForEveryRowAgainAndKeepsTheSelection) {
  picker->selectRow(2, 0, false);
  const int before = pages->asked;
  EXPECT_EQ(before, 3);
  picker->reloadAllComponents();
  EXPECT_EQ(pages->asked, 6);
  EXPECT_EQ(picker->selectedRow(0), 2);
}

TEST_F(PickerViewTest, WithoutADataSourceThereAreNoRows) {
  auto bare = PickerView::create(Rect::make(0, 0, 100, 100));
  EXPECT_EQ(bare->numberOfComponents(), 0);
  EXPECT_EQ(bare->selectedRow(0), 0);  // nothing loaded yet: the pending selection
  bare->layoutIfNeeded();
  EXPECT_EQ(bare->selectedRow(0), -1);
  EXPECT_EQ(bare->view(0, 0), nullptr);
  bare->settle(1, 0);  // no wheel: nothing happens
}

}  // namespace
}  // namespace platform
