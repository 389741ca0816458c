#pragma once

#include <string>

#include "platform/graphics/font.hpp"
#include "platform/widgets/environment_values.hpp"

namespace platform::widgets {

/// The system's text styles the widgets use (sizes in widget_metrics.hpp).
enum class TextStyle { body, title, caption2 };

/// A font as views name it: a font of the bundle's font map at a fixed size (it does not follow
/// the user's text-size setting), or a system text style.
class Font {
 public:
  static Font custom(std::string name, double fixedSize);
  static Font system(TextStyle style);

  /// The face to draw with; a custom name the font map does not hold stops the program.
  platform::Font resolve(const EnvironmentValues& environment) const;

 private:
  Font(std::string name, double size, TextStyle style);
  std::string name_;  // empty for a text style
  double size_ = 0;   // points
  TextStyle style_ = TextStyle::body;
};

}  // namespace platform::widgets
