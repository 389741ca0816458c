#pragma once

// TabBar: the row of tab items at the bottom of a tab bar controller, and TabBarItem, the title
// and images of one tab.
//
// Invariants:
//   1. selectedItem() is one of items() or null; setting the items drops a selection that is no
//      longer among them.
//   2. A tap selects the item under it (equal-width slots, left to right) and reports the index
//      through the selection handler; a tap on the selected item reports it again, as the
//      platform does (the controller decides what a repeat means).
//   3. The appearance is a value: the bar keeps its own copy, so changing a copy read from it
//      changes nothing until it is set back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.hpp"
#include "platform/ui/bar_appearance.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class TabBarItem {
 public:
  TabBarItem() = default;
  TabBarItem(std::string title, std::shared_ptr<const Image> image,
             std::shared_ptr<const Image> selectedImage = nullptr)
      : title_(std::move(title)),
        image_(std::move(image)),
        selectedImage_(std::move(selectedImage)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
  /// The selected image, else the image.
  const std::shared_ptr<const Image>& selectedImage() const {
    return selectedImage_ ? selectedImage_ : image_;
  }
  void setSelectedImage(std::shared_ptr<const Image> image) { selectedImage_ = std::move(image); }
  /// Moves the image within its slot (points).
  const EdgeInsets& imageInsets() const { return imageInsets_; }
  void setImageInsets(const EdgeInsets& insets) { imageInsets_ = insets; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> badge) { badge_ = std::move(badge); }

 private:
  std::string title_;
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> selectedImage_;
  EdgeInsets imageInsets_;
  int tag_ = 0;
  std::optional<std::string> badge_;
};

/// How a tab bar looks: its background and the line along its top edge.
struct TabBarAppearance : BarAppearance {
  bool operator==(const TabBarAppearance&) const = default;
};

class TabBar : public View {
 public:
  static constexpr double barHeight = 49;  // points, above the bottom safe area

  TabBar();
  explicit TabBar(const Rect& frame);

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  std::shared_ptr<TabBarItem> selectedItem() const { return selected_; }
  void setSelectedItem(std::shared_ptr<TabBarItem> item);
  std::optional<std::size_t> selectedIndex() const;

  /// For the bar's current appearance.
  std::optional<Color> unselectedItemTintColor() const;
  void setUnselectedItemTintColor(std::optional<Color> color) {
    unselectedTint_.reset();
    if (color) unselectedTint_ = DynamicColor{*color, *color};
    setNeedsDisplay();
  }
  /// A colour asset, resolved for the bar's appearance when drawn.
  void setUnselectedItemTintColor(const DynamicColor& color) {
    unselectedTint_ = color;
    setNeedsDisplay();
  }
  const TabBarAppearance& standardAppearance() const { return standard_; }
  void setStandardAppearance(TabBarAppearance appearance) {
    standard_ = std::move(appearance);
    setNeedsDisplay();
  }
  const std::optional<TabBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
  void setScrollEdgeAppearance(std::optional<TabBarAppearance> appearance) {
    scrollEdge_ = std::move(appearance);
    setNeedsDisplay();
  }

  /// Runs with the index of a tapped item (see invariant 2).
  void setSelectionHandler(std::function<void(std::size_t)> handler) {
    selectionHandler_ = std::move(handler);
  }
  /// The slot of item `index` in the bar's bounds.
  Rect itemFrame(std::size_t index) const;

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override {}
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void draw(GraphicsContext& context, const Rect& rect) override;

  void willDisplay() override;

 private:
  /// What the bar draws of an item.
  struct DrawnItem {
    std::string title;
    std::shared_ptr<const Image> image;
    std::shared_ptr<const Image> selectedImage;
    EdgeInsets imageInsets;
    bool operator==(const DrawnItem&) const = default;
  };

  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::shared_ptr<TabBarItem> selected_;
  std::optional<DynamicColor> unselectedTint_;
  TabBarAppearance standard_;
  std::optional<TabBarAppearance> scrollEdge_;
  std::function<void(std::size_t)> selectionHandler_;
  std::vector<DrawnItem> drawnItems_;  // the items as last checked
};

}  // namespace platform
