/*
 * Holds a map marker's annotation, image and offset, and draws the image stretched over the view's
 * bounds.
 */
#include "platform/maps/annotation_view.hpp"

#include "platform/graphics/graphics_context.hpp"

namespace platform {

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void AnnotationView::setAnnotation(std::shared_ptr<Annotation> annotation) {
  annotation_ = std::move(annotation);
}

void AnnotationView::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  // Tests the member, as the parameter has been moved from. A null image leaves the bounds alone.
  if (image_ && bounds().isEmpty()) setBounds(Rect{bounds().origin, image_->size()});
  setNeedsDisplay();
}

void AnnotationView::setCenterOffset(Point offset) {
  const Point placed = center();
  // Takes the old offset out and puts the new one in, so centerOffset_ may change only afterwards.
  // A centre at (100, 40) with offset (0, -10) moves to (105, 40) for (5, -10).
  setCenter(Point{placed.x + offset.x - centerOffset_.x, placed.y + offset.y - centerOffset_.y});
  centerOffset_ = offset;
}

void AnnotationView::draw(GraphicsContext& context, const Rect&) {
  if (image_) context.drawImage(atDisplayScale(*image_), bounds());
}

}  // namespace platform
