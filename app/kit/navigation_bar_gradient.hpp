#pragma once

#include <memory>

#include "platform/ui/layer.hpp"

namespace korvane {

/// The horizontal three-stop gradient behind the phone's navigation bars: dark grey at both
/// ends, a touch lighter just left of the middle. Made with a frame only.
class NavigationBarGradient : public platform::GradientLayer {
  struct Passkey {};

 public:
  static std::shared_ptr<NavigationBarGradient> create(const platform::Rect& frame) {
    return std::make_shared<NavigationBarGradient>(Passkey{}, frame);
  }
  NavigationBarGradient(Passkey, const platform::Rect& frame);
};

}  // namespace korvane
