// Every form sheet of the launched app on a tablet, turned while it is open: it stands wholly in
// the window after each turn, and so do its buttons (Share, ✕, Cancel, the mail's Send).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/settings/settings_coordinator.hpp"
#include "platform/mail/mail_outbox.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/scroll_view.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"

namespace shell_test::trip_log_test {
namespace {

using platform::DeviceOrientation;
using platform::Rect;

constexpr double kTolerance = 0.5;  // points of rounding

class TabletSheetsTest : public TripLogTest {
 protected:
  TabletSheetsTest() { profile = platform::DeviceProfile::tablet(); }

  std::shared_ptr<korvane::TripViewController> tripScreen() {
    return std::dynamic_pointer_cast<korvane::TripViewController>(
        coordinator()->mainCoordinator()->tabs()[1].controller);
  }
  std::shared_ptr<korvane::SettingsCoordinator> settingsCoordinator() {
    return std::dynamic_pointer_cast<korvane::SettingsCoordinator>(
        coordinator()->mainCoordinator()->tabs()[2].coordinator);
  }
  void turn(DeviceOrientation orientation) {
    app->device().setOrientation(orientation);
    app->attemptRotationToDeviceOrientation();
    settle();
  }
  /// What the window presents (every sheet is presented by its root).
  std::shared_ptr<platform::ViewController> sheet() {
    return delegate->window()->rootViewController()->presentedViewController();
  }
  void closeSheet() {
    delegate->window()->rootViewController()->dismiss(false);
    settle();
  }
};

/// The buttons of `view`'s tree that do not scroll (a row below a table's fold may lie outside).
void fixedButtons(const platform::View& view, std::vector<std::shared_ptr<platform::View>>& found) {
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden() || dynamic_cast<const platform::ScrollView*>(subview.get())) continue;
    if (std::dynamic_pointer_cast<platform::Button>(subview)) found.push_back(subview);
    fixedButtons(*subview, found);
  }
}

struct SheetCase {
  const char* name;
  std::function<void()> open;
};

TEST_F(TabletSheetsTest, EverySheetAndItsButtonsStayInTheWindowThroughTurns) {
  openTripLog();
  saveThreeTrips();
  const auto outbox = platform::MailOutbox::install(
      {folder / "outbox", platform::MailOutbox::defaultFrom, env.runLoop().clock()});
  const auto newest = [this] { return routesService()->routes().front(); };
  const SheetCase sheets[] = {
      {"Share Trip", [&] { tripLogCoordinator()->showShare(newest()); }},
      {"Export Trip", [&] { tripLogCoordinator()->showExport(newest()); }},
      {"Export Report", [this] { tripLogCoordinator()->showReport(routesService()->routes()); }},
      {"saved trip's Map Type",
       [&] {
         tripLogCoordinator()->showDetails(newest());
         settle();
         auto screen = std::dynamic_pointer_cast<korvane::SavedTripInfoPadViewController>(
             tripLogNavigation()->topViewController());
         ASSERT_TRUE(screen);
         screen->mapSettingsButtonAction();
       }},
      {"GPS Signal", [this] { tripScreen()->showGPSSignal(); }},
      {"trip's Map Type", [this] { tripScreen()->showMapSettings(); }},
      {"Speedometer Appearance", [this] { tripScreen()->showAppearance(); }},
      {"support mail", [this] { settingsCoordinator()->composeSupportMail(); }},
  };
  const std::vector<DeviceOrientation> turns[] = {
      {DeviceOrientation::portrait, DeviceOrientation::landscapeLeft, DeviceOrientation::portrait,
       DeviceOrientation::landscapeRight, DeviceOrientation::portraitUpsideDown},
      {DeviceOrientation::landscapeRight, DeviceOrientation::portrait,
       DeviceOrientation::landscapeLeft},
  };
  for (const SheetCase& c : sheets) {
    for (const auto& sequence : turns) {
      turn(sequence.front());
      c.open();
      settle();
      const auto shown = sheet();
      ASSERT_TRUE(shown) << c.name;
      EXPECT_TRUE(shown->modalPresentationStyle() == platform::ModalPresentationStyle::formSheet ||
                  shown->modalPresentationStyle() == platform::ModalPresentationStyle::pageSheet)
          << c.name;
      for (std::size_t i = 1; i < sequence.size(); ++i) {
        turn(sequence[i]);
        const Rect window = delegate->window()->bounds().insetBy(-kTolerance, -kTolerance);
        const Rect frame = shown->view()->frame();
        SCOPED_TRACE(std::string(c.name) + ", opened at " +
                     std::to_string(static_cast<int>(sequence.front())) + ", turned to " +
                     std::to_string(static_cast<int>(sequence[i])));
        EXPECT_TRUE(window.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        std::vector<std::shared_ptr<platform::View>> buttons;
        fixedButtons(*shown->view(), buttons);
        EXPECT_FALSE(buttons.empty());
        for (const auto& button : buttons) {
          const Rect box = button->convert(button->bounds(), nullptr);
          EXPECT_TRUE(window.contains(box)) << box.x() << "," << box.y();
        }
      }
      closeSheet();
      tripLogNavigation()->popToRootViewController(false);
      settle();
    }
  }
}

}  // namespace
}  // namespace shell_test::trip_log_test
