#pragma once

// The widgets' tappable areas: an action pairs a deep link with the area's look, and a shortcut
// link turns it into a tap target as the family and the redaction allow.

#include <string>

#include "app/bridge/shared/quick_start_state.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

struct ShortcutLinkAction {
  std::string destination;
  platform::widgets::View content;

  /// The four buttons of the quick-start widget, made once.
  static const ShortcutLinkAction& startRecording();
  static const ShortcutLinkAction& resumeRecording();
  static const ShortcutLinkAction& pauseRecording();
  static const ShortcutLinkAction& endRecording();
};

/// The action's content stretched to fill what it is offered, then, by the environment: under
/// exactly the placeholder reason no link at all (a placeholder cannot be tapped into an
/// action); in the small family the widget's tap URL; otherwise a link of its own.
platform::widgets::View ShortcutLink(const ShortcutLinkAction& action);

/// The buttons for `state`, 8 points apart, each clipped to continuous corners of 6 points:
/// start while idle, pause while recording, and while paused resume (small) or end and resume.
/// The caller gives the row its size; the buttons share its width equally.
platform::widgets::View QuickStartButtonsView(const korvane::QuickStartState& state);

}  // namespace quillet
