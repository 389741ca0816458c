#pragma once

// Button: a control with a title and an image for each state.
//
// Invariants:
//   1. A value looked up for a state falls back to the selected value (for selected and
//      highlighted together), then to the normal value.
//   2. titleLabel() and imageView() are made on first use and are subviews; every state
//      change refreshes them and asks for layout.
//   3. Layout centres image and title side by side in the bounds less contentEdgeInsets; the
//      title and image edge insets then move each by half their left/right and top/bottom
//      difference, as on the phone platform.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/control.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"

namespace platform {

enum class ButtonType { custom, system };

class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::custom);
  explicit Button(const Rect& frame, ButtonType type = ButtonType::custom);

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
  std::optional<std::string> title(ControlState state) const;
  void setAttributedTitle(std::optional<AttributedString> title,
                          ControlState state = ControlState::normal);
  std::optional<AttributedString> attributedTitle(ControlState state) const;
  void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
  /// A colour of each appearance: the title takes the one of the button's traits.
  void setTitleColor(const DynamicColor& color, ControlState state = ControlState::normal);
  Color titleColor(ControlState state) const;
  void setImage(std::shared_ptr<const Image> image, ControlState state = ControlState::normal);
  std::shared_ptr<const Image> image(ControlState state) const;
  void setBackgroundImage(std::shared_ptr<const Image> image,
                          ControlState state = ControlState::normal);
  std::shared_ptr<const Image> backgroundImage(ControlState state) const;

  std::optional<std::string> currentTitle() const { return title(state()); }
  std::shared_ptr<const Image> currentImage() const { return image(state()); }

  /// Made on first use; its text and colour follow the current state.
  const std::shared_ptr<Label>& titleLabel();
  const std::shared_ptr<ImageView>& imageView();

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    setNeedsLayout();
  }
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsLayout();
  }
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsLayout();
  }
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void draw(GraphicsContext& context, const Rect& rect) override;
  void traitCollectionDidChange(const TraitCollection& previous) override;

 private:
  template <typename T>
  std::optional<T> lookup(const std::map<ControlState, T>& table, ControlState state) const;
  /// Pushes the current state's title, colour and image into the subviews.
  void refresh();
  Size titleSize() const;
  Size imageSize() const;

  ButtonType type_;
  std::map<ControlState, std::string> titles_;
  std::map<ControlState, AttributedString> attributedTitles_;
  std::map<ControlState, DynamicColor> titleColors_;
  std::map<ControlState, std::shared_ptr<const Image>> images_;
  std::map<ControlState, std::shared_ptr<const Image>> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace platform
