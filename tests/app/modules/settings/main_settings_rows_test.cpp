/*
 * Checks the rows of the settings screen: which option a segment index gives, what the rows show,
 * and whether a tap changes a setting, reaches the coordinator or brings up an alert. The first
 * test calls the mapping directly; the others use a fixture whose cloud account answers only when
 * told to. That matters because the rows appear only after an answer, after the timeout, or at
 * once when there is no cloud helper. Options passed to the coordinator gather in `handled` in the
 * order of the taps.
 */
#include <gtest/gtest.h>

#include "app/kit/common_cell.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/modules/settings/main_settings_operator.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane {
namespace {

using K = LocalizationKey;
using Units = trellium::Units;

TEST(MainSettingsSegmentsTest, EachSegmentIndexGivesItsOption) {
  struct Case {
    SettingsOption row;
    int index;
    SettingsOption expected;
  };
  // The units row starts from si, which no segment offers, so getting km for 3 and -1 shows a
  // fixed fallback and not the row's own value handed back.
  const SettingsOption units{SettingsOption::Units{Units::si}};
  const SettingsOption average{SettingsOption::AverageSpeed{SettingsAverageSpeedType::moving}};
  const SettingsOption location{SettingsOption::Location{SettingsLocationType::address}};
  const Case cases[] = {
      {units, 0, {SettingsOption::Units{Units::km}}},
      {units, 1, {SettingsOption::Units{Units::miles}}},
      {units, 2, {SettingsOption::Units{Units::knots}}},
      {units, 3, {SettingsOption::Units{Units::km}}},   // names no unit
      {units, -1, {SettingsOption::Units{Units::km}}},  // si is never offered
      {average, 0, {SettingsOption::AverageSpeed{SettingsAverageSpeedType::moving}}},
      {average, 1, {SettingsOption::AverageSpeed{SettingsAverageSpeedType::overall}}},
      {average, 7, {SettingsOption::AverageSpeed{SettingsAverageSpeedType::moving}}},
      {location, 0, {SettingsOption::Location{SettingsLocationType::coordinates}}},
      {location, 1, {SettingsOption::Location{SettingsLocationType::address}}},
      {location, -1, {SettingsOption::Location{SettingsLocationType::address}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The row's option decides which kind of setting the index is read for: index 1 gives miles,
    // overall or address.
    EXPECT_EQ(optionForSegment(c.row, c.index), c.expected);
  }
  // The table is read by the enum's number, so it relies on si, km, miles and knots being 0 to 3.
  // Miles reads entry 2, which is segment 1; si gives -1, no segment.
  const int selected[] = {-1, 0, 1, 2};
  for (Units u : {Units::si, Units::km, Units::miles, Units::knots}) {
    EXPECT_EQ(MainSettingsOperator::unitsSegment(u), selected[static_cast<int>(u)]);
  }
}

class MainSettingsRowsTest : public testing::SettingsScreenFixture {
 protected:
  // The account answer has to be delivered before a test looks at a cell, since there are no rows
  // until then.
  void open(const platform::DeviceProfile& profile = platform::DeviceProfile::phone()) {
    openStore(false);
    install(profile);
    screen = MainSettingsViewController::make(mainSettingsServices(),
                                              [this](SettingsOption o) { handled.push_back(o); });
    present(screen);
    cloud->deliverAnswers();
    env.runUntilIdle();
  }
  // Null when the row does not exist or its cell is of another kind. Callers use the result
  // directly, so they have to ask for the right kind.
  template <typename Cell>
  std::shared_ptr<Cell> cell(platform::IndexPath path) {
    return std::dynamic_pointer_cast<Cell>(screen->tableView->cellForRow(path));
  }
  // The row's rectangle is in the table's coordinates; converting to nullptr gives the window's,
  // which the tap needs.
  platform::Point centre(platform::IndexPath path) {
    const platform::Rect r = screen->tableView->rectForRow(path);
    return screen->tableView->convert(platform::Point{r.midX(), r.midY()}, nullptr);
  }
  // The index is set first and the event sent after it, so the handler reads the new index.
  void tapSegment(platform::IndexPath path, int index) {
    auto& control = *cell<SegmentedControlCell>(path)->segmentedControl;
    control.setSelectedSegmentIndex(index);
    control.sendActions(platform::ControlEvent::valueChanged);
  }

  std::shared_ptr<MainSettingsViewController> screen;
  std::vector<SettingsOption> handled;
};

TEST_F(MainSettingsRowsTest, RowsShowTheStoredValuesAtTheirHeights) {
  struct Case {
    platform::DeviceProfile profile;
    double rowHeight, secondSection;
  };
  const Case cases[] = {{platform::DeviceProfile::phone(), 48, 44},
                        {platform::DeviceProfile::tablet(), 60, 30}};
  // Si has no segment of its own, while overall and address are both the second segment, so the
  // three controls are expected at -1, 1 and 1.
  settings->setSpeedUnitType(Units::si);
  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  settings->setLocationType(SettingsLocationType::address);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.name);
    open(c.profile);
    auto& table = *screen->tableView;
    ASSERT_EQ(table.numberOfSections(), 2u);
    ASSERT_EQ(table.numberOfRows(0), 5u);
    ASSERT_EQ(table.numberOfRows(1), 2u);
    for (std::size_t row = 0; row < 5; ++row) {
      EXPECT_EQ(table.rectForRow({0, row}).height(), c.rowHeight) << row;
    }
    // The second header is lower on the tablet although the rows are taller there, so the two
    // sizes cannot come from one common factor.
    EXPECT_EQ(table.rectForHeader(1).height(), c.secondSection);
    EXPECT_EQ(table.tableHeaderView()->frame().height(), 10);
    auto units = cell<SegmentedControlCell>({0, 0});
    EXPECT_EQ(units->titleLabel->text(), localized(K::settingsUnitsTitle));
    EXPECT_EQ(units->segmentedControl->numberOfSegments(), 3u);
    EXPECT_EQ(units->segmentedControl->selectedSegmentIndex(), -1);  // si: none
    EXPECT_EQ(cell<SegmentedControlCell>({0, 1})->segmentedControl->selectedSegmentIndex(), 1);
    EXPECT_EQ(cell<SegmentedControlCell>({0, 2})->segmentedControl->selectedSegmentIndex(), 1);
    EXPECT_EQ(cell<CommonCell>({0, 3})->titleLabel->text(), localized(K::settingsOrientationLock));
    EXPECT_EQ(cell<SwitchIndicatorCell>({0, 4})->titleLabel->text(),
              localized(K::settingsICloudSync));
    EXPECT_EQ(cell<CommonCell>({1, 0})->titleLabel->text(), localized(K::settingsRateUs));
    EXPECT_EQ(cell<CommonCell>({1, 1})->titleLabel->text(), localized(K::settingsAbout));
    EXPECT_EQ(screen->title(), localized(K::settingsTitle));
    // The next profile opens a store again, so this one is closed and released first.
    provider->close();
    provider.reset();
  }
}

TEST_F(MainSettingsRowsTest, OnlyThePlainRowsReachTheCoordinatorAndNoRowStaysSelected) {
  open();
  // The units and sync rows are tapped as well but must leave no entry, which makes three options
  // out of five taps.
  for (platform::IndexPath path :
       {platform::IndexPath{0, 0}, platform::IndexPath{0, 3}, platform::IndexPath{0, 4},
        platform::IndexPath{1, 0}, platform::IndexPath{1, 1}}) {
    window->tap(centre(path));
    // Checked right after each tap, before the next one could clear the selection.
    EXPECT_FALSE(screen->tableView->cellForRow(path)->isSelected());
  }
  EXPECT_EQ(handled, (std::vector<SettingsOption>{{SettingsOption::Orientation{}},
                                                  {SettingsOption::RateUs{}},
                                                  {SettingsOption::AboutUs{}}}));
}

TEST_F(MainSettingsRowsTest, TappingTheSyncRowsTitleDoesNotToggleIt) {
  open();
  auto sync = cell<SwitchIndicatorCell>({0, 4});
  // Two points in from the title's left edge at half its height, so the tap lands on the title and
  // not on the switch.
  const platform::Point title =
      sync->titleLabel->convert(platform::Point{2, sync->titleLabel->bounds().midY()}, nullptr);
  window->tap(title);
  // Answers are delivered and pending work is run before the checks, so a toggle that waits for
  // the account would be noticed too.
  cloud->deliverAnswers();
  env.runUntilIdle();
  EXPECT_FALSE(sync->switchButton->isOn());
  EXPECT_EQ(alert(), nullptr);
  EXPECT_FALSE(settings->isICloudSyncEnabled());
}

TEST_F(MainSettingsRowsTest, ASegmentChangeWritesTheSettingWithoutReloadingTheTable) {
  settings->setSpeedUnitType(Units::si);
  open();
  // Counted after open, because filling the table for the first time reloads it.
  const int reloads = screen->tableView->reloadCount();
  // The setting starts at si, which shows no segment, and segment 1 has to store miles.
  tapSegment({0, 0}, 1);
  EXPECT_EQ(settings->speedUnitType(), Units::miles);
  tapSegment({0, 1}, 1);
  EXPECT_EQ(settings->averageSpeedType(), SettingsAverageSpeedType::overall);
  tapSegment({0, 2}, 0);
  EXPECT_EQ(settings->locationType(), SettingsLocationType::coordinates);
  EXPECT_EQ(screen->tableView->reloadCount(), reloads);
  // Segment changes are written straight to the settings and are not reported to the coordinator.
  EXPECT_TRUE(handled.empty());
}

TEST_F(MainSettingsRowsTest, TheSwitchShowsOnOnlyWhenTheLastAnswerSaidAvailable) {
  struct Case {
    const char* what;
    std::optional<platform::CloudAccountStatus> answer;  // none: no answer yet
    bool setting;
    bool shownOn;
  };
  const Case cases[] = {
      {"no answer yet", std::nullopt, true, false},
      {"unavailable", platform::CloudAccountStatus::noAccount, true, false},
      {"available, setting off", platform::CloudAccountStatus::available, false, false},
      {"available, setting on", platform::CloudAccountStatus::available, true, true},
  };
  openStore(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new helper for each case, so no answer carries over from the case before.
    auto helper = std::make_shared<CloudKitHelper>(cloud, logger);
    // Without an answer the helper is never even asked to check, and the switch has to show off
    // although the setting is on.
    if (c.answer) {
      cloud->setAccountStatus(*c.answer);
      helper->checkAccountStatus();
      cloud->deliverAnswers();
      env.runUntilIdle();
    }
    settings->setIsICloudSyncEnabled(c.setting);
    // The sections are made without a screen. The callback holds its own strong pointer to the
    // helper and asks it when called.
    auto sections = MainSettingsOperator(
                        settings, [helper] { return helper->isAccountUnavailable(); }, 48)
                        .sections();
    // Row 4 of the first section is the sync row. Its item carries the value to be shown, which
    // may differ from the stored one: setting on without an account shows off.
    EXPECT_EQ(sections[0].rows[4].item, SettingsOption{SettingsOption::ICloudSync{c.shownOn}});
  }
}

TEST_F(MainSettingsRowsTest, NoRowsUntilTheFirstAccountAnswerThenAllAtOnce) {
  openStore(false);
  install(platform::DeviceProfile::phone());
  screen = MainSettingsViewController::make(mainSettingsServices(), {});
  present(screen);
  // Pending work is run without delivering an answer, which shows that the rows wait for the
  // account and not just for a turn of the loop.
  env.runUntilIdle();
  EXPECT_EQ(screen->dataSource(), nullptr);
  EXPECT_EQ(screen->tableView->numberOfSections(), 0u);
  cloud->deliverAnswers();
  env.runUntilIdle();
  // The data source appears together with the answer, and all five rows of the first section are
  // there at once.
  ASSERT_NE(screen->dataSource(), nullptr);
  EXPECT_EQ(screen->tableView->numberOfRows(0), 5u);
}

TEST_F(MainSettingsRowsTest, AnAccountCheckWithoutAnswerEndsAfterTenSecondsAsUnavailable) {
  openStore(false);
  install(platform::DeviceProfile::phone());
  screen = MainSettingsViewController::make(mainSettingsServices(), {});
  present(screen);
  // With a timeout of 10 seconds this stops at 9.5, where the table must still be empty; the next
  // step goes to 10.5, just past the limit.
  env.advance(CloudKitHelper::kAccountStatusTimeout - 0.5);
  EXPECT_EQ(screen->dataSource(), nullptr);
  env.advance(1);
  ASSERT_NE(screen->dataSource(), nullptr);
  EXPECT_EQ(cloudHelper->isAccountUnavailable(), true);
  EXPECT_TRUE(
      logger->contains(trellium::LogPriority::warning, "The cloud account status did not come"));
  // The late answer is dropped.
  cloud->setAccountStatus(platform::CloudAccountStatus::available);
  // The timeout has already settled the check, so the word that the account is available must not
  // change the result.
  cloud->deliverAnswers();
  env.runUntilIdle();
  EXPECT_EQ(cloudHelper->isAccountUnavailable(), true);
}

TEST_F(MainSettingsRowsTest, WithoutACloudHelperTheAccountIsUnavailableAtOnce) {
  openStore(false);
  install(platform::DeviceProfile::phone());
  MainSettingsServices withoutCloud = mainSettingsServices();
  // Only this copy of the services loses its helper; everything else stays as in the other tests.
  withoutCloud.cloudHelper = nullptr;
  screen = MainSettingsViewController::make(withoutCloud, {});
  present(screen);
  env.runUntilIdle();
  // No answer was delivered here, so the rows cannot have waited for one.
  ASSERT_NE(screen->dataSource(), nullptr);
  // The tap goes to a point inside the switch itself, converted to window coordinates, because a
  // tap on the row's title would not toggle it.
  window->tap(
      cell<SwitchIndicatorCell>({0, 4})->switchButton->convert(platform::Point{10, 10}, nullptr));
  env.runUntilIdle();
  // A missing helper counts as a missing account, so the tap ends in the same alert.
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), localized(K::alertNoICloudAccessTitle));
}

}  // namespace
}  // namespace korvane
