#pragma once

// The settings screens in a test: the window of a fake phone or tablet environment (no
// application), real settings over a scratch defaults file and a trip store in a scratch documents
// folder (the store fixture), a saved-routes service over it, a recorder the test sets and a
// scripted cloud account; each screen is handed the ones it uses.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/decorators.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/localization_key_raw.hpp"
#include "app/kit/styles.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tests/support/render_folder.hpp"

namespace korvane::testing {

class SettingsScreenFixture : public storage_test::StoreFixture {
 protected:
  SettingsScreenFixture() {
    auto defaultsStorage = std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(documents / "settings.json"));
    settings = std::make_shared<AppUserSettings>(
        defaultsStorage, std::make_shared<AnalyticsLogger>(defaultsStorage, analyticsService),
        logger, platform::Locale("en_US"));
    units = std::make_shared<trellium::UnitsProvider>(settings, platform::Locale("en_US"));
  }
  ~SettingsScreenFixture() override { window.reset(); }

  /// Loads the store (with or without cloud, which decides whether the local store file
  /// exists) and makes a saved-routes service over it; the screens made afterwards use both.
  void openStore(bool cloud) {
    loadSynchronously(cloud);
    useProvider(provider);
    routes = SavedRoutesService::create(savedStorage, provider, std::make_shared<FakePreviews>(),
                                        std::make_shared<FakeAnalytics>(), logger, env.runLoop());
  }
  /// The provider the screens made from now on are handed.
  void useProvider(std::shared_ptr<DatabaseProvider> provider) {
    screenProvider = std::move(provider);
  }
  /// The settings screen's services: the fixture's store, recorder and cloud helper, in the
  /// device's environment.
  MainSettingsServices mainSettingsServices() const {
    return {settings, screenProvider, recorder, routes, savedStorage, cloudHelper, environment()};
  }
  /// What the screens shown on the device are handed.
  ScreenEnvironment environment() const { return screenEnvironment->value(); }

  /// A new device of `profile` (the last one goes first).
  void install(const platform::DeviceProfile& profile) {
    window.reset();
    navigation.reset();
    screenEnvironment = std::make_unique<FakeScreenEnvironment>(profile);
  }
  /// The device's window showing `screen` in a navigation controller, whose bar is decorated as
  /// the app's tabs decorate theirs when `decorated`.
  void present(const std::shared_ptr<platform::ViewController>& screen, bool decorated = false) {
    window = screenEnvironment->makeWindow();
    navigation = std::make_shared<platform::NavigationController>(screen);
    if (decorated) {
      NavigationDecorator::decorate(*navigation->navigationBar(),
                                    sharedNavigationBarStyle(screenEnvironment->idiom),
                                    *screenEnvironment->screen);
    }
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }

  /// Draws the window as it is now into `shot`.
  void render() {
    window->layoutIfNeeded();
    shot = platform::Renderer::render(*window);
  }
  /// The pixel of `shot` at a point of `view`.
  platform::Color pixelIn(const platform::View& view, platform::Point point) const {
    const platform::Point p = view.convert(point, window.get());
    return shot->pixel(static_cast<int>(p.x * shot->scale()),
                       static_cast<int>(p.y * shot->scale()));
  }
  /// How many points of a grid over `view`'s bounds (one sample per point) `matches` in `shot`.
  int pointsIn(const platform::View& view,
               const std::function<bool(const platform::Color&)>& matches) const {
    const platform::Rect b = view.bounds();
    int count = 0;
    for (double y = b.minY() + 0.5; y < b.maxY(); ++y) {
      for (double x = b.minX() + 0.5; x < b.maxX(); ++x) count += matches(pixelIn(view, {x, y}));
    }
    return count;
  }
  /// Writes `shot` into the render folder (KORVANE_RENDER_DIR keeps it to be looked at).
  void keepShot(const std::string& name) const {
    EXPECT_TRUE(shot->writePNG(renders.path() / (name + ".png"))) << name;
  }
  testing_support::RenderFolder renders{"settings-shots"};
  static double luminance(const platform::Color& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
  }
  /// The app's accent, in which check marks and a switch that is on are drawn.
  static bool isAccent(const platform::Color& c) {
    return c.red > 0.8 && c.green < 0.6 && c.blue < 0.5;
  }

  std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(
        navigation->presentedViewController());
  }
  /// Answers the alert on show with the text of `key` and lets the dismissal finish.
  void answer(LocalizationKey key) {
    auto shown = alert();
    ASSERT_NE(shown, nullptr) << "no alert to answer " << rawValue(key);
    ASSERT_TRUE(shown->answer(localized(key))) << rawValue(key);
    env.advance(1);
  }

  std::shared_ptr<platform::RecordingAnalyticsService> analyticsService =
      std::make_shared<platform::RecordingAnalyticsService>();
  std::shared_ptr<AppUserSettings> settings;
  std::shared_ptr<trellium::UnitsProvider> units;
  std::shared_ptr<DatabaseProvider> screenProvider;
  std::shared_ptr<testing_support::FakeRouteRecorder> recorder =
      std::make_shared<testing_support::FakeRouteRecorder>();
  std::shared_ptr<SavedRoutesService> routes;
  // The installed device's: a phone until the test installs another.
  std::unique_ptr<FakeScreenEnvironment> screenEnvironment =
      std::make_unique<FakeScreenEnvironment>(platform::DeviceProfile::phone());
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::NavigationController> navigation;
  std::shared_ptr<const platform::Image> shot;  // the last render()
};

}  // namespace korvane::testing
