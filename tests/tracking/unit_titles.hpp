#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/localization/localization.hpp"

namespace trellium::testing {

/// Unit titles of the tests' own, so expected texts do not follow the shipped table's wording.
inline const platform::LocalizationTable& unitTitles() {
  static const platform::LocalizationTable table(std::map<std::string, std::string, std::less<>>{
      {"Units__SpeedSi", "m/s"},
      {"Units__SpeedKm", "km/h"},
      {"Units__SpeedMiles", "mph"},
      {"Units__SpeedKnots", "kn"},
      {"Units__DistanceSi", "m"},
      {"Units__DistanceKm", "km"},
      {"Units__DistanceMiles", "mi"},
      {"Units__DistanceKnots", "nmi"},
      {"Units__ElevationM", "m"},
      {"Units__ElevationFt", "ft"},
  });
  return table;
}

}  // namespace trellium::testing
