#include "tracking/units_provider.hpp"

#include <algorithm>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace trellium {

UnitsProvider::UnitsProvider(std::shared_ptr<const IUnitsSettings> settings,
                             platform::Locale locale, const platform::LocalizationTable& table)
    : settings_(std::move(settings)), locale_(std::move(locale)), table_(table) {
  if (!settings_) platform::fatalError("UnitsProvider needs the user settings");
}

Units UnitsProvider::units() const {
  return settings_->speedUnitType();
}

UnitFactors UnitsProvider::factors() const {
  return unitFactors(units());
}

std::string UnitsProvider::speedUnitTitle() const {
  return speedTitle(units(), table_);
}

std::string UnitsProvider::distanceUnitTitle() const {
  return distanceTitle(units(), table_);
}

std::string UnitsProvider::speedText(double metresPerSecond, int fractionDigits,
                                     std::string_view separator) const {
  const Units current = units();
  return format(metresPerSecond * unitFactors(current).speed, fractionDigits, separator,
                speedTitle(current, table_));
}

std::string UnitsProvider::distanceText(double metres, int fractionDigits,
                                        std::string_view separator) const {
  const Units current = units();
  return format(metres * unitFactors(current).distance, fractionDigits, separator,
                distanceTitle(current, table_));
}

std::string UnitsProvider::elevationText(double metres, int fractionDigits,
                                         std::string_view separator) const {
  const Units current = units();
  return format(metres * unitFactors(current).elevation, fractionDigits, separator,
                elevationTitle(current, table_));
}

std::string UnitsProvider::format(double value, int fractionDigits, std::string_view separator,
                                  std::string_view unit) const {
  std::string text = formatter(fractionDigits).string(value);
  text.append(separator);
  text.append(unit);
  return text;
}

const platform::NumberFormatter& UnitsProvider::formatter(int fractionDigits) const {
  // The formatter's own limits, so that odd requests cannot grow the map without bound.
  fractionDigits = std::clamp(fractionDigits, 0, 100);
  std::lock_guard lock(formattersMutex_);  // guards formatters_
  auto found = formatters_.find(fractionDigits);
  if (found == formatters_.end()) {
    found = formatters_.emplace(fractionDigits, platform::NumberFormatter(locale_, fractionDigits))
                .first;
  }
  // Entries are never replaced or removed and a formatter is immutable, so the caller formats
  // outside the lock.
  return found->second;
}

}  // namespace trellium
