/*
 * Turns a string into a display item. Resolving the view takes the font, colour and redaction from
 * the environment and fixes them in a layout node, which then no longer needs the environment.
 * Measuring and the baseline go through the same layout function, so both wrap the text alike.
 */
#include "platform/widgets/text.hpp"

#include <cmath>

#include "platform/graphics/text_layout.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/text_drawing.hpp"

namespace platform::widgets {
namespace {

class TextNode final : public detail::LayoutNode {
 public:
  TextNode(std::string string, platform::Font font, platform::Color color, int lineLimit,
           bool redacted)
      : string_(std::move(string)),
        font_(std::move(font)),
        color_(color),
        lineLimit_(lineLimit),
        redacted_(redacted) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    // lastBaseline() counts from the top of the text, hence the frame's y is added.
    out.add(DisplayItem{TextItem{string_, font_, color_, frame,
                                 frame.y() + lastBaseline(frame.size), lineLimit_, redacted_}});
  }

  double lastBaseline(Size size) override {
    return detail::layoutText(string_, font_, color_, lineLimit_, size.width).lastBaseline();
  }

 protected:
  Size measure(const ProposedSize& proposal) override {
    const double width = proposal.width.value_or(kGreatestFiniteMagnitude);
    const Size used = detail::layoutText(string_, font_, color_, lineLimit_, width).size();
    // The layout is given slightly more width than asked for, so its result is cut back to the
    // offer: 50.004 used of 50 is reported as 50.
    return Size{std::min(used.width, width), used.height};
  }

 private:
  std::string string_;
  platform::Font font_;
  platform::Color color_;  // final
  int lineLimit_;
  bool redacted_;
};

class TextView final : public detail::ViewNode {
 public:
  TextView(std::string string, int lineLimit) : string_(std::move(string)), lineLimit_(lineLimit) {}
  void resolve(const EnvironmentValues& environment, detail::LayoutNodes& out) const override {
    const platform::Font font = environment.font
                                    ? environment.font->resolve(environment)
                                    : Font::system(TextStyle::body).resolve(environment);
    const RedactionReasons reasons = environment.redactionReasons;
    // A placeholder redacts every text; the privacy reason redacts only those marked sensitive.
    const bool redacted =
        reasons.contains(RedactionReasons::placeholder()) ||
        (environment.isPrivacySensitive && reasons.contains(RedactionReasons::privacy()));
    out.push_back(std::make_unique<TextNode>(
        string_, font, detail::renderedColor(detail::foregroundColor(environment), environment),
        lineLimit_, redacted));
  }

 private:
  std::string string_;
  int lineLimit_;
};

}  // namespace

Text::Text(std::string string) : Text(std::move(string), 0) {}

// The view gets a copy because the base is initialised before `string_`; moving there would take
// the string away from the member, which lineLimit() needs.
Text::Text(std::string string, int lineLimit)
    : View(std::make_shared<TextView>(string, lineLimit)),
      string_(std::move(string)),
      lineLimit_(lineLimit) {}

Text Text::lineLimit(int lines) const {
  return Text(string_, lines);
}

}  // namespace platform::widgets
