/*
 * Each change flips the flag between its two posts, so will-observers still read the old
 * visibility and did-observers the new.
 */
#include "platform/ui/keyboard.hpp"

namespace platform {

void Keyboard::show() {
  if (visible_) return;
  center_.post(KeyboardNotifications::willShow);
  visible_ = true;
  center_.post(KeyboardNotifications::didShow);
}

void Keyboard::hide() {
  if (!visible_) return;
  center_.post(KeyboardNotifications::willHide);
  visible_ = false;
  center_.post(KeyboardNotifications::didHide);
}

}  // namespace platform
