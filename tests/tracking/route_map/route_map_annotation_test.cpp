/*
 * Checks where a marker's image or label stands relative to its coordinate, and when a label view
 * picks up new text. The marker's type carries the anchor and the text. Setting a new type alone
 * leaves the label as it was; the view reads the type again when the annotation's coordinate is
 * assigned, even to the same value. The first test builds plain image views directly, while the
 * later ones attach an annotation to a label view and then change the annotation behind it.
 */
#include "tracking/route_map/route_map_annotation.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "tracking/route_map/route_map_annotation_views.hpp"

namespace trellium {
namespace {

using platform::AttributedString;
using platform::Point;

// The image's width and height differ, so the size check in AnchorTable would notice if the two
// were swapped.
std::shared_ptr<RouteMapAnnotation> marker(RouteMapAnnotationType type) {
  return std::make_shared<RouteMapAnnotation>(platform::Coordinate2D{47.37, 8.54}, 0,
                                              std::move(type), platform::Image::blank(20, 30));
}

TEST(RouteMapAnnotationViewTest, AnchorTable) {
  struct Row {
    RouteMapAnnotationType type;
    Point anchor;
    const char* why;
  };
  const Row rows[] = {
      {RouteMapAnnotationType::start({0, 1}), {0, 1}, "a flag's bottom-left on the coordinate"},
      {RouteMapAnnotationType::finish({0.2, 0.9}), {0.2, 0.9}, "any anchor the owner names"},
      {RouteMapAnnotationType::location(true), {0.5, 0.5}, "a turning marker turns on its centre"},
      {RouteMapAnnotationType::location(false), {0.5, 1}, "a still one stands on its foot"},
      {RouteMapAnnotationType::point(AttributedString("x")), {0.5, 0.5}, "labels: unchanged"},
  };
  for (const Row& row : rows) {
    const RouteMapAnnotationView view(marker(row.type), row.type.textualDescription());
    EXPECT_EQ(view.layer()->anchorPoint(), row.anchor) << row.why;
    EXPECT_EQ(view.bounds().size, (platform::Size{20, 30})) << "sized to the image";
  }
  // Reuse identifiers tell the flags and their anchors apart.
  EXPECT_NE(RouteMapAnnotationType::start({0, 1}).textualDescription(),
            RouteMapAnnotationType::finish({0, 1}).textualDescription());
  // Same flag, different anchor: with equal identifiers a view set up for {0, 1} could be reused
  // for a flag that needs {0.5, 1}.
  EXPECT_NE(RouteMapAnnotationType::start({0, 1}).textualDescription(),
            RouteMapAnnotationType::start({0.5, 1}).textualDescription());
  EXPECT_EQ(RouteMapAnnotationType::location(true).textualDescription(), "location");
}

class LabelViewTest : public ::testing::Test {
 protected:
  platform::testing::TaskEnvironment environment;
};

TEST_F(LabelViewTest, NewTextShowsWhenTheCoordinateIsAssigned) {
  const auto point = marker(RouteMapAnnotationType::point(AttributedString("12 km/h")));
  // Made without an annotation, so the text checked below can come only from setAnnotation().
  const auto view = KVOPointMapAnnotationView::make<PointMapAnnotationView>(nullptr, "point");
  view->setAnnotation(point);
  EXPECT_EQ(view->descriptionLabel()->attributedText().string(), "12 km/h");
  EXPECT_EQ(view->layer()->anchorPoint(), (Point{0.5, 1})) << "bottom centre on the coordinate";

  point->setType(RouteMapAnnotationType::point(AttributedString("30 km/h")));
  EXPECT_EQ(view->descriptionLabel()->attributedText().string(), "12 km/h") << "not yet";
  point->setCoordinate(point->coordinate());  // the same coordinate again is enough
  EXPECT_EQ(view->descriptionLabel()->attributedText().string(), "30 km/h");

  // A point view takes no text from a maximum-value type.
  point->setType(RouteMapAnnotationType::maxPoint(AttributedString("Max"), AttributedString("9")));
  // The assignment makes the view read its type again, so the next check shows that the new type
  // was looked at and passed over, not merely left unread.
  point->setCoordinate(point->coordinate());
  EXPECT_EQ(view->descriptionLabel()->attributedText().string(), "30 km/h");
}

TEST_F(LabelViewTest, ReassigningTheAnnotationStopsUpdatesFromTheOldOne) {
  const auto first =
      marker(RouteMapAnnotationType::maxPoint(AttributedString("Max"), AttributedString("80")));
  const auto second =
      marker(RouteMapAnnotationType::maxPoint(AttributedString("Max"), AttributedString("95")));
  const auto view = KVOPointMapAnnotationView::make<MaxValueMapAnnotationView>(nullptr, "maxPoint");
  view->setFrame(platform::Rect::make(0, 0, 80, 44));
  view->setAnnotation(first);
  view->setAnnotation(second);
  EXPECT_EQ(view->descriptionLabel()->attributedText().string(), "95");
  first->setType(RouteMapAnnotationType::maxPoint(AttributedString("Max"), AttributedString("1")));
  // The same trigger as in the test above: a view still listening to the first annotation would
  // now show 1.
  first->setCoordinate(first->coordinate());
  EXPECT_EQ(view->descriptionLabel()->attributedText().string(), "95");
  EXPECT_EQ(view->titleLabel()->attributedText().string(), "Max");
  EXPECT_EQ(view->bounds().size, (platform::Size{80, 44})) << "a sized view keeps its size";
  view->layoutSubviews();
  // Both labels keep 5 free at the sides: 80 - 2 x 5 = 70. The title ends at 6 + 14 = 20, where
  // the value begins, and the value takes the remaining height, 44 - 20 = 24.
  EXPECT_EQ(view->titleLabel()->frame(), platform::Rect::make(5, 6, 70, 14));
  EXPECT_EQ(view->descriptionLabel()->frame(), platform::Rect::make(5, 20, 70, 24));
}

}  // namespace
}  // namespace trellium
