#pragma once

#include <memory>
#include <string>

#include "platform/graphics/image.hpp"
#include "platform/maps/annotation.hpp"
#include "platform/ui/view.hpp"

namespace platform {

/// The view that marks an annotation on a map. The map places it so that its layer's anchor
/// point sits on the annotation's coordinate (the centre unless the anchor is changed), moved by
/// its centre offset, keeps it
/// there as the map or the coordinate moves, and draws it as any subview. Views of removed
/// annotations wait for reuse under their reuse identifier.
class AnnotationView : public View {
 public:
  AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);

  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  /// Subclasses that follow their annotation override it and call the base first.
  virtual void setAnnotation(std::shared_ptr<Annotation> annotation);
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  const std::shared_ptr<const Image>& image() const { return image_; }
  /// Shows the image, drawn over the bounds. A view without a size yet takes the image's size;
  /// one already sized (by its owner) keeps its size.
  void setImage(std::shared_ptr<const Image> image);

  /// Where the view stands from its coordinate's point, in points (none at first): the map puts
  /// the view's centre (its layer's position) at the point moved by it. Setting it moves a view
  /// already placed by the difference.
  Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(Point offset);

  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool can) { canShowCallout_ = can; }

  /// Called before the map hands the view out again for another annotation.
  virtual void prepareForReuse() {}

  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  std::shared_ptr<Annotation> annotation_;
  std::string reuseIdentifier_;
  std::shared_ptr<const Image> image_;
  bool canShowCallout_ = false;
  Point centerOffset_;
};

}  // namespace platform
