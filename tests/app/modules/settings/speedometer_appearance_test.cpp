/*
 * Checks the rows the appearance operator builds from the stored settings, and what the sheet does
 * when those rows are used. The first tests ask the operator directly. The others store settings,
 * call open() and then act on cells through flip(), select() or a cell's own action. Settings go
 * in before open(), because a presented sheet keeps its old rows when something else changes them.
 * Results are read back from the shared settings, the table and the published counter, which tells
 * how many updates the sheet sent.
 */
#include <gtest/gtest.h>

#include "app/kit/kit_assets.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/kit/title_header_view.hpp"
#include "app/modules/settings/speedometer_appearance_operator.hpp"
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"
#include "app/modules/settings/switch_speedometer_cell.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane {
namespace {

using Option = SpeedometerAppearanceOption;
using Scale = SpeedometerScaleEnum;
using Units = trellium::Units;

class SpeedometerAppearanceTest : public testing::SettingsScreenFixture {
 protected:
  SpeedometerAppearanceTest() { settings->setSpeedUnitType(Units::km); }

  // Builds a new operator on each call, so the rows reflect the settings at that moment and a test
  // can change a setting and simply ask again. No view is involved, and the idiom is fixed to
  // phone.
  std::vector<OperatorData<Option>> sections() const {
    return SpeedometerAppearanceOperator(settings, units, platform::Color::white(),
                                         platform::UserInterfaceIdiom::phone)
        .sections();
  }
  // Reduces a section to its items, because the items can be compared with == while the
  // configurators are checked by applying them to a cell.
  static std::vector<Option> items(const OperatorData<Option>& section) {
    std::vector<Option> out;
    for (const auto& row : section.rows) out.push_back(row.item);
    return out;
  }
  // Presents the sheet on the given device. Call it after storing the settings the first table
  // should show. It may be called again with another profile, but published and closes then keep
  // their counts.
  void open(const platform::DeviceProfile& profile = platform::DeviceProfile::phone()) {
    install(profile);
    sheet = SpeedometerAppearanceViewController::make({settings, units, environment()}, updates,
                                                      [this] { ++closes; });
    present(sheet);
    // Subscribed only after the sheet is presented, so published counts what the test's own
    // actions cause and nothing sent while presenting.
    counter = updates->subscribe([this](const std::monostate&) { ++published; });
  }
  std::shared_ptr<platform::TableViewCell> cellAt(platform::IndexPath path) {
    return sheet->tableView->cellForRow(path);
  }
  // Gives null when the row holds another cell type. The callers that go on to use the cell either
  // assert on it first or rely on the row order the test has set up.
  template <typename Cell>
  std::shared_ptr<Cell> cell(platform::IndexPath path) {
    return std::dynamic_pointer_cast<Cell>(cellAt(path));
  }
  // Moves a switch as a user would: the state is inverted first, then valueChanged is sent, so the
  // handler reads the new state. The result depends on the current state, so flipping twice
  // returns to the start.
  void flip(platform::IndexPath path) {
    auto& control = *cell<SwitchIndicatorCell>(path)->switchButton;
    control.setOn(!control.isOn());
    control.sendActions(platform::ControlEvent::valueChanged);
  }
  // Taps a row through the window, so hit testing and the table's own selection take part. A lower
  // row is first scrolled to 100 points below the top: a row at y 700 gives offset 600, while one
  // at y 60 is held at 0 rather than scrolled to -40.
  void select(platform::IndexPath path) {
    sheet->tableView->layoutIfNeeded();
    const platform::Rect r = sheet->tableView->rectForRow(path);
    sheet->tableView->setContentOffset({0, std::max(0.0, r.y() - 100)});
    sheet->tableView->layoutIfNeeded();
    // Asked for again after the second layout, because bringing new rows on screen may settle
    // their heights. The conversion to window coordinates then accounts for the scroll offset.
    const platform::Rect shown = sheet->tableView->rectForRow(path);
    window->tap(sheet->tableView->convert(platform::Point{shown.midX(), shown.midY()}, nullptr));
  }

  std::shared_ptr<SignalObservable> updates = SignalObservable::create();
  platform::Subscription counter;
  // Updates received since open(); a test expects one for each user choice.
  int published = 0;
  int closes = 0;
  std::shared_ptr<SpeedometerAppearanceViewController> sheet;
};

// Off leaves just the switch row, so the two distance choices exist only while the odometer is on,
// and then exactly one of them is selected.
TEST_F(SpeedometerAppearanceTest, TheOdometerBlockFollowsItsMode) {
  EXPECT_EQ(SpeedometerAppearanceOperator::odometerBlock(OdometerType::off),
            std::vector<Option>{{Option::Odometer{false}}});
  EXPECT_EQ(SpeedometerAppearanceOperator::odometerBlock(OdometerType::current),
            (std::vector<Option>{{Option::Odometer{true}},
                                 {Option::OdometerCurrentDistance{true}},
                                 {Option::OdometerAllDistance{false}}}));
  EXPECT_EQ(SpeedometerAppearanceOperator::odometerBlock(OdometerType::all),
            (std::vector<Option>{{Option::Odometer{true}},
                                 {Option::OdometerCurrentDistance{false}},
                                 {Option::OdometerAllDistance{true}}}));
}

// The two kinds get opposite odometer modes, all for analog and off for digital, so reading the
// wrong kind's setting would show up in the third section of either list.
TEST_F(SpeedometerAppearanceTest, AnalogAndDigitalSetsOfRows) {
  settings->setSpeedometerType(SpeedometerType::analog);
  settings->setMaxSpeedIndicatorIsOn(true);
  settings->setAvgSpeedIndicatorIsOn(false);
  settings->setAnalogSpeedometerOdometerType(OdometerType::all);
  settings->setDigitalSpeedometerOdometerType(OdometerType::off);
  auto analog = sections();
  ASSERT_EQ(analog.size(), 5u);
  EXPECT_EQ(items(analog[0]), std::vector<Option>{{Option::Speedometer{SpeedometerType::analog}}});
  EXPECT_EQ(items(analog[1]), (std::vector<Option>{{Option::MaxSpeedIndicator{true}},
                                                   {Option::AvgSpeedIndicator{false}}}));
  EXPECT_EQ(items(analog[2]), SpeedometerAppearanceOperator::odometerBlock(OdometerType::all));
  // One row per scale preset; this is also the one section with a header.
  EXPECT_EQ(analog[4].rows.size(), 9u);
  EXPECT_NE(analog[4].header, nullptr);
  for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(analog[s].header, nullptr);

  settings->setSpeedometerType(SpeedometerType::digital);
  auto digital = sections();
  ASSERT_EQ(digital.size(), 3u);
  EXPECT_EQ(items(digital[1]), std::vector<Option>{{Option::DecimalPoint{false}}});
  EXPECT_EQ(items(digital[2]), std::vector<Option>{{Option::Odometer{false}}});
  for (const auto& section : digital) EXPECT_EQ(section.header, nullptr);
}

// The top values belong to each unit and are not conversions: 240 km/h is about 149 mph, yet the
// same preset ends at 120 mph.
TEST_F(SpeedometerAppearanceTest, ScaleTitlesFollowTheUnitAndOneScaleIsSelected) {
  struct Case {
    Units units;
    std::string defaultCar, soundSpeed;
  };
  const Case cases[] = {{Units::km, "0-240 km/h", "0-1200 km/h"},
                        {Units::miles, "0-120 mph", "0-840 mph"},
                        {Units::knots, "0-120 kn", "0-720 kn"}};
  settings->setSpeedometerType(SpeedometerType::analog);
  settings->setSpeedometerScale(Scale::ferrari);
  // One cell is configured for all the rows in turn, as a table reuses cells, so a configurator
  // has to hide the check mark as well as show it. Otherwise the mark of the selected row would
  // stay on in the rows after it.
  auto view = SelectableCell::loadFromNib();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultCar);
    settings->setSpeedUnitType(c.units);
    auto scales = sections()[4];
    int selected = 0;
    for (std::size_t i = 0; i < scales.rows.size(); ++i) {
      // The row index doubles as the enum value, so row order and enum order must stay the same.
      EXPECT_EQ(scales.rows[i].item, Option{Option::AnalogSpeedometerScale{Scale(i)}});
      scales.rows[i].configurator->configure(*view);
      if (!view->checkImageView->isHidden()) {
        ++selected;
        EXPECT_EQ(i, static_cast<std::size_t>(Scale::ferrari));
      }
      if (Scale(i) == Scale::defaultCar) {
        EXPECT_EQ(view->titleLabel->text(), c.defaultCar);
      }
      if (Scale(i) == Scale::soundSpeed) {
        EXPECT_EQ(view->titleLabel->text(), c.soundSpeed);
      }
    }
    EXPECT_EQ(selected, 1);
  }
}

TEST_F(SpeedometerAppearanceTest, TheScaleHeaderIsUpperCasedByTheLocalesRule) {
  open();
  auto header = std::dynamic_pointer_cast<TitleHeaderView>(sheet->tableView->headerView(4));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->contentConfiguration()->text, "SPEEDOMETER SCALE");
  EXPECT_EQ(sheet->tableView->rectForHeader(4).height(), TitleHeaderView::height);
  // Turkish maps a small dotted i to a capital dotted İ, where the rule of most other locales
  // gives a plain I. This is why the casing must come from a locale.
  EXPECT_EQ(platform::Locale("tr_TR").uppercased("istanbul"), "İSTANBUL");
}

TEST_F(SpeedometerAppearanceTest, EachMarkerSwitchIsLabelledWithWhatItWrites) {
  settings->setMaxSpeedIndicatorIsOn(false);
  settings->setAvgSpeedIndicatorIsOn(false);
  open();
  // The label decides which setting is expected, so a switch wired to the other marker fails. The
  // max speed branch also wants the average still off, which holds only while the max row comes
  // first.
  for (std::size_t row : {0u, 1u}) {
    const std::string label = cell<SwitchIndicatorCell>({1, row})->titleLabel->text();
    flip({1, row});
    if (label == "Show Max Speed") {
      EXPECT_TRUE(settings->maxSpeedIndicatorIsOn()) << label;
      EXPECT_FALSE(settings->avgSpeedIndicatorIsOn()) << label;
    } else {
      EXPECT_EQ(label, "Show Average Speed");
      EXPECT_TRUE(settings->avgSpeedIndicatorIsOn()) << label;
    }
  }
  EXPECT_TRUE(settings->maxSpeedIndicatorIsOn() && settings->avgSpeedIndicatorIsOn());
}

TEST_F(SpeedometerAppearanceTest, ChoosingDigitalScrollsToTheTopAndPublishesOnce) {
  settings->setSpeedometerType(SpeedometerType::analog);
  open();
  EXPECT_TRUE(sheet->tableView->alwaysBounceVertical());
  // Scrolled away from the top first, so that ending at the top proves the sheet moved.
  sheet->tableView->setContentOffset({0, 300});
  cell<SwitchSpeedometerCell>({0, 0})->digitalAction();
  env.advance(1);  // the scroll animation
  EXPECT_EQ(settings->speedometerType(), SpeedometerType::digital);
  // The resting top lies at minus the top inset, not at 0, since the inset is extra room above the
  // first row.
  EXPECT_EQ(sheet->tableView->contentOffset().y, -sheet->tableView->contentInset().top);
  // The table has gone from the five analog sections to the three digital ones, and the shorter
  // list no longer bounces.
  EXPECT_EQ(sheet->tableView->numberOfSections(), 3u);
  EXPECT_FALSE(sheet->tableView->alwaysBounceVertical());
  EXPECT_EQ(published, 1);
}

// The digital odometer is stored as all and the analog one as off, so a write to the hidden kind
// would be seen at once.
TEST_F(SpeedometerAppearanceTest, OdometerChoicesGoToTheShownKindOnly) {
  settings->setSpeedometerType(SpeedometerType::analog);
  settings->setAnalogSpeedometerOdometerType(OdometerType::off);
  settings->setDigitalSpeedometerOdometerType(OdometerType::all);
  open();
  flip({2, 0});  // the odometer switch
  EXPECT_EQ(settings->analogSpeedometerOdometerType(), OdometerType::current);
  EXPECT_EQ(settings->digitalSpeedometerOdometerType(), OdometerType::all);
  // Turning the odometer on has to insert the two choice rows before row 2 can be tapped, so the
  // test stops here if they are absent.
  ASSERT_EQ(sheet->tableView->numberOfRows(2), 3u);
  select({2, 2});  // all trips
  EXPECT_EQ(settings->analogSpeedometerOdometerType(), OdometerType::all);
  select({2, 2});  // all trips again: written again, published again
  EXPECT_EQ(settings->analogSpeedometerOdometerType(), OdometerType::all);
  // One for the switch and one for each of the two taps on all trips.
  EXPECT_EQ(published, 3);
  // The unselected modes store nothing and publish nothing.
  sheet->handle({Option::OdometerCurrentDistance{false}});
  // An item carrying false describes a choice that is not selected. Passing it to handle() must
  // not clear the stored mode, as only the switch row turns the odometer off.
  sheet->handle({Option::OdometerAllDistance{false}});
  EXPECT_EQ(published, 3);
  EXPECT_EQ(settings->analogSpeedometerOdometerType(), OdometerType::all);
}

TEST_F(SpeedometerAppearanceTest, EverySwitchAndScalePublishesExactlyOnce) {
  settings->setSpeedometerType(SpeedometerType::analog);
  open();
  flip({1, 0});
  flip({1, 1});
  flip({3, 0});  // digital speed
  // Three flips, three updates: a handler that published both on the write and on the reload would
  // give six.
  EXPECT_EQ(published, 3);
  EXPECT_TRUE(settings->showSpeedometerDigitalSpeed());
  // The last scale row lies far down the list, so select() has to scroll before it taps.
  select({4, 8});
  EXPECT_EQ(settings->speedometerScale(), Scale::fastestPlane);
  EXPECT_EQ(published, 4);
  // Looked up after the tap, so the check is made on the cell now showing the row and not on one
  // from before the change.
  auto checked = cell<SelectableCell>({4, 8});
  ASSERT_NE(checked, nullptr);
  EXPECT_FALSE(checked->checkImageView->isHidden());
}

TEST_F(SpeedometerAppearanceTest, SettingsChangedElsewhereShowOnTheNextAppearance) {
  settings->setSpeedometerType(SpeedometerType::analog);
  open();
  settings->setSpeedometerType(SpeedometerType::digital);
  settings->setShowSpeedDecimalPointIsOn(true);
  // Still the five analog sections: the sheet does not watch the settings and reads them again
  // when it is about to appear.
  EXPECT_EQ(sheet->tableView->numberOfSections(), 5u);
  sheet->viewWillAppear(false);
  ASSERT_EQ(sheet->tableView->numberOfSections(), 3u);
  EXPECT_TRUE(cell<SwitchIndicatorCell>({1, 0})->switchButton->isOn());
  // Reading the settings again is not a user choice, so nothing is published.
  EXPECT_EQ(published, 0);
}

TEST_F(SpeedometerAppearanceTest, TheCloseButtonCallsTheHook) {
  open();
  sheet->closeButton->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(sheet->titleLabel->text(), "Speedometer Appearance");
}

// The style is overridden after the sheet is shown and the colour is read from the same button, so
// the button has to follow a live change rather than keep the colour it was created with.
TEST_F(SpeedometerAppearanceTest, TheCloseButtonFollowsTheWindowsAppearance) {
  for (const auto& profile :
       {platform::DeviceProfile::phone(), platform::DeviceProfile::tablet()}) {
    SCOPED_TRACE(profile.name);
    open(profile);
    window->setOverrideUserInterfaceStyle(platform::UserInterfaceStyle::dark);
    EXPECT_EQ(sheet->closeButton->titleColor(platform::ControlState::normal),
              platform::Color::white());
    window->setOverrideUserInterfaceStyle(platform::UserInterfaceStyle::light);
    EXPECT_EQ(sheet->closeButton->titleColor(platform::ControlState::normal),
              platform::Color::rgb(28, 28, 30));
  }
}

// Starts from digital so that the final analogAction() has something to change; with analog
// already stored, the last check would pass even if the action did nothing.
TEST_F(SpeedometerAppearanceTest, TheKindCellChecksTheStoredKindAndShowsItsPictures) {
  settings->setSpeedometerType(SpeedometerType::digital);
  open();
  auto kind = cell<SwitchSpeedometerCell>({0, 0});
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(sheet->tableView->rectForRow({0, 0}).height(), SwitchSpeedometerCell::height);
  EXPECT_EQ(kind->digitalCheckboxImageView->image(), image(ImageKeys::icCheckBoxOn));
  EXPECT_EQ(kind->analogCheckboxImageView->image(), image(ImageKeys::icCheckBoxOff));
  EXPECT_EQ(kind->analogTitleLabel.lock()->text(), "Analog");
  EXPECT_EQ(kind->digitalTitleLabel.lock()->text(), "Digital");
  EXPECT_FALSE(kind->analogPreview->isUserInteractionEnabled());
  kind->analogAction();
  EXPECT_EQ(settings->speedometerType(), SpeedometerType::analog);
}

}  // namespace
}  // namespace korvane
