#pragma once

// Presenting alerts from a screen, and finding the controller on top.
//
// Invariants:
//   1. Every alert of the app takes its place through presentOnTop() (presentAlert() builds one
//      and hands it there): no screen presents an alert by itself, so none is refused for coming
//      while something else stands.
//   2. Alerts take turns: one presented while another alert (or action sheet) stands on the same
//      screen waits, and is shown once that one has been answered or dismissed, in the order they
//      came; an alert whose screen is gone by then is dropped, and so is one that speaks of what
//      its screen shows (WhenHidden::drops) once another screen has taken its place. Over a sheet
//      or a screen that is no alert it is shown at once.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert_controller.hpp"
#include "platform/ui/presentation.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// The message an alert shows: with a non-empty title it starts on a line of its own (one
/// newline before it); otherwise it is shown as given.
std::optional<std::string> alertMessage(const std::optional<std::string>& title,
                                        const std::optional<std::string>& message);

/// An alert controller of the style with the actions in order (the message as alertMessage()).
std::shared_ptr<platform::AlertController> makeAlert(
    const std::optional<std::string>& title, const std::optional<std::string>& message,
    platform::AlertControllerStyle style,
    const std::vector<std::shared_ptr<platform::AlertAction>>& actions);

/// Builds the alert and places it over `presenter`'s screen with presentOnTop().
void presentAlert(platform::ViewController& presenter, const std::optional<std::string>& title,
                  const std::optional<std::string>& message, platform::AlertControllerStyle style,
                  const std::vector<std::shared_ptr<platform::AlertAction>>& actions);

/// An alert-style controller with the same message rule; the caller adds actions and places it
/// (presentOnTop).
std::shared_ptr<platform::AlertController> alert(const std::string& title,
                                                 const std::string& message);

/// Follows the presented controllers from a controller to the one that presents nothing.
using platform::topMostPresented;

/// What becomes of a waiting alert whose screen is no longer shown when its turn comes.
enum class WhenHidden : bool { shows, drops };

/// The one way an alert takes its place (invariants 1 and 2): animated, from the controller
/// presented last above the root of `from`'s containment tree (or `from` itself while nothing
/// stands there); while an alert stands there, after it. Whether it was shown or waits its turn
/// (false: the platform refused it).
bool presentOnTop(platform::ViewController& from,
                  const std::shared_ptr<platform::ViewController>& alert,
                  WhenHidden whenHidden = WhenHidden::shows);

}  // namespace korvane
