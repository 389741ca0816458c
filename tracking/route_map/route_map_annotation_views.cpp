/*
 * Draws route map markers as an image with an anchor, or as an image with labels on top. The plain
 * view takes everything from its annotation while it is built. A labelled view is built first,
 * gets its labels in setupSubviews(), and is bound by setAnnotation(), which fills the labels
 * through configure() and starts observing the coordinate. From then on each coordinate assignment
 * runs configure() again, which reads the texts from the annotation's type at that moment.
 */
#include "tracking/route_map/route_map_annotation_views.hpp"

#include "platform/ui/layout_constraint.hpp"

namespace trellium {
namespace {

constexpr double kAnnotationSideInset = 5;     // points between a label and the marker's sides
constexpr double kAnnotationTitleTop = 6;      // points above the maximum-value title
constexpr double kAnnotationTitleHeight = 14;  // points

std::shared_ptr<platform::Label> makeAnnotationLabel() {
  auto label = std::make_shared<platform::Label>();
  // The constraints made in setupSubviews() place the label; constraints derived from its
  // autoresizing mask would conflict with them.
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setTextAlignment(platform::TextAlignment::center);
  return label;
}

}  // namespace

RouteMapAnnotationView::RouteMapAnnotationView(std::shared_ptr<platform::Annotation> annotation,
                                               std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
  // The parameter has been moved into the base by now, so the annotation is read back from there.
  // For another kind of annotation the view keeps the base's anchor and image.
  const auto* marker = dynamic_cast<const RouteMapAnnotation*>(this->annotation().get());
  if (marker == nullptr) return;
  switch (marker->type().kind) {
    case RouteMapAnnotationType::Case::start:
    case RouteMapAnnotationType::Case::finish:
      layer()->setAnchorPoint(marker->type().anchorPoint);
      break;
    case RouteMapAnnotationType::Case::location:
      // The view's transform pivots on this anchor. RouteMapView::updateHeading() turns the view
      // when the marker rotates, and with the centre as pivot the middle of the image stays on the
      // coordinate throughout.
      layer()->setAnchorPoint(marker->type().shouldRotate ? platform::Point{0.5, 0.5}
                                                          : platform::Point{0.5, 1.0});
      break;
    case RouteMapAnnotationType::Case::point:
    case RouteMapAnnotationType::Case::maxPoint:
      break;
  }
  setImage(marker->image());
}

KVOPointMapAnnotationView::KVOPointMapAnnotationView(
    std::shared_ptr<platform::Annotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {}

void KVOPointMapAnnotationView::setAnnotation(std::shared_ptr<platform::Annotation> annotation) {
  // The base stores the annotation first, because bindAnnotation() reads it back through
  // annotation().
  AnnotationView::setAnnotation(std::move(annotation));
  bindAnnotation();
}

void KVOPointMapAnnotationView::bindAnnotation() {
  const auto marker = std::dynamic_pointer_cast<RouteMapAnnotation>(annotation());
  if (!marker) return;
  setImage(marker->image());
  layer()->setAnchorPoint(platform::Point{0.5, 1.0});
  // Fills the labels straight away, since the observation below reports only later assignments of
  // the coordinate.
  configure(*marker);
  // The earlier observation ends before the new one begins, so a reused view does not go on
  // showing the texts of its former marker.
  kvoToken_.invalidate();
  // Both captures are weak, so the observation keeps neither the view nor the marker alive.
  // weak_from_this() gives a usable pointer only when a shared_ptr already owns the view, which is
  // why binding cannot happen in the constructor.
  kvoToken_ = marker->observeCoordinate([weakView = std::weak_ptr<platform::View>(weak_from_this()),
                                         weakMarker = std::weak_ptr<RouteMapAnnotation>(marker)] {
    // The static cast holds because the pointer was taken from this very object; if the view is
    // gone, lock() gives null and the cast keeps it null.
    const auto view = std::static_pointer_cast<KVOPointMapAnnotationView>(weakView.lock());
    const auto observed = weakMarker.lock();
    if (view && observed) view->configure(*observed);
  });
}

PointMapAnnotationView::PointMapAnnotationView(std::shared_ptr<platform::Annotation> annotation,
                                               std::string reuseIdentifier)
    : KVOPointMapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      descriptionLabel_(makeAnnotationLabel()) {}

void PointMapAnnotationView::setupSubviews() {
  addSubview(descriptionLabel_);
  // The label fills the view's height and leaves 5 points free at each side; the trailing constant
  // is negative because it is measured inwards from the right edge.
  platform::LayoutConstraint::activate({
      descriptionLabel_->topAnchor().constraint(topAnchor()),
      descriptionLabel_->leadingAnchor().constraint(leadingAnchor(), kAnnotationSideInset),
      descriptionLabel_->trailingAnchor().constraint(trailingAnchor(), -kAnnotationSideInset),
      descriptionLabel_->bottomAnchor().constraint(bottomAnchor()),
  });
}

void PointMapAnnotationView::configure(const RouteMapAnnotation& annotation) {
  // A marker of another case leaves the label's text as it was.
  if (annotation.type().kind != RouteMapAnnotationType::Case::point) return;
  descriptionLabel_->setAttributedText(annotation.type().description);
}

void PointMapAnnotationView::layoutSubviews() {
  const platform::Rect area = bounds();
  // The same place as the constraints give: in a view 80 points wide the label starts at 5 and is
  // 70 wide.
  descriptionLabel_->setFrame(platform::Rect::make(area.minX() + kAnnotationSideInset, area.minY(),
                                                   area.width() - 2 * kAnnotationSideInset,
                                                   area.height()));
}

MaxValueMapAnnotationView::MaxValueMapAnnotationView(
    std::shared_ptr<platform::Annotation> annotation, std::string reuseIdentifier)
    : KVOPointMapAnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      titleLabel_(makeAnnotationLabel()),
      descriptionLabel_(makeAnnotationLabel()) {}

void MaxValueMapAnnotationView::setupSubviews() {
  addSubview(titleLabel_);
  addSubview(descriptionLabel_);
  // The vertical chain runs from the view's top through the fixed-height title to the description,
  // which has no height of its own and takes what remains down to the bottom.
  platform::LayoutConstraint::activate({
      titleLabel_->topAnchor().constraint(topAnchor(), kAnnotationTitleTop),
      titleLabel_->leadingAnchor().constraint(leadingAnchor(), kAnnotationSideInset),
      titleLabel_->trailingAnchor().constraint(trailingAnchor(), -kAnnotationSideInset),
      titleLabel_->heightAnchor().constraint(kAnnotationTitleHeight),
      descriptionLabel_->topAnchor().constraint(titleLabel_->bottomAnchor()),
      descriptionLabel_->leadingAnchor().constraint(leadingAnchor(), kAnnotationSideInset),
      descriptionLabel_->trailingAnchor().constraint(trailingAnchor(), -kAnnotationSideInset),
      descriptionLabel_->bottomAnchor().constraint(bottomAnchor()),
  });
}

void MaxValueMapAnnotationView::configure(const RouteMapAnnotation& annotation) {
  // Only this case carries both a title and a description; for others the labels stay unchanged.
  if (annotation.type().kind != RouteMapAnnotationType::Case::maxPoint) return;
  titleLabel_->setAttributedText(annotation.type().title);
  descriptionLabel_->setAttributedText(annotation.type().description);
}

void MaxValueMapAnnotationView::layoutSubviews() {
  // The constraints above, worked out: the title in a strip at the top, the description below.
  const platform::Rect area = bounds();
  const double width = area.width() - 2 * kAnnotationSideInset;
  // In a view of 100 by 50 points the title spans 6 to 20 and the description 20 to 50, both 90
  // wide. The description has room only in a view taller than 20 points.
  const double descriptionTop = area.minY() + kAnnotationTitleTop + kAnnotationTitleHeight;
  titleLabel_->setFrame(platform::Rect::make(area.minX() + kAnnotationSideInset,
                                             area.minY() + kAnnotationTitleTop, width,
                                             kAnnotationTitleHeight));
  descriptionLabel_->setFrame(platform::Rect::make(
      area.minX() + kAnnotationSideInset, descriptionTop, width, area.maxY() - descriptionTop));
}

}  // namespace trellium
