/*
 * Checks the kit's cells, headers and data tile one at a time, with no table around them. Each
 * view test builds its view through the type's own factory, hands it data through configure or
 * setters, and reads back the subviews that should have changed. Because a table reuses cells,
 * several tests configure the same cell twice and look for leftovers of the first model. Controls
 * are driven by setting their value and then sending valueChanged by hand, which is what reaches
 * the callbacks. Heights come from static size functions that need no view.
 */
#include <gtest/gtest.h>

#include "app/kit/common_cell.hpp"
#include "app/kit/data_view_cell.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/kit/title_header_view.hpp"
#include "app/kit/title_section_header.hpp"
#include "app/kit/view_configurator.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/application.hpp"

namespace korvane {
namespace {

using platform::Rect;
using platform::Size;

class OptionCellsTest : public ::testing::Test {
 protected:
  // Built anew for each test and alive for its whole body, so every view is created and destroyed
  // while an environment exists.
  platform::testing::TaskEnvironment env;
};

TEST_F(OptionCellsTest, CommonCellShowsExactlyWhatItsModelSays) {
  auto cell = CommonCell::loadFromNib();
  cell->configure(CommonCellData{.title = "Mail",
                                 .subtitle = "1.0",
                                 .imageKey = ImageKeys::icEmail,
                                 .isArrowShown = true,
                                 .isSelectable = true,
                                 .height = 60,
                                 .rightImageKey = ImageKeys::icOurApps});
  EXPECT_EQ(cell->titleLabel->text(), "Mail");
  EXPECT_EQ(cell->subtitleLabel->text(), "1.0");
  EXPECT_FALSE(cell->iconImageView->isHidden());
  EXPECT_NE(cell->iconImageView->image(), nullptr);
  EXPECT_FALSE(cell->arrowImageView->isHidden());
  EXPECT_FALSE(cell->rightImageView->isHidden());
  EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::defaultStyle);
  // Reused for a plain row: nothing of the first row survives.
  cell->configure(CommonCellData{.title = "Version", .height = 44});
  // The second model names neither image nor flag, so these checks hold only if configure writes
  // the absent fields back to their defaults instead of skipping them.
  EXPECT_TRUE(cell->iconImageView->isHidden());
  EXPECT_EQ(cell->iconImageView->image(), nullptr);
  EXPECT_TRUE(cell->rightImageView->isHidden());
  EXPECT_TRUE(cell->arrowImageView->isHidden());
  EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::none);
  // No table delivers touches here, so the highlight is set by hand.
  cell->setFrame(Rect::make(0, 0, 300, 44));
  cell->setHighlighted(true);
  EXPECT_FALSE(cell->showsSelection());  // not selectable: no highlight when tapped
  // The model decides only the height: 60 replaces the 999 on offer, while the width of 320 passes
  // through.
  EXPECT_EQ(CommonCell::size(CommonCellData{.height = 60}, Size{320, 999}), (Size{320, 60}));
}

TEST_F(OptionCellsTest, CommonCellSelectionBackgroundIsTheDarkGrey) {
  auto cell = CommonCell::loadFromNib();
  ASSERT_NE(cell->selectedBackgroundView(), nullptr);
  EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), platform::Color::rgb(68, 68, 70));
}

TEST_F(OptionCellsTest, SegmentedCellKeepsOnlyTheLatestSegments) {
  auto cell = SegmentedControlCell::loadFromNib();
  // Four segments come first, so the second call has to remove some and not merely rename them: 4
  // become 2, and index 2, which the new list no longer has, gives way to 1.
  cell->configure({"Units", {"km/h", "mph", "kn", "m/s"}, 2});
  cell->configure({"Average", {"Moving", "Overall"}, 1});
  ASSERT_EQ(cell->segmentedControl->numberOfSegments(), 2u);
  EXPECT_EQ(cell->segmentedControl->titleForSegment(0), "Moving");
  EXPECT_EQ(cell->segmentedControl->selectedSegmentIndex(), 1);
  // No segment has the index -1, so reading 0 afterwards proves both that the handler ran and that
  // it was given the new index.
  int reported = -1;
  cell->onSelectionChanged = [&](int index) { reported = index; };
  cell->segmentedControl->setSelectedSegmentIndex(0);
  cell->segmentedControl->sendActions(platform::ControlEvent::valueChanged);
  EXPECT_EQ(reported, 0);
}

TEST_F(OptionCellsTest, SegmentedCellHeightFollowsTheDeviceFamily) {
  // The offered height is 0 in every call, so 48 and 60 can come only from the device family.
  EXPECT_EQ(
      SegmentedControlCell::size({}, Size{320, 0}, platform::UserInterfaceIdiom::phone).height, 48);
  EXPECT_EQ(SegmentedControlCell::size({}, Size{320, 0}, platform::UserInterfaceIdiom::pad).height,
            60);
  // A configurator asks with the device family it is given.
  const auto row = ViewConfigurator<SegmentedControlCell>::create({});
  EXPECT_EQ(row->size(Size{320, 0}, platform::UserInterfaceIdiom::pad), (Size{320, 60}));
}

TEST_F(OptionCellsTest, SwitchCellReportsFlipsOnlyToAnInstalledHandler) {
  auto cell = SwitchIndicatorCell::loadFromNib();
  cell->configure({44, "Max speed", true});
  EXPECT_TRUE(cell->switchButton->isOn());
  EXPECT_EQ(cell->switchButton->layer()->borderWidth(), 1.0);
  cell->switchButton->setOn(false);
  cell->switchButton->sendActions(platform::ControlEvent::valueChanged);  // no handler: nothing
  // The whole list is compared, so a missing report and a repeated one both fail: exactly one true
  // may arrive.
  std::vector<bool> reported;
  cell->onSwitchChanged = [&](bool on) { reported.push_back(on); };
  cell->switchButton->setOn(true);
  cell->switchButton->sendActions(platform::ControlEvent::valueChanged);
  EXPECT_EQ(reported, std::vector<bool>{true});
}

TEST_F(OptionCellsTest, SelectableCellShowsTheCheckOnlyWhenSelected) {
  auto cell = SelectableCell::loadFromNib();
  cell->configure({44, "Auto", true});
  EXPECT_FALSE(cell->checkImageView->isHidden());
  // Going from selected to unselected on one cell shows that configure hides the check again.
  cell->configure({44, "Vertical", false});
  EXPECT_TRUE(cell->checkImageView->isHidden());
  EXPECT_EQ(cell->titleLabel->text(), "Vertical");
}

TEST_F(OptionCellsTest, TitleHeaderIsFiftyFourHighWhateverItsTitle) {
  // The models differ in length and font, 1 character at size 13 against 200 at size 30, so equal
  // heights show that neither is measured.
  const TitleHeaderModel shortTitle{"A", platform::Font::fallback(13), platform::Color::white()};
  const TitleHeaderModel longTitle{std::string(200, 'x'), platform::Font::fallback(30),
                                   platform::Color::white()};
  EXPECT_EQ(TitleHeaderView::size(shortTitle, Size{320, 0}).height, 54);
  EXPECT_EQ(TitleHeaderView::size(longTitle, Size{320, 0}).height, 54);
}

TEST_F(OptionCellsTest, TitleSectionHeaderComesFromItsNib) {
  auto header = TitleSectionHeader::loadFromNib();
  header->configure("2026");
  // The label is held weakly and has to be locked for the read; the temporary owner lasts until
  // the end of the statement.
  EXPECT_EQ(header->titleLabel.lock()->text(), "2026");
}

TEST_F(OptionCellsTest, DataViewCellDisablingTwiceRedrawsOnce) {
  auto cell = DataViewCell::create(Rect::make(0, 0, 160, 90));
  EXPECT_EQ(cell->contentView()->layer()->cornerRadius(), 10);  // the rounded plate
  cell->setTitle("Last Position");
  EXPECT_EQ(cell->title(), "Last Position");
  // Only a change of state redraws the value. The first call raises the count to 1, the repeated
  // one leaves it there, and enabling the cell again makes it 2.
  cell->setDisabled(true);
  cell->setDisabled(true);
  EXPECT_EQ(cell->valueRedrawCount(), 1);
  // Both ends of the gradient get the same colour, so a disabled value is drawn flat.
  const auto disabled = color(NamedColor::kvDisabledValue).light;
  EXPECT_EQ(cell->valueLabel.lock()->topGradientColor(), disabled);
  EXPECT_EQ(cell->valueLabel.lock()->bottomGradientColor(), disabled);
  cell->setDisabled(false);
  EXPECT_EQ(cell->valueRedrawCount(), 2);
}

TEST_F(OptionCellsTest, DataViewCellIntersectionSwapsTheLeadingPriorities) {
  auto cell = DataViewCell::create(Rect::make(0, 0, 160, 90));
  // Two leading constraints compete and the higher priority wins. With the flag off, the one tied
  // to the title leads by 750 to 250; with it on, the one tied to the safe area does. Setting both
  // states explicitly keeps the test independent of the default.
  cell->setShouldValueIntersectsWitTitle(false);
  EXPECT_EQ(cell->valueSafeAreaLeadingConstraint.lock()->priority(), 250);
  EXPECT_EQ(cell->valueTitleLeadingConstraint.lock()->priority(), 750);
  cell->setShouldValueIntersectsWitTitle(true);
  EXPECT_EQ(cell->valueSafeAreaLeadingConstraint.lock()->priority(), 750);
  EXPECT_EQ(cell->valueTitleLeadingConstraint.lock()->priority(), 250);
}

}  // namespace
}  // namespace korvane
