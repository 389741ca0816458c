#pragma once

// The app's side of a benchmark that draws screens: an application on the phone profile with
// virtual time, the scenes and nibs registered, and the units in kilometres and the environment
// the screens are handed.

#include <memory>

#include "app/kit/screen_environment.hpp"
#include "app/modules/module_scenes.hpp"
#include "app/startup/application_environment.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/application.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::bench {

class Kilometres final : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
};

struct PhoneStage {
  PhoneStage()
      : application(platform::Application::create(platform::DeviceProfile::phone(), center)) {
    registerModuleScenes();
  }
  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  std::shared_ptr<platform::Application> application;
  /// What a screen on this stage is handed, as the app hands its own (no orientation control).
  ScreenEnvironment screenEnvironment = screenEnvironmentOf(*application, nullptr, nullptr);
  std::shared_ptr<trellium::UnitsProvider> units = std::make_shared<trellium::UnitsProvider>(
      std::make_shared<Kilometres>(), platform::Locale("en_US"));
};

/// One stage for the whole program, made at first use.
inline PhoneStage& phoneStage() {
  static PhoneStage shared;
  return shared;
}

}  // namespace korvane::bench
