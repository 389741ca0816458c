/*
 * Writes SI values as text in the user's unit system: the setting is read, the value multiplied by
 * that system's factor, and format() joins number, separator and title. Titles for all unit
 * systems are loaded in the constructor and not changed afterwards, so they are read without a
 * lock. Number formatters are made on first use and shared between calls under a mutex.
 */
#include "tracking/units_provider.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/localization/localization.hpp"

namespace trellium {

UnitsProvider::UnitsProvider(std::shared_ptr<const IUnitsSettings> settings,
                             platform::Locale locale)
    : UnitsProvider(std::move(settings), std::move(locale), platform::LocalizationTable::main()) {}

// The table is only used while the constructor runs and no reference to it is kept, so later texts
// come from the stored titles.
UnitsProvider::UnitsProvider(std::shared_ptr<const IUnitsSettings> settings,
                             platform::Locale locale, const platform::LocalizationTable& table)
    : settings_(std::move(settings)), locale_(std::move(locale)) {
  if (!settings_) platform::fatalError("UnitsProvider needs the user settings");
  for (const Units units : kAllUnits) {
    // The raw value is the index here and in titles(), so the two must stay in step. The three
    // strings follow the field order of Titles: speed, distance, elevation.
    titles_[static_cast<std::size_t>(rawValue(units))] = {
        speedTitle(units, table), distanceTitle(units, table), elevationTitle(units, table)};
  }
}

// Returns a reference into titles_, valid as long as the provider lives.
const UnitsProvider::Titles& UnitsProvider::titles(Units units) const {
  const std::int64_t raw = rawValue(units);
  if (raw < 0 || raw >= static_cast<std::int64_t>(titles_.size())) {
    platform::fatalError("Units value out of range: " + std::to_string(raw));
  }
  return titles_[static_cast<std::size_t>(raw)];
}

Units UnitsProvider::units() const {
  return settings_->speedUnitType();
}

UnitFactors UnitsProvider::factors() const {
  return unitFactors(units());
}

std::string UnitsProvider::speedUnitTitle() const {
  return titles(units()).speed;
}

std::string UnitsProvider::distanceUnitTitle() const {
  return titles(units()).distance;
}

std::string UnitsProvider::speedText(double metresPerSecond, int fractionDigits,
                                     std::string_view separator) const {
  // Read once, so that the factor and the title belong to the same unit system even if the setting
  // changes during the call.
  const Units current = units();
  return format(metresPerSecond * unitFactors(current).speed, fractionDigits, separator,
                titles(current).speed);
}

std::string UnitsProvider::distanceText(double metres, int fractionDigits,
                                        std::string_view separator) const {
  // One read again serves both factor and title; with km, 1500 m is passed on as 1.5.
  const Units current = units();
  return format(metres * unitFactors(current).distance, fractionDigits, separator,
                titles(current).distance);
}

std::string UnitsProvider::elevationText(double metres, int fractionDigits,
                                         std::string_view separator) const {
  const Units current = units();
  // With miles, 100 m becomes 328.084, which zero fraction digits cut to 328.
  return format(metres * unitFactors(current).elevation, fractionDigits, separator,
                titles(current).elevation);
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
  // The key is the clamped count, so requests for -3 and 0 digits share one entry. Looking first
  // avoids building a formatter that is already there.
  auto found = formatters_.find(fractionDigits);
  if (found == formatters_.end()) {
    // A std::map does not move its entries when others are added, so references handed out earlier
    // stay valid.
    found = formatters_.emplace(fractionDigits, platform::NumberFormatter(locale_, fractionDigits))
                .first;
  }
  // Entries are never replaced or removed and a formatter is immutable, so the caller formats
  // outside the lock.
  return found->second;
}

}  // namespace trellium
