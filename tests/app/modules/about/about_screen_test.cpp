/*
 * Opens the about screen in a window of a fake screen environment and checks its table, texts,
 * taps and rendering. The fixture's open() builds the environment, then the window, then the
 * screen, and lays them out; options reported by the screen collect in handled in the order they
 * arrive. Tests read rows through cell() and touch them at points converted to window coordinates.
 * The last test needs no screen: it takes the rows straight from the operator and configures a
 * cell with them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/kit/common_cell.hpp"
#include "app/modules/about/about_operator.hpp"
#include "app/modules/about/about_view_controller.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"

namespace korvane {
namespace {

using platform::Rect;

class AboutScreenTest : public ::testing::Test {
 protected:
  // Can be called more than once in a test. It replaces the environment first, so tests that loop
  // let go of the old screen and window beforehand; handled is not emptied between calls.
  void open(const platform::DeviceProfile& profile) {
    screenEnvironment = std::make_unique<testing::FakeScreenEnvironment>(profile);
    window = screenEnvironment->makeWindow();
    // The callback captures the fixture, which owns the screen and so is still there whenever a
    // tap is reported.
    screen = AboutViewController::make(screenEnvironment->value(),
                                       [this](AboutOption option) { handled.push_back(option); });
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  // Gives null when the table has no cell for the row or the cell is of another type, so use it
  // for rows that are laid out.
  std::shared_ptr<CommonCell> cell(platform::IndexPath path) {
    return std::dynamic_pointer_cast<CommonCell>(screen->tableView->cellForRow(path));
  }

  // Members are destroyed in reverse order, so the screen and window go first, then the screen
  // environment, and the task environment last.
  platform::testing::TaskEnvironment env;
  std::unique_ptr<testing::FakeScreenEnvironment> screenEnvironment;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<AboutViewController> screen;
  std::vector<AboutOption> handled;
};

TEST_F(AboutScreenTest, RowsAndHeightsByDevice) {
  // row is the height of every row, top that of the first section's header and second that of the
  // second's.
  struct Row {
    platform::DeviceProfile profile;
    double row, top, second;
  };
  const Row rows[] = {
      {platform::DeviceProfile::phone(), 44, 24, 34},
      {platform::DeviceProfile::tablet(), 60, 10, 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.profile.name);
    open(row.profile);
    auto& table = *screen->tableView;
    ASSERT_EQ(table.numberOfSections(), 2u);
    EXPECT_EQ(table.numberOfRows(0), 2u);
    EXPECT_EQ(table.numberOfRows(1), 4u);
    EXPECT_EQ(table.rectForHeader(0).height(), row.top);
    EXPECT_EQ(table.rectForHeader(1).height(), row.second);
    EXPECT_EQ(table.rectForHeader(0).y(), 0);  // no extra space above the headers
    for (std::size_t s = 0; s < 2; ++s) {
      for (std::size_t r = 0; r < table.numberOfRows(s); ++r) {
        EXPECT_EQ(table.rectForRow({s, r}).height(), row.row);
      }
    }
    EXPECT_EQ(table.contentInset().bottom, 34);
    ASSERT_NE(table.tableFooterView(), nullptr);
    EXPECT_EQ(table.tableFooterView()->frame().height(), 1);
    // The screen goes before its window, and both before the next open() replaces the environment
    // they were made from.
    screen.reset();
    window.reset();
  }
}

TEST_F(AboutScreenTest, RowsReadAsTheirOptionsSay) {
  open(platform::DeviceProfile::phone());
  EXPECT_EQ(screen->title(), "About");
  EXPECT_EQ(cell({0, 0})->titleLabel->text(), "Email Support");
  EXPECT_FALSE(cell({0, 0})->iconImageView->isHidden());
  EXPECT_FALSE(cell({0, 0})->arrowImageView->isHidden());
  EXPECT_EQ(cell({0, 1})->titleLabel->text(), "Our Apps");
  EXPECT_EQ(cell({1, 0})->titleLabel->text(), "Version");
  // The version row only informs, so it has neither the arrow of a row that leads somewhere nor an
  // icon.
  EXPECT_TRUE(cell({1, 0})->arrowImageView->isHidden());
  EXPECT_TRUE(cell({1, 0})->iconImageView->isHidden());
  EXPECT_EQ(cell({1, 1})->subtitleLabel->text(), AboutOperator::kCompanyName);
  EXPECT_EQ(cell({1, 3})->titleLabel->text(), "Terms of Use");
  EXPECT_FALSE(screen->shouldAutorotate());
  EXPECT_EQ(screen->preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
}

TEST_F(AboutScreenTest, EveryTappedRowIsReportedAndInformationRowsDoNotHighlight) {
  open(platform::DeviceProfile::phone());
  auto& table = *screen->tableView;
  // The row's rectangle is in the table's coordinates, and converting to a null view gives window
  // coordinates, which the window's touch calls take.
  auto centre = [&](platform::IndexPath path) {
    const Rect r = table.rectForRow(path);
    return table.convert(platform::Point{r.midX(), r.midY()}, nullptr);
  };
  // The touch is held down while the cell is checked, because a highlight would show between the
  // press and the release.
  auto touch = window->beginTouch(centre({1, 0}));
  EXPECT_FALSE(cell({1, 0})->showsSelection());  // the version row shows no highlight
  window->endTouch(touch);
  window->tap(centre({0, 0}));
  window->tap(centre({1, 2}));
  // The version row comes first: it shows no highlight, yet ending the touch on it still reports
  // its option.
  EXPECT_EQ(handled, (std::vector<AboutOption>{AboutOption::appVersion, AboutOption::emailSupport,
                                               AboutOption::privacyPolicy}));
  EXPECT_FALSE(cell({0, 0})->isSelected());
}

// Back from the support mail the tapped row no longer stands selected, even once the table is
// rebuilt (which shows the table's selected row again).
TEST_F(AboutScreenTest, ARowOpenedAndReturnedFromIsNoLongerSelected) {
  open(platform::DeviceProfile::phone());
  auto& table = *screen->tableView;
  const Rect r = table.rectForRow({0, 0});
  window->tap(table.convert(platform::Point{r.midX(), r.midY()}, nullptr));
  ASSERT_EQ(handled, std::vector<AboutOption>{AboutOption::emailSupport});
  // Called by hand to stand for the return to this screen; the layout after it lets the table
  // bring its rows back before the selection is read.
  screen->viewWillAppear(false);
  window->layoutIfNeeded();
  EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
  EXPECT_FALSE(cell({0, 0})->isSelected());
}

// In light and dark the two icons stand out from their rows, and the copyright line is shown
// whole beside the maker's name.
TEST_F(AboutScreenTest, IconsAreVisibleAndTheCopyrightIsWhole) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    open(platform::DeviceProfile::phone());
    screenEnvironment->setStyle(dark ? platform::UserInterfaceStyle::dark
                                     : platform::UserInterfaceStyle::light);
    window->layoutIfNeeded();
    const auto shot = platform::Renderer::render(*window);
    // Pixels per point of the rendered image; the positions below are in points and are multiplied
    // by it.
    const double s = shot->pixelWidth() / window->bounds().width();
    for (const std::size_t row : {0u, 1u}) {
      auto icon = cell({0, row})->iconImageView;
      const Rect box = icon->convert(icon->bounds(), nullptr);
      // Six points left of the icon, at half its height, the row's plain background is sampled as
      // the colour to compare with.
      const auto rowColour =
          shot->pixel(static_cast<int>((box.minX() - 6) * s), static_cast<int>(box.midY() * s));
      // Samples one pixel per point and skips a border of one point. A 24-point icon, for example,
      // would give 22 x 22 = 484 samples.
      int differing = 0;
      for (double y = box.minY() + 1; y < box.maxY() - 1; y += 1) {
        for (double x = box.minX() + 1; x < box.maxX() - 1; x += 1) {
          const auto p = shot->pixel(static_cast<int>(x * s), static_cast<int>(y * s));
          // The three channel differences are added, so the sum runs from 0 to 3. White on black
          // gives 3 and counts; a grey that is 0.1 off in each channel gives 0.3 and does not.
          if (std::abs(p.red - rowColour.red) + std::abs(p.green - rowColour.green) +
                  std::abs(p.blue - rowColour.blue) >
              0.6) {
            ++differing;
          }
        }
      }
      EXPECT_GT(differing, 200) << "icon " << row;
    }
    auto& copyright = *cell({1, 1})->titleLabel;
    // Asks how tall the text would be at the label's present width with ample height. Needing more
    // than the label has means the text is cut off; half a point is allowed for rounding.
    const auto needed = copyright.sizeThatFits({copyright.frame().width(), 1000});
    EXPECT_LE(needed.height, copyright.frame().height() + 0.5) << copyright.text();
    EXPECT_GT(copyright.frame().width(), 0);
    screen.reset();
    window.reset();
  }
}

TEST_F(AboutScreenTest, TheDataSourceIsMadeOnceAndRebuiltOnEachAppearance) {
  open(platform::DeviceProfile::phone());
  const auto first = screen->dataSource();
  ASSERT_NE(first, nullptr);
  const int reloads = screen->tableView->reloadCount();
  screen->viewWillAppear(false);
  // The same data source object must survive the appearance, while the table reloads exactly once
  // more.
  EXPECT_EQ(screen->dataSource(), first);
  EXPECT_EQ(screen->tableView->reloadCount(), reloads + 1);
}

TEST_F(AboutScreenTest, InsideANavigationStackTheTitleIsNeverLarge) {
  screenEnvironment =
      std::make_unique<testing::FakeScreenEnvironment>(platform::DeviceProfile::phone());
  window = screenEnvironment->makeWindow();
  // Built without open(), because here the screen has to be the root of a navigation controller;
  // the empty callback is enough as nothing is tapped.
  screen = AboutViewController::make(screenEnvironment->value(), {});
  auto navigation = std::make_shared<platform::NavigationController>(screen);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  EXPECT_EQ(screen->navigationItem()->largeTitleDisplayMode(),
            platform::NavigationItem::LargeTitleDisplayMode::never);
}

TEST(AboutOperatorTest, AnEmptyVersionTextGivesAnEmptySubtitle) {
  platform::testing::TaskEnvironment env;
  const auto sections = AboutOperator("", 44).sections();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].rows[0].item, AboutOption::appVersion);
  // One cell is configured twice, as a reused cell would be, so the second row must put back the
  // selection style that the version row turned off.
  auto view = CommonCell::loadFromNib();
  sections[1].rows[0].configurator->configure(*view);
  EXPECT_EQ(view->subtitleLabel->text(), "");
  EXPECT_EQ(view->selectionStyle(), platform::TableViewCellSelectionStyle::none);
  sections[0].rows[0].configurator->configure(*view);
  EXPECT_EQ(view->selectionStyle(), platform::TableViewCellSelectionStyle::defaultStyle);
}

}  // namespace
}  // namespace korvane
