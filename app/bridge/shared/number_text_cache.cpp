/*
 * Reuses one text while the units object and the shown digits stay the same: at one fraction
 * digit, 12.31 and 12.38 share a text.
 */
#include "app/bridge/shared/number_text_cache.hpp"

#include "app/core/shown_digits.hpp"

namespace korvane {

const std::string& NumberTextCache::text(const trellium::IUnitsProvider& units, double value) {
  const std::optional<std::int64_t> digits = ShownDigits::of(value, fractionDigits_);
  if (!digits || digits != digits_ || &units != units_) {
    text_ = units.format(value, fractionDigits_, "", "");
    digits_ = digits;
    units_ = &units;
  }
  return text_;
}

}  // namespace korvane
