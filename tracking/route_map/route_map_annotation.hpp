#pragma once

#include <memory>
#include <string>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/maps/annotation.hpp"

namespace trellium {

/// What a route map marker is, with its anchor or its texts.
struct RouteMapAnnotationType {
  enum class Case { location, start, finish, point, maxPoint };

  Case kind = Case::location;
  bool shouldRotate = false;               // location: the marker turns with the heading
  platform::Point anchorPoint;             // start, finish: unit coordinates of the image
  platform::AttributedString title;        // maxPoint
  platform::AttributedString description;  // point, maxPoint

  static RouteMapAnnotationType location(bool shouldRotate);
  static RouteMapAnnotationType start(platform::Point anchorPoint);
  static RouteMapAnnotationType finish(platform::Point anchorPoint);
  static RouteMapAnnotationType point(platform::AttributedString description);
  static RouteMapAnnotationType maxPoint(platform::AttributedString title,
                                         platform::AttributedString description);

  /// The case and its anchor point for flags ("start(anchorPoint: (0.0, 1.0))"), the case alone
  /// otherwise: reuse identifiers are made from it.
  std::string textualDescription() const;

  bool operator==(const RouteMapAnnotationType&) const = default;
};

/// One marker of a route map: the user, a flag, the point marker or the maximum-value marker.
/// Every assignment of its coordinate is announced to its observers (platform::Annotation).
class RouteMapAnnotation : public platform::Annotation {
 public:
  RouteMapAnnotation(platform::Coordinate2D coordinate, double heading, RouteMapAnnotationType type,
                     std::shared_ptr<const platform::Image> image);

  platform::Coordinate2D coordinate() const override { return coordinate_; }
  void setCoordinate(platform::Coordinate2D coordinate);

  double heading() const { return heading_; }  // degrees; the user marker's, 0 for the others
  void setHeading(double heading) { heading_ = heading; }
  const RouteMapAnnotationType& type() const { return type_; }
  void setType(RouteMapAnnotationType type) { type_ = std::move(type); }
  const std::shared_ptr<const platform::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const platform::Image> image) { image_ = std::move(image); }

 private:
  platform::Coordinate2D coordinate_;  // degrees
  double heading_;
  RouteMapAnnotationType type_;
  std::shared_ptr<const platform::Image> image_;
};

}  // namespace trellium
