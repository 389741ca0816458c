#pragma once

// The views of route map markers: RouteMapAnnotationView for the user and the flags, and two
// views with labels that keep themselves up to date by observing their annotation's coordinate:
// RouteMapView changes a marker's text first and then assigns its coordinate, and the view
// refreshes its labels at that moment.

#include <memory>
#include <string>

#include "platform/maps/annotation_view.hpp"
#include "platform/ui/label.hpp"
#include "tracking/route_map/route_map_annotation.hpp"

namespace trellium {

/// The view of the user marker and of the start and finish flags: its anchor follows the
/// annotation's type (a flag's anchor point; a turning user marker turns about its centre, one
/// that does not turn stands on its bottom centre) and it shows the annotation's image.
class RouteMapAnnotationView : public platform::AnnotationView {
 public:
  RouteMapAnnotationView(std::shared_ptr<platform::Annotation> annotation,
                         std::string reuseIdentifier);
};

/// The base of the views with labels. Invariants: at most one observation is active, of the
/// annotation assigned last (when it is a RouteMapAnnotation); it ends when another is assigned
/// or the view goes away. Made through make(), which runs setupSubviews() once after the view
/// is built (a constructor cannot reach the subclass's override).
class KVOPointMapAnnotationView : public platform::AnnotationView {
 public:
  template <typename View>
  static std::shared_ptr<View> make(std::shared_ptr<platform::Annotation> annotation,
                                    std::string reuseIdentifier) {
    auto view = std::make_shared<View>(std::move(annotation), std::move(reuseIdentifier));
    view->setupSubviews();
    return view;
  }

  KVOPointMapAnnotationView(std::shared_ptr<platform::Annotation> annotation,
                            std::string reuseIdentifier);

  /// Stores the annotation and, for a RouteMapAnnotation, binds it: its image, the bottom
  /// centre on the coordinate, configure(), and a new observation of its coordinate.
  void setAnnotation(std::shared_ptr<platform::Annotation> annotation) override;

  virtual void setupSubviews() {}
  virtual void configure(const RouteMapAnnotation& annotation) {}

 private:
  void bindAnnotation();

  platform::AnnotationObservation kvoToken_;
};

/// The point marker: one line of text.
class PointMapAnnotationView : public KVOPointMapAnnotationView {
 public:
  PointMapAnnotationView(std::shared_ptr<platform::Annotation> annotation,
                         std::string reuseIdentifier);

  const std::shared_ptr<platform::Label>& descriptionLabel() const { return descriptionLabel_; }

  void setupSubviews() override;
  void configure(const RouteMapAnnotation& annotation) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::Label> descriptionLabel_;
};

/// The maximum-value marker: a title over a description.
class MaxValueMapAnnotationView : public KVOPointMapAnnotationView {
 public:
  MaxValueMapAnnotationView(std::shared_ptr<platform::Annotation> annotation,
                            std::string reuseIdentifier);

  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::Label>& descriptionLabel() const { return descriptionLabel_; }

  void setupSubviews() override;
  void configure(const RouteMapAnnotation& annotation) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Label> descriptionLabel_;
};

}  // namespace trellium
