#pragma once

// The quick-start widget's content: the totals with a start button while nothing is recorded,
// the running trip's values with its buttons while it is recorded or paused.

#include "app/bridge/shared/quick_start_state.hpp"
#include "extensions/quillet/title_and_value_view.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

/// The three values of the medium layout, made from the state.
struct MediumQuickStartModel {
  TitleAndValueModel timeSummary;
  TitleAndValueModel distance;
  TitleAndValueModel info;  // rides while idle, the current speed while recording ("--" paused)

  /// Titles are localised through `bundle`.
  static MediumQuickStartModel make(const korvane::QuickStartState& state,
                                    const platform::widgets::ResourceBundle& bundle);
};

/// By family: the small or medium layout over the quick-start background, inset by 16 points;
/// NotAvailableView for any other family.
platform::widgets::View QuickStartView(const korvane::QuickStartState& state);

/// The value of the small layout (rides, or the recording's time) above the buttons, 50 high.
platform::widgets::View SmallQuickStartView(const korvane::QuickStartState& state);

/// Time and distance on the left, 32 points or more from the info value and the buttons
/// (126 × 50) on the right.
platform::widgets::View MediumQuickStartView(const korvane::QuickStartState& state,
                                             const MediumQuickStartModel& model);

}  // namespace quillet
