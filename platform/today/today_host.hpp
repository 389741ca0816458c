#pragma once

// TodayHost: the Today view's part for one widget. It makes the widget's principal controller
// from its builder, gives it the extension context, places its view on the Today view's platter
// at the width the device gives widgets (the screen's width less 16 points on each side) and the
// height the widget's layout asks, drives its appearance (will/did appear, will/did disappear),
// taps it and renders it to PNG.
//
// Design note.
//  1. The controller is visible between appear() and disappear(); each is a no-op when the
//     controller already is in that state, so its life-cycle calls come in pairs.
//  2. Destroying a host with a visible controller makes it disappear first, so a widget's
//     observations end with the host.
//  3. Main thread only: appear(), disappear(), tap() and render() assert it.

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/graphics/image.hpp"
#include "platform/today/today_widget_controller.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/trait_collection.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform::today {

struct TodayHostOptions {
  DeviceProfile device = DeviceProfile::phone();
  UserInterfaceStyle style = UserInterfaceStyle::light;
  double scale = 0;                           // pixels per point of the PNG; 0: the device's
  double widgetHeight = 0;                    // points, from the widget's layout
  std::shared_ptr<ExtensionContext> context;  // none: the widget cannot open the app
};

class TodayHost {
 public:
  using Builder = std::function<std::shared_ptr<TodayWidgetController>()>;

  /// Points between a widget and either edge of the screen.
  static constexpr double kScreenMargin = 16;
  /// The width of a widget on `device`.
  static double widgetWidth(const DeviceProfile& device) {
    return device.screenWidth - 2 * kScreenMargin;
  }

  /// Makes the controller from `builder` (which must make one) and lays its view out.
  TodayHost(const Builder& builder, TodayHostOptions options);
  ~TodayHost();
  TodayHost(const TodayHost&) = delete;
  TodayHost& operator=(const TodayHost&) = delete;

  TodayWidgetController& controller() const { return *controller_; }
  bool isVisible() const { return visible_; }

  /// Design note 1.
  void appear();
  void disappear();

  /// A tap in the middle of the widget.
  void tap();

  /// The widget on its platter, at the options' scale.
  std::shared_ptr<const Image> render();
  bool writePNG(const std::filesystem::path& path);

 private:
  TodayHostOptions options_;
  std::shared_ptr<TodayWidgetController> controller_;
  std::shared_ptr<Window> window_;
  bool visible_ = false;
};

}  // namespace platform::today
