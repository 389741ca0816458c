#pragma once

// The frame around the export, report and share screens. On a phone they sit in a navigation
// controller: the bar shows the title (never large, no back button) and a plain Cancel button. On
// a tablet they are form sheets without a bar: a header row of the sheet shows the title and a
// Cancel button instead.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/geometry.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

struct SheetChrome {
  static constexpr double kTabletHeaderHeight = 56;  // points
  static constexpr double kTabletCornerRadius = 15;  // points
  static constexpr double kHeaderMargin = 16;        // points
  static constexpr double kCancelWidth = 90;         // points
  /// The sheets' background: the grouped lists' grey in each appearance.
  static constexpr platform::DynamicColor background{platform::Color::rgb(242, 242, 247),
                                                     platform::Color::rgb(28, 28, 30)};
  /// The header's title: black on light, white on dark.
  static constexpr platform::DynamicColor titleColor{platform::Color::black(),
                                                     platform::Color::white()};

  /// The header's title label and Cancel button, not yet placed.
  static std::shared_ptr<platform::Label> makeTitleLabel();
  static std::shared_ptr<platform::Button> makeCancelButton();

  /// Title, navigation item with its Cancel button running `cancel`, and the header's texts.
  static void setUp(platform::ViewController& screen, const std::string& title,
                    platform::Label& titleLabel, platform::Button& cancelButton,
                    std::function<void()> cancel);
  /// Places the header at the top of `bounds` on a tablet and hides it on a phone (`idiom`);
  /// returns the height it takes.
  static double layOutHeader(platform::UserInterfaceIdiom idiom, const platform::Rect& bounds,
                             platform::Label* titleLabel, platform::Button* cancelButton);
};

}  // namespace korvane
