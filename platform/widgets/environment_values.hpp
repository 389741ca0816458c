#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.hpp"
#include "platform/widgets/redaction_reasons.hpp"
#include "platform/widgets/widget_family.hpp"

namespace platform::widgets {

class ResourceBundle;
class Color;
class Font;

/// How the system shows a widget: in its own colours, tinted with an accent colour, or as
/// white shapes over a blurred backdrop (the lock screen).
enum class WidgetRenderingMode { fullColor, accented, vibrant };

enum class ColorScheme { light, dark };

/// The values a view reads from where it is placed. The host sets the first group for the whole
/// widget; modifiers change the rest for the subtree they wrap.
struct EnvironmentValues {
  WidgetFamily widgetFamily = WidgetFamily::systemSmall;
  RedactionReasons redactionReasons;
  WidgetRenderingMode widgetRenderingMode = WidgetRenderingMode::fullColor;
  ColorScheme colorScheme = ColorScheme::light;
  platform::Color accentColor = platform::Color::white();  // accented mode's tint
  double displayScale = 1;                                 // pixels per point
  /// The program's main bundle: texts, colour and image assets, fonts.
  std::shared_ptr<const ResourceBundle> bundle;

  // Set by modifiers for their subtree.
  std::shared_ptr<const Font> font;              // none: the system body style
  std::shared_ptr<const Color> foregroundColor;  // none: the primary label colour
  bool isPrivacySensitive = false;
  bool isAccentable = false;  // inside widgetAccentable()
};

}  // namespace platform::widgets
