#pragma once

#include <string>

#include "tracking/units.hpp"

namespace korvane {

/// The unit labels and factors of one CSV export. Immutable.
class CSVExportMeasureInfoDescription {
 public:
  CSVExportMeasureInfoDescription(std::string distance, std::string speed, std::string accuracy,
                                  double multDistance, double multSpeed, double multElevation)
      : distance(std::move(distance)),
        speed(std::move(speed)),
        accuracy(std::move(accuracy)),
        multDistance(multDistance),
        multSpeed(multSpeed),
        multElevation(multElevation) {}

  /// The labels of a unit system with the unit provider's factors:
  ///   si     m   m/s    meters   |  km     km  km/h   meters
  ///   miles  mi  mph    ft       |  knots  nm  knots  ft
  static CSVExportMeasureInfoDescription forUnits(trellium::Units units);

  const std::string distance;  // distance unit label
  const std::string speed;     // speed unit label
  const std::string accuracy;  // length unit label of the accuracy and altitude columns
  const double multDistance;   // display units per metre
  const double multSpeed;      // display units per metre per second
  const double multElevation;  // display units per metre
};

}  // namespace korvane
