/*
 * Turns a point's heading into display text in three steps: the tracking code picks a compass
 * direction, keyOf() maps it to a localisation key, and localized() supplies the text.
 */
#include "app/kit/location_point_direction.hpp"

#include "tracking/compass_directions_enum.hpp"

namespace korvane {

namespace {

LocalizationKey keyOf(trellium::CompassDirectionsEnum direction) {
  using D = trellium::CompassDirectionsEnum;
  switch (direction) {
    case D::N:
      return LocalizationKey::compassDirectionsN;
    case D::NE:
      return LocalizationKey::compassDirectionsNE;
    case D::E:
      return LocalizationKey::compassDirectionsE;
    case D::SE:
      return LocalizationKey::compassDirectionsSE;
    case D::S:
      return LocalizationKey::compassDirectionsS;
    case D::SW:
      return LocalizationKey::compassDirectionsSW;
    case D::W:
      return LocalizationKey::compassDirectionsW;
    case D::NW:
      return LocalizationKey::compassDirectionsNW;
    // Unknown leaves the switch for the not-available key below, as would a value that matches no
    // case, so a caller gets a key whatever the heading.
    case D::unknown:
      break;
  }
  return LocalizationKey::compassDirectionsNA;
}

}  // namespace

LocalizationKey directionKey(const trellium::LocationPoint& point) {
  return keyOf(trellium::compassDirection(point.heading()));
}

std::string localizedDirection(const trellium::LocationPoint& point) {
  return localized(directionKey(point));
}

}  // namespace korvane
