/*
 * Builds alerts and puts them on top of whatever the presenter's window hierarchy already shows.
 * presentAlert() joins the two halves, makeAlert() and presentOnTop(); when another alert is in
 * the way, the new one waits for its dismissal and then goes through presentOnTop() again.
 */
#include "app/kit/alert_presenting.hpp"

namespace korvane {

std::optional<std::string> alertMessage(const std::optional<std::string>& title,
                                        const std::optional<std::string>& message) {
  // The line break sets the message apart from a visible title; with a missing or empty title the
  // message is passed on unchanged.
  if (title && !title->empty() && message) return "\n" + *message;
  return message;
}

std::shared_ptr<platform::AlertController> makeAlert(
    const std::optional<std::string>& title, const std::optional<std::string>& message,
    platform::AlertControllerStyle style,
    const std::vector<std::shared_ptr<platform::AlertAction>>& actions) {
  auto controller = platform::AlertController::create(title, alertMessage(title, message), style);
  for (const auto& action : actions) controller->addAction(action);
  return controller;
}

void presentAlert(platform::ViewController& presenter, const std::optional<std::string>& title,
                  const std::optional<std::string>& message, platform::AlertControllerStyle style,
                  const std::vector<std::shared_ptr<platform::AlertAction>>& actions) {
  presentOnTop(presenter, makeAlert(title, message, style, actions));
}

bool presentOnTop(platform::ViewController& from,
                  const std::shared_ptr<platform::ViewController>& alert, WhenHidden whenHidden) {
  auto root = from.shared_from_this();
  while (auto parent = root->parent()) root = parent;
  // The search starts at the outermost parent, so something presented by a container is found even
  // when the presenter is a child deep inside it.
  const auto top = topMostPresented(root);
  if (top != root && std::dynamic_pointer_cast<platform::AlertController>(top)) {
    // Its turn comes once the alert standing there is gone (invariant 2).
    top->whenDismissed([weakFrom = from.weak_from_this(), alert, whenHidden] {
      // The screen is held weakly, so a waiting alert does not keep it alive; if it has gone by
      // then, the alert is dropped.
      const auto screen = weakFrom.lock();
      if (!screen ||
          (whenHidden == WhenHidden::drops &&
           screen->appearanceState() != platform::ViewController::AppearanceState::appeared)) {
        return;
      }
      // The top is worked out afresh, so if yet another alert has appeared meanwhile, this one
      // waits again.
      presentOnTop(*screen, alert, whenHidden);
    });
    // True here means the alert is queued; a later drop is not reported to the caller.
    return true;
  }
  return top == root ? from.present(alert, true) : top->present(alert, true);
}

std::shared_ptr<platform::AlertController> alert(const std::string& title,
                                                 const std::string& message) {
  return makeAlert(title, message, platform::AlertControllerStyle::alert, {});
}

}  // namespace korvane
