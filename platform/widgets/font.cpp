/*
 * Picks the drawable font for either a bundle font or a system style, with an empty name_ marking
 * the style case. resolve() reads only the fields that count for its case: the name and size go to
 * the bundle, while a style gets its size from the widget metrics and needs no bundle.
 */
#include "platform/widgets/font.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/widget_metrics.hpp"

namespace platform::widgets {

Font::Font(std::string name, double size, TextStyle style)
    : name_(std::move(name)), size_(size), style_(style) {}

Font Font::custom(std::string name, double fixedSize) {
  // The style is a filler, not read while the name is non-empty.
  return Font(std::move(name), fixedSize, TextStyle::body);
}

Font Font::system(TextStyle style) {
  // The size of 0 is never drawn with, since each style brings its own.
  return Font({}, 0, style);
}

platform::Font Font::resolve(const EnvironmentValues& environment) const {
  if (!name_.empty()) {
    if (!environment.bundle) fatalError("No bundle to look the font \"" + name_ + "\" up in");
    return environment.bundle->font(name_, size_);
  }
  // The system styles draw in the platform's plain face; their names say which style they are.
  const platform::FontFace face = platform::Font::fallback().face();
  switch (style_) {
    case TextStyle::title:
      return platform::Font("system-title", face, kTitleFontSize);
    case TextStyle::caption2:
      return platform::Font("system-caption2", face, kCaption2FontSize);
    case TextStyle::body:
      break;
  }
  return platform::Font("system-body", face, kBodyFontSize);
}

}  // namespace platform::widgets
