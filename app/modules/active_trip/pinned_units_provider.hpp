#pragma once

// PinnedUnitsProvider: a units provider whose unit system can be held for the span of one
// update, so that a fix that turns a needle, writes two readouts, places two markers and rolls
// two odometers reads the units setting once instead of once per number.
//
// Design note.
//  1. Unpinned it answers exactly as the provider it wraps (the setting is read on every call).
//  2. While a Pin lasts, the unit system is read from the wrapped provider at most once, on
//     first use; units() and factors() (the factors of that system) answer from it. Pins nest:
//     the outermost one's end forgets.
//  3. The texts and format() are the wrapped provider's: they are not on the per-fix path of the
//     speedometers, which convert with factors() and write with format().

#include <memory>
#include <optional>

#include "tracking/units_provider.hpp"

namespace korvane {

class PinnedUnitsProvider final : public trellium::IUnitsProvider {
 public:
  /// `base` must not be null.
  explicit PinnedUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> base);

  /// Holds the unit system from its construction to its end.
  class Pin {
   public:
    explicit Pin(PinnedUnitsProvider& provider);
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

   private:
    PinnedUnitsProvider& provider_;
    bool outermost_;
  };

  trellium::Units units() const override;
  trellium::UnitFactors factors() const override;
  std::string speedUnitTitle() const override { return base_->speedUnitTitle(); }
  std::string distanceUnitTitle() const override { return base_->distanceUnitTitle(); }
  std::string speedText(double metresPerSecond, int fractionDigits,
                        std::string_view separator) const override {
    return base_->speedText(metresPerSecond, fractionDigits, separator);
  }
  std::string distanceText(double metres, int fractionDigits,
                           std::string_view separator) const override {
    return base_->distanceText(metres, fractionDigits, separator);
  }
  std::string elevationText(double metres, int fractionDigits,
                            std::string_view separator) const override {
    return base_->elevationText(metres, fractionDigits, separator);
  }
  std::string format(double value, int fractionDigits, std::string_view separator,
                     std::string_view unit) const override {
    return base_->format(value, fractionDigits, separator, unit);
  }

 private:
  std::shared_ptr<const trellium::IUnitsProvider> base_;
  bool pinned_ = false;
  mutable std::optional<trellium::Units> units_;  // read once while pinned
};

}  // namespace korvane
