#pragma once

// MapSettingsViewController: the sheet where the user picks the map type of every map in the app
// (standard, satellite or hybrid). It stores nothing itself: the current type comes from a
// map-type stream and a new choice is written into it, whose subscribers react.
//
// Invariants:
//   1. The selected segment is the stream's value when the view loaded (none for a type this
//      sheet never writes); later changes of the stream made elsewhere do not move it.
//   2. The "standard" segment writes the muted standard type (5), never the plain one (0).

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/kit/action_view_controller.hpp"
#include "app/modules/maps/map_type_observable.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/segmented_control.hpp"

namespace korvane {

class MapSettingsViewController : public ActionViewController {
 public:
  static constexpr std::string_view typeName = "MapSettingsViewController";
  static constexpr double kContentCornerRadius = 10;  // points, top corners only

  /// Adds the scene to the "Controls" storyboard.
  static void registerScene();
  /// The sheet from the "Controls" storyboard; the stream must hold a value by the time the view
  /// loads.
  static std::shared_ptr<MapSettingsViewController> make(
      std::shared_ptr<MapTypeObservable> typeObserver, ScreenEnvironment environment,
      std::function<void()> onClose);

  const ScreenEnvironment& environment() const override { return environment_; }

  /// The map type a segment writes (anything but 1 and 2 is the muted standard type).
  static platform::MapType mapType(int segment);
  /// The segment showing a map type; none for a type this sheet never writes.
  static std::optional<int> segment(platform::MapType type);

  // Outlets.
  std::weak_ptr<platform::View> contentView;
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::SegmentedControl> segmentedControl;

  std::shared_ptr<MapTypeObservable> typeObserver;
  std::function<void()> onClose;

  // Actions.
  void segmentedControlAction(platform::SegmentedControl& sender);
  void closeMapSettingsButtonAction();

  void viewDidLoad() override;
  void layoutSheet() override;

 private:
  ScreenEnvironment environment_;
};

}  // namespace korvane
