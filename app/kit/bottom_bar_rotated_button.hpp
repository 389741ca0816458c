#pragma once

// BottomBarRotatedButton: a bottom-bar button whose image turns with the device and whose title
// disappears in landscape.
//
// States, by the device orientation on each orientation change:
//   portrait: title shown (storedTitle brought back), image upright;
//   landscape left / right: title removed (kept in storedTitle), image a quarter turn;
//   anything else (upside down, face up, face down, unknown): nothing changes.
// Invariants:
//   1. The observation lasts the button's life; the observer holds the button weakly.
//   2. The image turns 0.6 s after the change, in a 0.2 s animation; the delayed block holds
//      the button weakly and does nothing once it is gone.

#include <memory>
#include <optional>
#include <string>

#include "app/kit/screen_environment.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/ui/button.hpp"

namespace korvane {

class BottomBarRotatedButton : public platform::Button {
  struct Passkey {};

 public:
  static constexpr std::string_view typeName = "BottomBarRotatedButton";
  static constexpr double quarterTurn = 1.570796251296997;  // radians
  static constexpr double rotationDelay = 0.6;              // seconds
  static constexpr double rotationDuration = 0.2;           // seconds

  /// Starts observing the device's orientation changes on the environment's centre; the
  /// environment's device says which one it turned to.
  static std::shared_ptr<BottomBarRotatedButton> create(const ScreenEnvironment& environment,
                                                        const platform::Rect& frame = {});
  BottomBarRotatedButton(Passkey, const platform::Rect& frame, OrientationSource deviceOrientation);

  const std::optional<std::string>& storedTitle() const { return storedTitle_; }

  /// Applies the current device orientation (see the states above).
  void applyDeviceOrientation();
  void layoutSubviews() override;

 private:
  OrientationSource deviceOrientation_;
  std::optional<std::string> storedTitle_;
  platform::ObserverToken observer_;
};

}  // namespace korvane
