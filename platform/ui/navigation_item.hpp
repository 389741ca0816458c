#pragma once

// NavigationItem: what a navigation bar shows for one controller of a stack (title, bar
// buttons, back button), and BarButtonItem, one button of a bar.
//
// A bar button item is a model: the bar makes a button view for it when it shows the item and
// records that view in the item (weakly), so a popover can point at it. Both models tell the bar
// showing them of each change (it lays out again and rebuilds what changed), so the bar's
// buttons follow them in the next layout pass, whether or not a frame is drawn.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/navigation_bar_appearance.hpp"

namespace platform {

class View;

enum class BarButtonItemStyle { plain, done };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  static std::shared_ptr<BarButtonItem> withTitle(
      std::string title, BarButtonItemStyle style = BarButtonItemStyle::plain, Action action = {});
  static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<const Image> image,
                                                  Action action = {});

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style) { style_ = style; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> color) { tint_ = color; }
  void setAction(Action action) { action_ = std::move(action); }
  /// Given to the view that shows the item, so that scripted taps and tests can find it.
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }

  /// What a tap on the item does: runs the action when enabled. False when nothing ran.
  bool press();

  /// The view showing the item, while a bar shows it.
  std::shared_ptr<View> view() const { return view_.lock(); }
  void setView(const std::shared_ptr<View>& view) { view_ = view; }

 private:
  // Asks the bar that shows the item, if any, to lay out again.
  void changed() const;

  std::optional<std::string> title_;
  std::shared_ptr<const Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::plain;
  bool enabled_ = true;
  std::optional<Color> tint_;
  Action action_;
  std::string accessibilityIdentifier_;
  std::weak_ptr<View> view_;
};

class NavigationItem {
 public:
  enum class LargeTitleDisplayMode { automatic, always, never };

  NavigationItem() = default;
  explicit NavigationItem(std::string title) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  /// Shown by the next item's back button instead of the title, when set.
  const std::optional<std::string>& backButtonTitle() const { return backButtonTitle_; }
  void setBackButtonTitle(std::optional<std::string> title);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);
  LargeTitleDisplayMode largeTitleDisplayMode() const { return largeTitleMode_; }
  void setLargeTitleDisplayMode(LargeTitleDisplayMode mode);
  /// The bar's look at the scroll edge while this item is on top; none: the bar's own.
  const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
  void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance);

  const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  /// The first item of each side (the common single-button case).
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);

  /// The bar whose stack holds the item (held weakly): it hears of every change.
  void setBar(const std::shared_ptr<View>& bar) { bar_ = bar; }

 private:
  // Asks the bar, if any, to lay out again.
  void changed() const;

  std::weak_ptr<View> bar_;
  std::string title_;
  std::optional<std::string> backButtonTitle_;
  bool hidesBackButton_ = false;
  LargeTitleDisplayMode largeTitleMode_ = LargeTitleDisplayMode::automatic;
  std::optional<NavigationBarAppearance> scrollEdge_;
  std::vector<std::shared_ptr<BarButtonItem>> left_;
  std::vector<std::shared_ptr<BarButtonItem>> right_;
};

}  // namespace platform
