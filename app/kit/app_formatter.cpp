/*
 * Builds read-out texts in which numbers and units differ in size. Both shorter valueText()
 * overloads end in the one taking a Scaling, which settles the sizes, looks up the two fonts and
 * lays the value font over the number runs. Nothing is kept between calls.
 */
#include "app/kit/app_formatter.hpp"

#include <algorithm>

#include "app/kit/kit_assets.hpp"
#include "platform/ui/screen.hpp"

namespace korvane {

namespace {

constexpr double kReferenceScreenHeight = 812;  // points: sizes are designed for this screen
constexpr double kSmallestScreenSide = 568;     // points: the smallest phone's larger side

double longerSide(const platform::Screen& screen) {
  const platform::Rect b = screen.bounds();
  return std::max(b.width(), b.height());
}

}  // namespace

double AppFormatter::screenScale(const platform::Screen& screen) {
  return longerSide(screen) / kSmallestScreenSide;
}

platform::AttributedString AppFormatter::valueText(std::string_view text, std::string_view fontName,
                                                   double valueSize, double unitSize,
                                                   const platform::Screen& screen) {
  return valueText(text, fontName, valueSize, unitSize, Scaling::toScreen, longerSide(screen));
}

platform::AttributedString AppFormatter::valueText(std::string_view text, std::string_view fontName,
                                                   double valueSize, double unitSize) {
  // The reference height only fills the parameter here: with Scaling::fixed it is never read.
  return valueText(text, fontName, valueSize, unitSize, Scaling::fixed, kReferenceScreenHeight);
}

platform::AttributedString AppFormatter::valueText(std::string_view text, std::string_view fontName,
                                                   double valueSize, double unitSize,
                                                   Scaling scaling, double screenLongerSide) {
  if (scaling == Scaling::toScreen) {
    const double factor = screenLongerSide / kReferenceScreenHeight;
    // The minimum keeps a large screen from enlarging the text. On a 406-point side the factor is
    // 0.5 and size 40 becomes 20; on a 1000-point side it stays 40.
    valueSize = std::min(valueSize, valueSize * factor);
    unitSize = std::min(unitSize, unitSize * factor);
  }
  platform::TextAttributes unit;
  unit.font = appFontIfPresent(fontName, unitSize);
  platform::TextAttributes value;
  value.font = appFontIfPresent(fontName, valueSize);
  // Either font missing gives up both, so the text never comes out half styled.
  if (!value.font || !unit.font) return platform::AttributedString(text);
  // Made in the unit's font from the start: one run to split, not a second pass over the text.
  platform::AttributedString result(text, unit);
  // Must follow the unit font, which covers the whole text: the value font replaces it on the
  // number runs only.
  result.addAttributes(value, numberRanges(text));
  return result;
}

}  // namespace korvane
