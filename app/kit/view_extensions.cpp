/*
 * Stateless helpers: each function works only on the view, layer or label it is handed and keeps
 * nothing between calls.
 */
#include "app/kit/view_extensions.hpp"

#include "platform/ui/renderer.hpp"

namespace korvane {

std::vector<std::shared_ptr<platform::LayoutConstraint>> pinSubview(
    platform::View& receiver, const std::shared_ptr<platform::View>& view) {
  receiver.addSubview(view);
  // Left on, the autoresizing mask would be turned into constraints of its own, which could
  // conflict with the four edge constraints below.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints{
      view->leadingAnchor().constraint(receiver.leadingAnchor()),
      view->trailingAnchor().constraint(receiver.trailingAnchor()),
      view->topAnchor().constraint(receiver.topAnchor()),
      view->bottomAnchor().constraint(receiver.bottomAnchor()),
  };
  platform::LayoutConstraint::activate(constraints);
  return constraints;
}

void hideSubviewsExceptFirst(platform::View& view) {
  const auto& subviews = view.subviews();
  // Counting starts at 1, so a view with no subview or just one is left alone; with three, those
  // at 1 and 2 are hidden.
  for (std::size_t i = 1; i < subviews.size(); ++i) subviews[i]->setHidden(true);
}

std::shared_ptr<const platform::Image> renderedImage(platform::Layer& layer, double scale) {
  const platform::Rect frame = layer.frame();
  if (frame.isEmpty()) return nullptr;
  return platform::Renderer::render(layer, scale);
}

void setAttributedText(platform::Label& label, platform::AttributedString text,
                       const platform::Color& shadowColor, platform::Size shadowOffset,
                       double shadowBlurRadius) {
  platform::TextAttributes shadow;
  shadow.shadow = platform::Shadow{shadowColor, shadowOffset, shadowBlurRadius};
  // The range runs from 0 over the full length, {0, 5} for five units of text; an empty text has
  // nothing to attribute and is set as it is.
  if (!text.empty()) text.addAttributes(shadow, platform::TextRange{0, text.length()});
  label.setAttributedText(std::move(text));
}

}  // namespace korvane
