/*
 * Pairs the labels of a unit system with the factors trellium::unitFactors gives for that same
 * system, so a column's heading and its numbers agree.
 */
#include "app/services/export/csv_export_measure_info_description.hpp"

namespace korvane {

CSVExportMeasureInfoDescription CSVExportMeasureInfoDescription::forUnits(trellium::Units units) {
  const trellium::UnitFactors factors = trellium::unitFactors(units);
  switch (units) {
    case trellium::Units::si:
      return {"m", "m/s", "meters", factors.distance, factors.speed, factors.elevation};
    case trellium::Units::km:
      return {"km", "km/h", "meters", factors.distance, factors.speed, factors.elevation};
    case trellium::Units::miles:
      return {"mi", "mph", "ft", factors.distance, factors.speed, factors.elevation};
    case trellium::Units::knots:
      break;
  }
  // Knots breaks out to here, so a value outside the enumerators also gets a result.
  return {"nm", "knots", "ft", factors.distance, factors.speed, factors.elevation};
}

}  // namespace korvane
