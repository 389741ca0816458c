#include "platform/widgets/text_drawing.hpp"

#include <cmath>

namespace platform::widgets::detail {
namespace {
// A text laid out again at the width it measured must not wrap on a rounding difference.
constexpr double kWidthSlack = 0.01;  // points
}  // namespace

TextLayout layoutText(std::string_view string, const platform::Font& font,
                      const platform::Color& color, int lineLimit, double width) {
  TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = color;
  TextLayout layout(AttributedString(string, attributes));
  const bool limited = std::isfinite(width) && width < kGreatestFiniteMagnitude;
  layout.setContainerSize(
      Size{limited ? width + kWidthSlack : kGreatestFiniteMagnitude, kGreatestFiniteMagnitude});
  layout.setMaximumNumberOfLines(lineLimit);
  layout.setLineBreakMode(LineBreakMode::byTruncatingTail);
  return layout;
}

}  // namespace platform::widgets::detail
