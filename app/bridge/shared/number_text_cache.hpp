#pragma once

// NumberTextCache: a number the units provider writes cut toward zero at a fixed count of
// fraction digits, formatted again only when the digits it shows change. The widget payloads
// are built every second and the distance shown changes far less often than that.

#include <cstdint>
#include <optional>
#include <string>

#include "tracking/units_provider.hpp"

namespace korvane {

class NumberTextCache {
 public:
  explicit NumberTextCache(int fractionDigits) : fractionDigits_(fractionDigits) {}

  /// units.format(value, fractionDigits, "", "").
  const std::string& text(const trellium::IUnitsProvider& units, double value);

 private:
  int fractionDigits_;
  const trellium::IUnitsProvider* units_ = nullptr;  // the formatter `text_` came from
  std::optional<std::int64_t> digits_;               // what `text_` shows; nothing: unknown
  std::string text_;
};

}  // namespace korvane
