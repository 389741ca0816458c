#pragma once

// Keyboard: the on-screen keyboard's visibility and the notifications it posts.
//
// States: hidden --show()--> shown --hide()--> hidden.
// Invariants:
//   1. willShow / didShow are posted only on the way from hidden to shown, willHide / didHide
//      only on the way back: hiding a hidden keyboard posts nothing, so an observer hears
//      exactly one will-hide per hide however many fields end editing at once.
//   2. Notifications go through the centre given at creation, on the calling (main) thread.

#include "platform/foundation/notification_center.hpp"

namespace platform {

struct KeyboardNotifications {
  static constexpr const char* willShow = "KeyboardWillShowNotification";
  static constexpr const char* didShow = "KeyboardDidShowNotification";
  static constexpr const char* willHide = "KeyboardWillHideNotification";
  static constexpr const char* didHide = "KeyboardDidHideNotification";
};

class Keyboard {
 public:
  explicit Keyboard(NotificationCenter& center) : center_(center) {}

  bool isVisible() const { return visible_; }
  /// A text input became first responder.
  void show();
  /// The last text input resigned (or the host dismissed the keyboard).
  void hide();

 private:
  NotificationCenter& center_;
  bool visible_ = false;
};

}  // namespace platform
