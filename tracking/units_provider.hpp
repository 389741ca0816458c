#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/number_formatter.hpp"
#include "tracking/units.hpp"

namespace trellium {

/// The one setting the unit provider reads: the unit system the user chose. The app's settings
/// facade implements it.
class IUnitsSettings {
 public:
  virtual ~IUnitsSettings() = default;
  virtual Units speedUnitType() const = 0;
};

/// Converts SI values into the user's unit system and writes them with the unit's title.
class IUnitsProvider {
 public:
  virtual ~IUnitsProvider() = default;

  /// The unit system in force now (read from the settings on every call).
  virtual Units units() const = 0;

  /// The factors of the unit system in force now.
  virtual UnitFactors factors() const = 0;

  /// The localised unit titles of the unit system in force now ("km/h", "km").
  virtual std::string speedUnitTitle() const = 0;
  virtual std::string distanceUnitTitle() const = 0;

  /// The converted value, `separator`, then the unit title: speedText(10, 1, " ") with km is
  /// "36.0 km/h".
  virtual std::string speedText(double metresPerSecond, int fractionDigits,
                                std::string_view separator) const = 0;
  virtual std::string distanceText(double metres, int fractionDigits,
                                   std::string_view separator) const = 0;
  virtual std::string elevationText(double metres, int fractionDigits,
                                    std::string_view separator) const = 0;

  /// An already converted value with exactly `fractionDigits` digits, cut toward zero, in the
  /// locale's separators, then `separator` and `unit`.
  virtual std::string format(double value, int fractionDigits, std::string_view separator,
                             std::string_view unit) const = 0;
};

/// Reads the unit system from the settings on every call, so a change applies to the next value.
///
/// Thread-safe (the period report formats on a background queue): the number formatters are
/// immutable once made and are kept per fraction-digit count in a map guarded by a mutex.
class UnitsProvider final : public IUnitsProvider {
 public:
  /// `settings` must not be null (a null one stops the program). The locale gives the number
  /// separators; the table the unit titles.
  explicit UnitsProvider(std::shared_ptr<const IUnitsSettings> settings,
                         platform::Locale locale = platform::Locale::current());
  /// The same with the unit titles of `table`.
  UnitsProvider(std::shared_ptr<const IUnitsSettings> settings, platform::Locale locale,
                const platform::LocalizationTable& table);

  Units units() const override;
  UnitFactors factors() const override;
  std::string speedUnitTitle() const override;
  std::string distanceUnitTitle() const override;
  std::string speedText(double metresPerSecond, int fractionDigits,
                        std::string_view separator) const override;
  std::string distanceText(double metres, int fractionDigits,
                           std::string_view separator) const override;
  std::string elevationText(double metres, int fractionDigits,
                            std::string_view separator) const override;
  std::string format(double value, int fractionDigits, std::string_view separator,
                     std::string_view unit) const override;

  const std::shared_ptr<const IUnitsSettings>& settings() const { return settings_; }

 private:
  const platform::NumberFormatter& formatter(int fractionDigits) const;

  // The localised titles of one unit system.
  struct Titles {
    std::string speed;
    std::string distance;
    std::string elevation;
  };
  // Looked up once at construction, not per text: every read-out asks for them each second.
  const Titles& titles(Units units) const;

  std::shared_ptr<const IUnitsSettings> settings_;
  platform::Locale locale_;
  std::array<Titles, kAllUnits.size()> titles_;  // by the units' raw value

  mutable std::mutex formattersMutex_;                           // guards formatters_
  mutable std::map<int, platform::NumberFormatter> formatters_;  // by fraction digits
};

}  // namespace trellium
