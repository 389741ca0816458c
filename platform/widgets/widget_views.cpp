/*
 * Provides a link that records a tap region around its label, and the backdrop of accessory
 * widgets. A link stays a view until resolve() turns its label into a layout node and wraps that
 * in a LinkNode. Measuring, baselines and drawing pass straight through to the label, so a link
 * leaves its label's layout unchanged.
 */
#include "platform/widgets/widget_views.hpp"

#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/shape.hpp"
#include "platform/widgets/stacks.hpp"

namespace platform::widgets {
namespace {

class LinkNode final : public detail::LayoutNode {
 public:
  LinkNode(std::unique_ptr<detail::LayoutNode> label, std::string url)
      : label_(std::move(label)), url_(std::move(url)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    label_->render(frame, out);
    // The region is the whole frame given to the label, including parts where the label draws
    // nothing. It is recorded after the label has rendered, so a link nested inside the label
    // comes earlier in the list than this one.
    out.addLink(frame, url_);
  }
  double lastBaseline(Size size) override { return label_->lastBaseline(size); }

 protected:
  Size measure(const ProposedSize& proposal) override { return label_->sizeThatFits(proposal); }

 private:
  std::unique_ptr<detail::LayoutNode> label_;
  std::string url_;
};

class LinkView final : public detail::ViewNode {
 public:
  LinkView(std::string url, View label) : url_(std::move(url)), label_(std::move(label)) {}
  void resolve(const EnvironmentValues& environment, detail::LayoutNodes& out) const override {
    out.push_back(std::make_unique<LinkNode>(detail::resolveOne(label_.node(), environment), url_));
  }

 private:
  std::string url_;
  View label_;
};

}  // namespace

View Link(std::string destination, const View& label) {
  return View(std::make_shared<LinkView>(std::move(destination), label));
}

View AccessoryWidgetBackground() {
  const View backdrop = EnvironmentReader([](const EnvironmentValues& environment) -> View {
    const Color white = Color::white(kAccessoryBackgroundOpacity);
    if (environment.widgetFamily == WidgetFamily::accessoryCircular) return Circle().fill(white);
    return RoundedRectangle(kAccessoryBackgroundCornerRadius).fill(white);
  });
  // The system's backdrop keeps its look in every rendering mode.
  return detail::changingEnvironment(backdrop, [](EnvironmentValues& environment) {
    environment.widgetRenderingMode = WidgetRenderingMode::fullColor;
  });
}

}  // namespace platform::widgets
