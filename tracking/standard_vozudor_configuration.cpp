/*
 * Assembles the fixed filter and modifier chains, sharing one logger between the links that take
 * it.
 */
#include "tracking/standard_vozudor_configuration.hpp"

#include <vector>

#include "tracking/location_point_calculator.hpp"
#include "tracking/vozudor_filters.hpp"
#include "tracking/vozudor_modifiers.hpp"

namespace trellium {

std::shared_ptr<SmartLocationVozudorConfiguration> makeStandardVozudorConfiguration(
    std::shared_ptr<ILogWriter> logger) {
  // Modifiers run in list order, so the heading modifier gets a point the other two have already
  // handled; reordering the list changes its input.
  return std::make_shared<SmartLocationVozudorConfiguration>(
      2,
      std::vector<std::shared_ptr<ISmartLocationVozudorFilter>>{
          std::make_shared<LastRepeatVozudorFilter>(logger)},
      std::vector<std::shared_ptr<ISmartLocationVozudorModifier>>{
          std::make_shared<AccuracyVozudorModifier>(logger),
          std::make_shared<PointTypeVozudorModifier>(logger),
          std::make_shared<HeadingVozudorModifier>(std::make_shared<LocationPointCalculator>())});
}

}  // namespace trellium
