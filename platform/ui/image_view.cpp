/*
 * Draws one of two images, chosen by displayedImage(), which sizing and drawing both consult so
 * they agree on the picture. Setters store the new value and request a redraw; draw() then works
 * out the target rect and paints inside a clip.
 */
#include "platform/ui/image_view.hpp"

#include "platform/graphics/graphics_context.hpp"

namespace platform {

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<const Image> image)
    : ImageView(Rect{Point{}, image ? image->size() : Size{}}) {
  image_ = std::move(image);
}

void ImageView::setImage(std::shared_ptr<const Image> image) {
  if (image == image_) return;  // the same picture set again repaints nothing
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<const Image> image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

const std::shared_ptr<const Image>& ImageView::displayedImage() const {
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

Size ImageView::intrinsicContentSize() const {
  const auto& image = displayedImage();
  // Without an image the view states no size of its own, while sizeThatFits() falls back to the
  // current bounds.
  if (!image) return Size{noIntrinsicMetric, noIntrinsicMetric};
  return image->size();
}

Size ImageView::sizeThatFits(Size) const {
  const auto& image = displayedImage();
  return image ? image->size() : bounds().size;
}

void ImageView::draw(GraphicsContext& context, const Rect& rect) {
  const auto& image = displayedImage();
  if (!image) return;
  // A resizable image fills the bounds with its caps kept; others follow the content mode.
  const bool resizable = !image->capInsets().isZero();
  const Rect target = resizable ? rect : contentRect(contentMode(), rect, image->size());
  context.saveGState();
  // A target larger than the rect would otherwise paint past it; the saved state keeps the clip
  // from reaching later drawing.
  context.clip(rect);
  context.drawImage(atDisplayScale(*image), target);
  context.restoreGState();
}

}  // namespace platform
