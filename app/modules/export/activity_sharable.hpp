#pragma once

// ActivitySharable: how every screen shares: presents the share sheet for a ShareContent.
//
// Phone: a dimmed holder screen (black at 0.3, over full screen) is presented without animation,
// and the holder presents the sheet, animated. When the sheet finishes, the screen that presented
// the holder (or the holder itself, presented by nobody) dismisses without animation; once that
// dismissal has ended, a completed activity reaches the completion with its type. The sheet holds
// the holder weakly: with the holder gone nothing happens and the completion is not called.
// Tablet: the sheet is a popover on the source view with the content's arrow directions; a
// completed activity reaches the completion at once.
// Either way the completion runs at most once, only for a completed activity; a cancelled sheet
// calls nothing. Main thread only (asserted).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/screen_environment.hpp"
#include "platform/ui/activity_view_controller.hpp"
#include "platform/ui/presentation.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// What a share sheet offers.
struct ShareContent {
  std::string subject;  // the sheet's "Subject": the subject of mails and messages
  std::vector<platform::ActivityItem> items;
  std::vector<std::string> excludedActivityTypes;
  platform::PopoverArrowDirection permittedArrowDirections = platform::PopoverArrowDirection::any;

  /// The four activities no screen offers: assign to contact, add to reading list, print and
  /// open in the book reader, in this order.
  static std::vector<std::string> standardExcludedActivityTypes();
};

class ActivitySharable {
 public:
  /// Called with the completed activity's type.
  using Completion = std::function<void(const std::optional<std::string>& activityType)>;
  /// The colour over the screen while the sheet is up on a phone.
  static constexpr double kHolderAlpha = 0.3;

  virtual ~ActivitySharable() = default;

  /// Presents the sheet from the adopting screen (see the design note); `sourceView` anchors the
  /// popover on a tablet (none: centred). Returns the sheet.
  std::shared_ptr<platform::ActivityViewController> presentShareSheet(
      const ShareContent& content, const std::shared_ptr<platform::View>& sourceView,
      Completion completion);

 protected:
  /// The adopting screen, which presents.
  virtual platform::ViewController& sharingScreen() = 0;
  /// Where it is shown: a tablet's sheet is a popover.
  virtual const ScreenEnvironment& environment() const = 0;
};

}  // namespace korvane
