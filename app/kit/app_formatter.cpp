#include "app/kit/app_formatter.hpp"

#include <algorithm>

#include "app/kit/device_family.hpp"
#include "app/kit/kit_assets.hpp"
#include "platform/ui/screen.hpp"

namespace korvane {

namespace {

constexpr double kReferenceScreenHeight = 812;  // points: sizes are designed for this screen

}  // namespace

double AppFormatter::screenScale() {
  return mainScreen().scale();
}

platform::AttributedString AppFormatter::valueText(std::string_view text, std::string_view fontName,
                                                   double valueSize, double unitSize,
                                                   Scaling scaling) {
  const platform::Rect b = mainScreen().bounds();
  return valueText(text, fontName, valueSize, unitSize, scaling, std::max(b.width(), b.height()));
}

platform::AttributedString AppFormatter::valueText(std::string_view text, std::string_view fontName,
                                                   double valueSize, double unitSize,
                                                   Scaling scaling, double screenLongerSide) {
  if (scaling == Scaling::toScreen) {
    const double factor = screenLongerSide / kReferenceScreenHeight;
    valueSize = std::min(valueSize, valueSize * factor);
    unitSize = std::min(unitSize, unitSize * factor);
  }
  platform::TextAttributes unit;
  unit.font = appFontIfPresent(fontName, unitSize);
  platform::TextAttributes value;
  value.font = appFontIfPresent(fontName, valueSize);
  if (!value.font || !unit.font) return platform::AttributedString(text);
  // Made in the unit's font from the start: one run to split, not a second pass over the text.
  platform::AttributedString result(text, unit);
  result.addAttributes(value, numberRanges(text));
  return result;
}

}  // namespace korvane
