#pragma once

#include <optional>
#include <string>

#include "platform/graphics/color.hpp"
#include "platform/widgets/environment_values.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// A colour as views name it: a literal or a colour asset of the bundle, with an opacity. As a
/// view it fills the space it is offered.
class Color : public View {
 public:
  Color(platform::Color literal);  // NOLINT: a literal colour is a Color
  /// The asset `name` of the environment's bundle, in its light or dark value.
  static Color named(std::string name);
  static Color white(double opacity = 1) {
    return Color(platform::Color::white().withAlpha(opacity));
  }
  static Color black(double opacity = 1) {
    return Color(platform::Color::black().withAlpha(opacity));
  }
  static Color clear() { return Color(platform::Color::clear()); }

  /// The same colour with its alpha multiplied by `opacity`.
  Color opacity(double opacity) const;

  /// The colour in `environment`'s colour scheme, before the rendering mode applies. A name the
  /// bundle does not hold stops the program.
  platform::Color resolve(const EnvironmentValues& environment) const;

  /// What a colour is made of (kept apart from the view it also is).
  struct Recipe {
    std::optional<platform::Color> literal;
    std::string name;  // when not a literal
    double opacity = 1;
    platform::Color resolve(const EnvironmentValues& environment) const;
  };
  const Recipe& recipe() const { return recipe_; }

 private:
  explicit Color(Recipe recipe);
  Recipe recipe_;
};

}  // namespace platform::widgets
