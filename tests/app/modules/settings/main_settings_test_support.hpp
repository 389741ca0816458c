#pragma once

// The main settings screen in a test: the settings fixture with the screen, its account answers
// and its sync switch, tapped as a user taps it.

#include <memory>

#include "app/kit/switch_indicator_cell.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "tests/app/modules/settings/settings_test_support.hpp"

namespace korvane::testing {

class MainSettingsScreenFixture : public SettingsScreenFixture {
 protected:
  /// Delivers the scripted account answers and what they set off on the main queue.
  void answerAccount() {
    cloud->deliverAnswers();
    env.runUntilIdle();
  }
  std::shared_ptr<SwitchIndicatorCell> syncCell() {
    return std::dynamic_pointer_cast<SwitchIndicatorCell>(screen->tableView->cellForRow({0, 4}));
  }
  /// Taps the sync switch as a user does.
  void toggleSync() {
    auto& control = *syncCell()->switchButton;
    window->tap(control.convert(platform::Point{control.bounds().midX(), control.bounds().midY()},
                                nullptr));
  }

  std::shared_ptr<MainSettingsViewController> screen;
};

}  // namespace korvane::testing
