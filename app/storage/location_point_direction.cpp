/*
 * Turns a point's heading into one of eight compass directions and looks up the text for it in the
 * caller's localization table.
 */
#include "app/storage/location_point_direction.hpp"

#include "tracking/compass_directions_enum.hpp"

namespace korvane {

std::string localizedDirection(const trellium::LocationPoint& point,
                               const platform::LocalizationTable& table) {
  using D = trellium::CompassDirectionsEnum;
  // This key stays in place for D::unknown and for a value that matches no case, so the lookup
  // below gets a key on every path.
  const char* key = "CompassDirections__N/A";
  switch (trellium::compassDirection(point.heading())) {
    case D::N:
      key = "CompassDirections__N";
      break;
    case D::NE:
      key = "CompassDirections__NE";
      break;
    case D::E:
      key = "CompassDirections__E";
      break;
    case D::SE:
      key = "CompassDirections__SE";
      break;
    case D::S:
      key = "CompassDirections__S";
      break;
    case D::SW:
      key = "CompassDirections__SW";
      break;
    case D::W:
      key = "CompassDirections__W";
      break;
    case D::NW:
      key = "CompassDirections__NW";
      break;
    case D::unknown:
      break;
  }
  return table.localized(key);
}

}  // namespace korvane
