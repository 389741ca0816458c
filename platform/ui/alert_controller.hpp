#pragma once

// AlertController: an alert or an action sheet with a title, a message, text fields and
// actions; tests and the host answer it by an action's title.
//
// States: built (actions added) --presented--> shown --answer(title)--> dismissed, then the
// chosen action's handler runs (after the dismissal, so it may present something else).
// Invariants:
//   1. Actions keep the order they were added in; at most one has the cancel style (a second is
//      a programming error and stops the program, as on the phone platform).
//   2. An alert never makes its presenter disappear: it is shown over full screen, dimming what
//      is below. An action sheet shows at the bottom on a phone and as a popover on a tablet,
//      anchored by its popover settings (centred when it has no anchor).
//   3. answer() picks the first enabled action with that exact title; none: nothing happens.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/presentation.hpp"
#include "platform/ui/text_field.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

class Button;
class Label;

enum class AlertActionStyle { defaultStyle, cancel, destructive };
enum class AlertControllerStyle { actionSheet, alert };

class AlertAction {
 public:
  using Handler = std::function<void(AlertAction&)>;

  static std::shared_ptr<AlertAction> create(std::string title, AlertActionStyle style,
                                             Handler handler = {});
  AlertAction(std::string title, AlertActionStyle style, Handler handler)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  /// Runs the handler, if any.
  void perform();

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

class AlertController : public FloatingController {
 public:
  static constexpr double alertWidth = 270;         // points
  static constexpr double actionHeight = 44;        // points per action row
  static constexpr double sheetPopoverWidth = 304;  // points, an action sheet on a tablet

  static std::shared_ptr<AlertController> create(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 AlertControllerStyle style);
  AlertController(std::optional<std::string> title, std::optional<std::string> message,
                  AlertControllerStyle style);

  AlertControllerStyle preferredStyle() const { return style_; }
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  /// The title as given (the controller's title() is the same text, or empty).
  const std::optional<std::string>& alertTitle() const { return alertTitle_; }

  void addAction(const std::shared_ptr<AlertAction>& action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
  void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }
  /// The titles of the actions, in order (what a test reads before answering).
  std::vector<std::string> actionTitles() const;

  /// Alerts only: adds a text field, handing it to `configure` first.
  void addTextField(const std::function<void(TextField&)>& configure = {});
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

  /// Chooses the action titled `title`: dismisses the controller, then runs the handler.
  /// False when no enabled action has that title.
  bool answer(std::string_view title, bool animated = true);

  void loadView() override;
  Size preferredContentSize() const override;

 protected:
  void placeIn(const Rect& area) override;

 private:
  Size cardSize() const;

  std::optional<std::string> alertTitle_;
  std::optional<std::string> message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::shared_ptr<AlertAction> preferred_;
  std::vector<std::shared_ptr<TextField>> textFields_;
  std::shared_ptr<View> card_;
};

}  // namespace platform
