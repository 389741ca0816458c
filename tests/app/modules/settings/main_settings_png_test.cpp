/*
 * Draws the settings screens for phone and tablet in light and dark, keeps pictures of them, and
 * checks sampled colours for contrast, accent and dimming. The tests of the main screen go through
 * open for each look, which prepares account and store, shows the screen, delivers the account
 * answer and renders, and then through closeStore, which takes all of it down again. The settings
 * object lives on between looks, so each test sets what it needs before the screen is made. The
 * orientation test needs no store and only drops its window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/kit/common_cell.hpp"
#include "app/kit/segmented_control_cell.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/kit/switch_indicator_cell.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "app/modules/settings/orientation_settings_view_controller.hpp"
#include "tests/app/modules/settings/main_settings_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceProfile;
using platform::UserInterfaceStyle;
using K = LocalizationKey;

struct Look {
  DeviceProfile profile;
  UserInterfaceStyle style;
  // The name goes into the picture's file name, so it has to differ between looks or one picture
  // would replace another.
  std::string name() const {
    return profile.name + (style == UserInterfaceStyle::dark ? "-dark" : "-light");
  }
};
const Look kLooks[] = {{DeviceProfile::phone(), UserInterfaceStyle::light},
                       {DeviceProfile::phone(), UserInterfaceStyle::dark},
                       {DeviceProfile::tablet(), UserInterfaceStyle::light},
                       {DeviceProfile::tablet(), UserInterfaceStyle::dark}};

// The settings screens as drawn, phone and tablet, light and dark; each shot is kept in the
// build tree as settings-….png.
class MainSettingsPNGTest : public testing::MainSettingsScreenFixture {
 protected:
  // The order matters. The account status is set before the screen asks for it, and the answer is
  // delivered before rendering, because the table has no rows until it arrives. `localStoreFile`
  // is true in the tests that open the screen with syncing on.
  void open(const Look& look,
            platform::CloudAccountStatus status = platform::CloudAccountStatus::noAccount,
            bool localStoreFile = false) {
    cloud->setAccountStatus(status);
    openStore(localStoreFile);
    install(look.profile);
    screenEnvironment->setStyle(look.style);
    screen = MainSettingsViewController::make(mainSettingsServices(), [](SettingsOption) {});
    present(screen, true);
    answerAccount();
    render();
  }
  // The screen and the window are released first, so no view is left using the store when the
  // provider closes it.
  void closeStore() {
    screen.reset();
    window.reset();
    provider->close();
    provider.reset();
    // The next look starts without store files (the settings file stays).
    for (const auto& entry : std::filesystem::directory_iterator(documents)) {
      // Matching the start of the name also takes files that share the store's name with another
      // ending, and remove_all takes folders too.
      if (entry.path().filename().string().starts_with("TrackedRoutes")) {
        std::filesystem::remove_all(entry.path());
      }
    }
  }
  /// The strongest luminance difference from `ground` over `view`.
  double contrastIn(const platform::View& view, const platform::Color& ground) const {
    double strongest = 0;
    // pointsIn serves only to visit the points here: the predicate is false for each one, and the
    // result is gathered in `strongest`. If no point is visited the contrast is 0 and the callers'
    // checks fail.
    pointsIn(view, [&](const platform::Color& c) {
      strongest = std::max(strongest, std::abs(luminance(c) - luminance(ground)));
      return false;
    });
    return strongest;
  }
};

TEST_F(MainSettingsPNGTest, TitlesStandOutAndTheChosenSegmentIsMarked) {
  // Overall is the second segment and Coordinates the first, so the marker is checked on either
  // side.
  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  settings->setLocationType(SettingsLocationType::coordinates);
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name());
    open(look);
    keepShot("settings-main-" + look.name());
    // The title over the black table, in the bar's light grey (large on a phone, centred on a
    // tablet).
    const platform::Rect bar = navigation->navigationBar()->frame();
    // The bar's frame is used as window coordinates, which needs its superview to start at the
    // window's origin. The half offsets aim at the middle of a point, and every second column is
    // enough because one bright spot of the title decides.
    double brightest = 0;
    for (int y = static_cast<int>(bar.minY()); y < static_cast<int>(bar.maxY()); ++y) {
      for (int x = 0; x < static_cast<int>(bar.width()); x += 2) {
        brightest = std::max(brightest, luminance(pixelIn(*window, {x + 0.5, y + 0.5})));
      }
    }
    EXPECT_GT(brightest, 0.7) << "the title is drawn";
    auto& table = *screen->tableView;
    for (platform::IndexPath path :
         {platform::IndexPath{0, 0}, platform::IndexPath{0, 1}, platform::IndexPath{0, 2},
          platform::IndexPath{0, 3}, platform::IndexPath{0, 4}, platform::IndexPath{1, 0},
          platform::IndexPath{1, 1}}) {
      auto cell = table.cellForRow(path);
      ASSERT_TRUE(cell) << path.row;
      // The cell's corner serves as its background, away from the title and the controls.
      const auto ground = pixelIn(*cell, {2, 2});
      std::shared_ptr<platform::Label> title;
      // Each kind of cell has its own titleLabel. A cell of another kind leaves `title` null and
      // fails the check below instead of being passed over.
      if (auto segmented = std::dynamic_pointer_cast<SegmentedControlCell>(cell)) {
        title = segmented->titleLabel;
      } else if (auto common = std::dynamic_pointer_cast<CommonCell>(cell)) {
        title = common->titleLabel;
      } else if (auto toggle = std::dynamic_pointer_cast<SwitchIndicatorCell>(cell)) {
        title = toggle->titleLabel;
      }
      ASSERT_TRUE(title) << path.section << "." << path.row;
      EXPECT_GT(contrastIn(*title, ground), 0.5) << "row " << path.section << "." << path.row;
    }
    // Average speed "Overall" and location "Coordinates": the marker sits under the chosen
    // segment, whose inner edge differs from the same spot of the other segment.
    for (auto [row, chosen] : {std::pair{1u, 1u}, std::pair{2u, 0u}}) {
      auto cell = std::dynamic_pointer_cast<SegmentedControlCell>(table.cellForRow({0, row}));
      ASSERT_TRUE(cell);
      auto& control = *cell->segmentedControl;
      const auto marker = control.selectionIndicatorView()->frame();
      EXPECT_TRUE(control.segmentFrame(chosen).contains(marker.center())) << "row " << row;
      const double y = marker.minY() + 3;  // just inside the marker's top edge, above the title
      const auto inMarked = pixelIn(control, {marker.midX(), y});
      // `1 - chosen` names the other segment, which works because these controls have two. Both
      // colours are taken at the same height, so only the marker should make them differ.
      const auto inOther = pixelIn(control, {control.segmentFrame(1 - chosen).midX(), y});
      // The marker may be lighter or darker than its surroundings depending on the style, so only
      // the size of the difference counts.
      EXPECT_GT(std::abs(luminance(inMarked) - luminance(inOther)), 0.05) << "row " << row;
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GE(control.segmentFrame(i).width(),
                  control.segmentLabels()[i]->intrinsicContentSize().width)
            << "row " << row << " segment " << i << " fits its title";
      }
    }
    closeStore();
  }
}

TEST_F(MainSettingsPNGTest, TheSyncSwitchIsDrawnInTheAccentOnlyWhenOn) {
  for (const Look& look : kLooks) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(look.name() + (on ? " on" : " off"));
      // Stored before open, because the switch is to show this value from the start.
      settings->setIsICloudSyncEnabled(on);
      // The account is available in both cases: without it the switch would show off even with the
      // setting on.
      open(look, platform::CloudAccountStatus::available, on);
      if (on) keepShot("settings-main-sync-on-" + look.name());
      ASSERT_EQ(syncCell()->switchButton->isOn(), on);
      // The same count serves both ways: more than 200 accent points when on, and none at all when
      // off.
      const int accent = pointsIn(*syncCell()->switchButton, isAccent);
      if (on) {
        EXPECT_GT(accent, 200) << "the track in the accent";
      } else {
        EXPECT_EQ(accent, 0);
      }
      closeStore();
    }
  }
  settings->setIsICloudSyncEnabled(false);
}

TEST_F(MainSettingsPNGTest, TheSyncAlertsAreDrawnOverTheDimmedScreen) {
  struct Case {
    std::string name;
    platform::CloudAccountStatus account;
    bool recording;
    bool syncOn;
    K title;
  };
  // Each case leads the same tap to another alert: no account, an account while a trip is being
  // recorded, and an account with syncing already on, where the tap asks to turn it off.
  const Case cases[] = {
      {"no-account", platform::CloudAccountStatus::noAccount, false, false,
       K::alertNoICloudAccessTitle},
      {"turn-later", platform::CloudAccountStatus::available, true, false,
       K::alertTurnLaterICloudSyncTitle},
      {"turn-off", platform::CloudAccountStatus::available, false, true,
       K::alertTurnOffICloudSyncTitle},
  };
  for (const Look& look : kLooks) {
    for (const Case& c : cases) {
      SCOPED_TRACE(look.name() + " " + c.name);
      settings->setIsICloudSyncEnabled(c.syncOn);
      open(look, c.account, c.syncOn);
      // Taken at the left edge halfway down, clear of the card, and before the tap, so that the
      // same spot can be compared once the alert is up.
      const auto undimmed = pixelIn(*window, {2, window->bounds().maxY() / 2});
      // The recording is announced before the switch is tapped, since it is what makes the alert
      // say "later".
      if (c.recording) recorder->announce(testing::pausedTrip(2), RouteManagerState::recording);
      toggleSync();
      answerAccount();
      env.advance(1);  // the alert's presentation
      ASSERT_NE(alert(), nullptr);
      EXPECT_EQ(alert()->title(), localized(c.title));
      render();
      keepShot("settings-alert-" + c.name + "-" + look.name());
      // The screen is dimmed around the card; the card is of another tone and has its texts.
      const auto dimmed = pixelIn(*window, {2, window->bounds().maxY() / 2});
      // A spot that is already black cannot get darker, so the check only demands that it is no
      // brighter, with 0.001 to spare.
      EXPECT_LT(luminance(dimmed), luminance(undimmed) + 0.001);
      // This relies on the card being the first subview of the alert's view.
      auto& card = *alert()->view()->subviews().front();
      const auto ground = pixelIn(card, {card.bounds().midX(), 6});
      EXPECT_GT(std::abs(luminance(ground) - luminance(dimmed)), 0.2) << "the card stands out";
      EXPECT_GT(contrastIn(card, ground), 0.4) << "its texts are drawn";
      // Cancel leaves the turn-off unconfirmed; the other two alerts are closed with OK.
      answer(c.syncOn ? K::actionCancel : K::actionOK);
      // The recorder is put back to ready, or the next case would still find a recording under
      // way.
      recorder->announce(nullptr, RouteManagerState::readyToRecord);
      closeStore();
    }
  }
  settings->setIsICloudSyncEnabled(false);
}

TEST_F(MainSettingsPNGTest, TheStoreReloadShowsTheLargeWhiteIndicatorInTheMiddle) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name());
    settings->setIsICloudSyncEnabled(false);  // the last look turned it on
    open(look, platform::CloudAccountStatus::available);
    toggleSync();
    answerAccount();
    // The reload's work is held back, so the screen stays in this state until `held.runAll()`
    // below and the indicator can be drawn.
    ASSERT_TRUE(screen->isLoading());
    render();
    keepShot("settings-loading-" + look.name());
    auto& indicator = *screen->activityIndicator();
    // The indicator's frame and its superview's bounds share one coordinate system, so the two can
    // be compared without converting.
    EXPECT_TRUE(indicator.frame().contains(indicator.superview()->bounds().center()));
    EXPECT_GT(pointsIn(indicator, [](const platform::Color& c) { return luminance(c) > 0.6; }), 20)
        << "the large white indicator spins";
    held.runAll();  // the reload completes
    // The loading state is checked only after the work that follows the reload has run as well.
    drain();
    EXPECT_FALSE(screen->isLoading());
    closeStore();
  }
  settings->setIsICloudSyncEnabled(false);
}

TEST_F(MainSettingsPNGTest, TheOrientationScreenChecksTheStoredRowInTheAccent) {
  for (const Look& look : kLooks) {
    for (auto lock : {OrientationLockType::auto_, OrientationLockType::vertical,
                      OrientationLockType::horizontal}) {
      SCOPED_TRACE(look.name() + " " + std::to_string(rawValue(lock)));
      // Stored before the screen is made, which is to show the check mark from the start.
      settings->setOrientationLockType(lock);
      install(look.profile);
      screenEnvironment->setStyle(look.style);
      auto orientation = OrientationSettingsViewController::make(settings, environment());
      present(orientation, true);
      env.runUntilIdle();
      render();
      // One picture per look is enough; the other two locks are only checked.
      if (lock == OrientationLockType::auto_) keepShot("settings-orientation-" + look.name());
      for (std::size_t row = 0; row < 3; ++row) {
        auto cell =
            std::dynamic_pointer_cast<SelectableCell>(orientation->tableView->cellForRow({0, row}));
        ASSERT_TRUE(cell);
        const int accent = pointsIn(*cell, isAccent);
        // The rows stand in the order of the lock's raw values, so row 0 belongs to raw value 0.
        // Every other row must be free of the accent, which rules out a second check mark.
        if (static_cast<int>(row) == rawValue(lock)) {
          EXPECT_GT(accent, 20) << "the check mark on row " << row;
        } else {
          EXPECT_EQ(accent, 0) << "row " << row;
        }
      }
      window.reset();
    }
  }
}

}  // namespace
}  // namespace korvane
