#pragma once

// ShareSheetView: what the share sheet shows. At its head the item being shared (a file's name
// beside a document icon, a picture's thumbnail with its title, or a text's first line) with
// the subject under it and a close button; under that the activities it offers, one row each.
// On a tablet it is a popover card with an arrow pointing at its anchor; on a phone a sheet at
// the bottom edge with rounded top corners. Light and dark come from its traits.
//
// Invariants:
//   1. Tapping a row calls onChoose with that row's activity type; tapping close calls onClose.
//   2. height() is the card's height without the arrow; taller bounds leave room at the bottom.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.hpp"
#include "platform/ui/presentation.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class Label;
class Button;
class Control;

/// The item the sheet names at its head.
struct ShareSheetHead {
  enum class Kind { file, image, text };
  Kind kind = Kind::text;
  std::string title;                       // a file's name, a picture's title, a text's first line
  std::string subtitle;                    // the subject; may be empty
  std::shared_ptr<const Image> thumbnail;  // a picture's
  std::string fileExtension;               // a file's, without the dot
};

/// One row: an activity type and its title.
struct ShareSheetActivity {
  std::string type;
  std::string title;
};

class ShareSheetView : public View {
 public:
  /// The card's width on a tablet, in points.
  static constexpr double kPopoverWidth = 320;

  /// Use make(): a view takes its subviews once it is shared.
  explicit ShareSheetView(ShareSheetHead head);
  /// The sheet with its head, one row per activity in order, and the close button.
  static std::shared_ptr<ShareSheetView> make(
      ShareSheetHead head, const std::vector<ShareSheetActivity>& activities,
      std::function<void(const std::string& activityType)> onChoose, std::function<void()> onClose);

  /// The card's height, in points, at any width.
  double height() const;
  /// Which way the arrow points and where its tip is (own coordinates); none: no arrow.
  void setArrow(std::optional<PopoverArrowDirection> arrow, Point tip);
  /// Rounded top corners only: the sheet stands on the screen's bottom edge.
  void setBottomSheet();

  const ShareSheetHead& head() const { return head_; }
  /// The rows' controls, in order.
  const std::vector<std::shared_ptr<Control>>& rows() const { return rows_; }
  const std::shared_ptr<Button>& closeButton() const { return close_; }

  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  /// The card inside the bounds: all of them but the arrow's side.
  Rect card() const;

  ShareSheetHead head_;
  std::shared_ptr<View> itemIcon_;
  std::shared_ptr<Label> title_;
  std::shared_ptr<Label> subtitle_;
  std::shared_ptr<Button> close_;
  std::vector<std::shared_ptr<Control>> rows_;
  std::optional<PopoverArrowDirection> arrow_;
  Point tip_;
  bool bottomSheet_ = false;
};

}  // namespace platform
