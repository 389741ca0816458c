/*
 * Checks the screen that picks the orientation lock: its three rows, the check mark on the stored
 * choice, and what a tap does to the settings and the device. Taps land on the real table, and the
 * fake delegate passes the screen a real InterfaceOrientationControl working on the fake device,
 * so the tests can read both the mask and the way the device is turned. open() builds device,
 * delegate and screen afresh, while the settings live on across calls.
 */
#include <gtest/gtest.h>

#include "app/kit/orientation_control.hpp"
#include "app/kit/selectable_cell.hpp"
#include "app/modules/settings/orientation_settings_view_controller.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;

/// The orientation control over the fake device, as the app's delegate owns it.
class FakeOrientationControl final : public IOrientationControlling {
 public:
  explicit FakeOrientationControl(InterfaceOrientationControl::DeviceAccess device)
      : control_(std::move(device)) {}
  // Returned by reference, so the screen and the test work on the same control and see the same
  // mask.
  InterfaceOrientationControl& orientation() override { return control_; }
  bool isLandscape() const override { return false; }

 private:
  InterfaceOrientationControl control_;
};

class OrientationSettingsTest : public testing::SettingsScreenFixture {
 protected:
  void open(const platform::DeviceProfile& profile) {
    install(profile);
    delegate = std::make_unique<FakeOrientationControl>(screenEnvironment->deviceAccess());
    // A plain pointer that the fixture's delegate keeps alive. It is set before environment() is
    // called on the next line, since the screen is handed the environment as it is then.
    screenEnvironment->orientationControl = delegate.get();
    screen = OrientationSettingsViewController::make(settings, environment());
    present(screen);
    env.runUntilIdle();
  }
  // Rows run auto, vertical, horizontal; the result is null if the cell is of another type.
  std::shared_ptr<SelectableCell> row(std::size_t index) {
    return std::dynamic_pointer_cast<SelectableCell>(screen->tableView->cellForRow({0, index}));
  }
  // One value per row, true where the check mark shows: a horizontal lock gives {false, false,
  // true}.
  std::vector<bool> checks() {
    std::vector<bool> shown;
    for (std::size_t i = 0; i < 3; ++i) shown.push_back(!row(i)->checkImageView->isHidden());
    return shown;
  }
  void tapRow(std::size_t index) {
    const platform::Rect r = screen->tableView->rectForRow({0, index});
    // The row's centre is in the table's coordinates and has to be converted to the window's,
    // where the tap takes place.
    window->tap(screen->tableView->convert(platform::Point{r.midX(), r.midY()}, nullptr));
  }

  std::unique_ptr<FakeOrientationControl> delegate;
  std::shared_ptr<OrientationSettingsViewController> screen;
};

TEST_F(OrientationSettingsTest, RowsTitlesHeightsAndTheCheckOnTheStoredLock) {
  struct Case {
    platform::DeviceProfile profile;
    double rowHeight, top;
  };
  // Stored before any screen exists, so the check mark has to come from the settings and not from
  // a tap.
  settings->setOrientationLockType(OrientationLockType::horizontal);
  for (const Case& c : {Case{platform::DeviceProfile::phone(), 44, 24},
                        Case{platform::DeviceProfile::tablet(), 60, 10}}) {
    SCOPED_TRACE(c.profile.name);
    open(c.profile);
    ASSERT_EQ(screen->tableView->numberOfRows(0), 3u);
    EXPECT_EQ(screen->tableView->rectForRow({0, 0}).height(), c.rowHeight);
    EXPECT_EQ(screen->tableView->rectForHeader(0).height(), c.top);
    EXPECT_EQ(row(0)->titleLabel->text(), localized(LocalizationKey::orientationLockAuto));
    EXPECT_EQ(row(1)->titleLabel->text(),
              localized(LocalizationKey::orientationLockAlwaysVertical));
    EXPECT_EQ(row(2)->titleLabel->text(),
              localized(LocalizationKey::orientationLockAlwaysHorizontal));
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(screen->title(), localized(LocalizationKey::settingsOrientationLock));
  }
}

TEST_F(OrientationSettingsTest, TheSameRowAgainChangesNothing) {
  open(platform::DeviceProfile::tablet());
  // Plants a mask that differs from the 30 a change to auto applies on a tablet; finding 6 still
  // there afterwards proves that the tap applied nothing.
  delegate->orientation().applyOrientationMask(platform::InterfaceOrientationMask{6});
  const int reloads = screen->tableView->reloadCount();
  tapRow(0);  // auto, the stored lock
  EXPECT_EQ(settings->orientationLockType(), OrientationLockType::auto_);
  EXPECT_EQ(screen->tableView->reloadCount(), reloads);
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 6u);  // no mask applied
}

TEST_F(OrientationSettingsTest, OnATabletTheLockTurnsTheDeviceAtOnce) {
  open(platform::DeviceProfile::tablet());
  // Starts in landscape, so that the vertical lock has something to turn.
  screenEnvironment->turn(DeviceOrientation::landscapeLeft);
  tapRow(1);  // vertical
  EXPECT_EQ(settings->orientationLockType(), OrientationLockType::vertical);
  EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 6u);
  EXPECT_EQ(screenEnvironment->orientation, DeviceOrientation::portrait);
  tapRow(0);  // auto keeps portrait and allows all four
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 30u);
  EXPECT_EQ(screenEnvironment->orientation, DeviceOrientation::portrait);
}

// The same steps as on the tablet, with another end: the choice and its check mark change, but the
// mask stays at 30 and the device stays in landscape.
TEST_F(OrientationSettingsTest, OnAPhoneTheLockIsOnlyStored) {
  open(platform::DeviceProfile::phone());
  screenEnvironment->turn(DeviceOrientation::landscapeLeft);
  tapRow(1);
  EXPECT_EQ(settings->orientationLockType(), OrientationLockType::vertical);
  EXPECT_EQ(checks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(delegate->orientation().orientationMask().rawValue, 30u);
  EXPECT_EQ(screenEnvironment->orientation, DeviceOrientation::landscapeLeft);
}

}  // namespace
}  // namespace korvane
