#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/image.hpp"
#include "platform/ui/view.hpp"

namespace platform {

/// Shows an image (or its highlighted variant) placed by the content mode.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  /// Sized to the image, at the origin.
  explicit ImageView(std::shared_ptr<const Image> image);

  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);
  const std::shared_ptr<const Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<const Image> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  /// The image that shows now: the highlighted one while highlighted (when there is one).
  const std::shared_ptr<const Image>& displayedImage() const;

  const std::vector<std::shared_ptr<const Image>>& animationImages() const { return frames_; }
  void setAnimationImages(std::vector<std::shared_ptr<const Image>> images) {
    frames_ = std::move(images);
  }
  double animationDuration() const { return animationDuration_; }  // seconds per cycle
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  void startAnimating() { animating_ = !frames_.empty(); }
  void stopAnimating() { animating_ = false; }
  bool isAnimating() const { return animating_; }

  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> highlightedImage_;
  bool highlighted_ = false;
  std::vector<std::shared_ptr<const Image>> frames_;
  double animationDuration_ = 0;
  bool animating_ = false;
};

}  // namespace platform
