/*
 * Turns a colour recipe into a filled rectangle in the display list. The lookup waits until the
 * view is resolved, because an asset's value depends on the environment's bundle and colour
 * scheme. The recipe is held twice, in the ColorView given to the View base and in recipe_, so
 * opacity() can derive a new colour without reaching into the view.
 */
#include "platform/widgets/color.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/resource_bundle.hpp"

namespace platform::widgets {
namespace {

class ColorNode final : public detail::LayoutNode {
 public:
  explicit ColorNode(platform::Color color) : color_(color) {}
  void render(const Rect& frame, DisplayListBuilder& out) override {
    out.add(DisplayItem{ShapeItem{"color", frame, platform::Path::rect(frame), color_, {}}});
  }

 protected:
  // A side the proposal gives is taken whole; an open side gets the flexible ideal length.
  Size measure(const ProposedSize& proposal) override {
    return proposal.replacingUnspecified(detail::kFlexibleIdealLength,
                                         detail::kFlexibleIdealLength);
  }

 private:
  platform::Color color_;  // final
};

class ColorView final : public detail::ViewNode {
 public:
  explicit ColorView(Color::Recipe recipe) : recipe_(std::move(recipe)) {}
  void resolve(const EnvironmentValues& environment, detail::LayoutNodes& out) const override {
    out.push_back(std::make_unique<ColorNode>(
        detail::renderedFill(recipe_.resolve(environment), environment)));
  }

 private:
  Color::Recipe recipe_;
};

}  // namespace

Color::Color(platform::Color literal) : Color(Recipe{literal, {}, 1}) {}

Color::Color(Recipe recipe)
    : View(std::make_shared<ColorView>(recipe)), recipe_(std::move(recipe)) {}

Color Color::named(std::string name) {
  return Color(Recipe{std::nullopt, std::move(name), 1});
}

Color Color::opacity(double opacity) const {
  Recipe recipe = recipe_;
  // Repeated calls compound: 0.5 on a colour already at 0.5 gives 0.25.
  recipe.opacity *= opacity;
  return Color(std::move(recipe));
}

platform::Color Color::resolve(const EnvironmentValues& environment) const {
  return recipe_.resolve(environment);
}

platform::Color Color::Recipe::resolve(const EnvironmentValues& environment) const {
  platform::Color color;
  if (literal) {
    color = *literal;
  } else {
    if (!environment.bundle) fatalError("No bundle to look the colour \"" + name + "\" up in");
    color = environment.bundle->color(name, environment.colorScheme);
  }
  // The colour's own alpha is scaled, not replaced: 0.8 at opacity 0.5 comes out as 0.4.
  return color.withAlpha(color.alpha * opacity);
}

}  // namespace platform::widgets
