#pragma once

// NavigationBar: the bar at the top of a navigation stack. It shows the top item's title, its
// bar buttons and a back button, drawn with an appearance (background, shadow line, title
// attributes).
//
// Invariants:
//   1. items() mirrors the navigation controller's stack, bottom first; topItem() is the last.
//   2. Every bar button item of the top item has a button view while shown (and knows it);
//      the views are rebuilt in the layout pass after the items change: the items tell the bar
//      (it lays out again), so a step that looks for a button finds it without a frame drawn.
//   3. The appearance used is the scroll-edge appearance while the content is at its top edge
//      and one is set, else the standard appearance (the app never scrolls its bars' content
//      away, so the scroll-edge state is a flag its screens set).
//   4. The title stands on one line within the room between the buttons on either side (a
//      large title within the bar's width), centred on the bar where that room allows; a title
//      too long for it ends with an ellipsis.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/navigation_bar_appearance.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class NavigationBar : public View {
 public:
  static constexpr double barHeight = 44;         // points
  static constexpr double largeTitleHeight = 52;  // points added for a large title

  NavigationBar();
  explicit NavigationBar(const Rect& frame);

  const NavigationBarAppearance& standardAppearance() const { return standard_; }
  void setStandardAppearance(NavigationBarAppearance appearance);
  const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
  void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance);
  /// Whether the content under the bar sits at its top edge (see invariant 3).
  bool isAtScrollEdge() const { return atScrollEdge_; }
  void setAtScrollEdge(bool atEdge);
  /// The appearance in force now.
  const NavigationBarAppearance& currentAppearance() const;

  bool prefersLargeTitles() const { return prefersLargeTitles_; }
  void setPrefersLargeTitles(bool prefers);
  /// True when the top item shows its title large.
  bool showsLargeTitle() const;
  /// The height the bar needs for its top item (points).
  double preferredHeight() const;

  // --- items (the navigation controller keeps them in step with its stack) ---
  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  std::shared_ptr<NavigationItem> topItem() const;
  std::shared_ptr<NavigationItem> backItem() const;
  /// Rebuilds the buttons for the items as they are now; the items call for it themselves
  /// (see invariant 2).
  void itemsDidChange();

  /// The back button shown for the top item, when there is one.
  const std::shared_ptr<Button>& backButton() const { return backButton_; }
  /// Runs when the back button is tapped (the navigation controller pops).
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
  /// The text of the back button: the back item's back title, else its title, else "Back".
  std::string backButtonTitle() const;

  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  /// Where the title stands now (invariant 4), in the bar's coordinates; zero without one.
  Rect titleFrame() const;

 private:
  /// The title's one line as drawn, in `width` at most.
  TextLayout titleLayout(double width) const;
  // Takes in what the items ask now: rebuilds the buttons when those changed and draws the
  // title again when it changed.
  void followItems();
  void rebuildButtons();
  std::shared_ptr<Button> makeButton(const std::shared_ptr<BarButtonItem>& item);

  NavigationBarAppearance standard_;
  std::optional<NavigationBarAppearance> scrollEdge_;
  bool atScrollEdge_ = true;
  bool prefersLargeTitles_ = false;
  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::shared_ptr<Button> backButton_;
  std::vector<std::shared_ptr<Button>> leftButtons_;
  std::vector<std::shared_ptr<Button>> rightButtons_;
  std::function<void()> backAction_;
  // What the top item asked of the bar when it was last checked: screens set their items'
  // titles and buttons after the push, so the bar compares at each layout pass.
  struct Shown {
    struct ButtonLook {
      const BarButtonItem* item = nullptr;
      std::optional<std::string> title;
      const Image* image = nullptr;
      bool enabled = true;
      bool operator==(const ButtonLook&) const = default;
    };
    std::string title;
    std::string backTitle;  // empty without a back button
    bool largeTitle = false;
    const NavigationItem* item = nullptr;
    std::vector<ButtonLook> buttons;
  };
  Shown currentlyAsked() const;
  Shown shown_;
};

}  // namespace platform
