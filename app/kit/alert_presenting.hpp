#pragma once

// Presenting alerts from a screen, and finding the controller on top.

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

/// Builds the alert and presents it from `presenter`, animated, without completion.
void presentAlert(platform::ViewController& presenter, const std::optional<std::string>& title,
                  const std::optional<std::string>& message, platform::AlertControllerStyle style,
                  const std::vector<std::shared_ptr<platform::AlertAction>>& actions);

/// An alert-style controller with the same message rule; the caller adds actions and presents.
std::shared_ptr<platform::AlertController> alert(const std::string& title,
                                                 const std::string& message);

/// Follows the presented controllers from a controller to the one that presents nothing.
using platform::topMostPresented;

/// The one way an alert takes its place: animated, over whatever already stands on the screen of
/// `from` (another alert, a sheet), so it is never refused for coming second. It is presented
/// from the controller presented last above the root of `from`'s containment tree, or from
/// `from` itself while nothing stands there. Whether it was presented.
bool presentOnTop(platform::ViewController& from,
                  const std::shared_ptr<platform::ViewController>& alert);

}  // namespace korvane
