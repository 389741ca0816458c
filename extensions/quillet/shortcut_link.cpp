/*
 * Builds the row of recording buttons from the tracking state. The row picks its actions by state
 * and widget family, each action holds a deep link with a ready-made look, and the link step reads
 * the environment to decide how that look becomes tappable. The actions are function-local
 * statics, made at first use and kept until the program ends, so the row can hold plain pointers
 * to them.
 */
#include "extensions/quillet/shortcut_link.hpp"

#include <limits>
#include <vector>

#include "extensions/quillet/redacting_view.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/image.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/shape.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/widget_views.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

constexpr double kButtonSpacing = 8;
constexpr double kButtonCornerRadius = 6;
constexpr double kBlueButtonShade = 0.13;

/// A button's look: its colour, the blue buttons' shade, a faint top light, and the image,
/// hidden while the widget is redacted.
enum class ButtonShade { blueShade, none };

// Layers are pushed from back to front: the shade darkens the fill, the light lies over both and
// the image stays on top. Only the image is wrapped for redaction, so a redacted button keeps its
// coloured shape.
View buttonContent(const Color& fill, ButtonShade shade, const std::string& image) {
  std::vector<View> layers{fill};
  if (shade == ButtonShade::blueShade) layers.push_back(Color::black(kBlueButtonShade));
  layers.push_back(
      LinearGradient({Color::white(0.05), Color::white(0)}, UnitPoint::top(), UnitPoint::bottom()));
  layers.push_back(RedactingView(Image(image), [](const View&) { return EmptyView(); }));
  return ZStack(Alignment::center(), std::move(layers));
}

}  // namespace

// One static instance can serve every family and redaction state, because nothing here depends on
// the environment: the readers inside the content and in ShortcutLink look at it later.
const ShortcutLinkAction& ShortcutLinkAction::startRecording() {
  static const ShortcutLinkAction action{
      std::string(WidgetLink::startRecording),
      buttonContent(QuilletColor::buttonBlue(), ButtonShade::blueShade, "ic_start")};
  return action;
}

const ShortcutLinkAction& ShortcutLinkAction::resumeRecording() {
  static const ShortcutLinkAction action{
      std::string(WidgetLink::resumeRecording),
      buttonContent(QuilletColor::buttonBlue(), ButtonShade::blueShade, "ic_start")};
  return action;
}

const ShortcutLinkAction& ShortcutLinkAction::pauseRecording() {
  static const ShortcutLinkAction action{
      std::string(WidgetLink::pauseRecording),
      buttonContent(QuilletColor::buttonGray(), ButtonShade::none, "ic_pause")};
  return action;
}

const ShortcutLinkAction& ShortcutLinkAction::endRecording() {
  static const ShortcutLinkAction action{
      std::string(WidgetLink::endRecording),
      buttonContent(QuilletColor::buttonRed(), ButtonShade::none, "ic_end")};
  return action;
}

View ShortcutLink(const ShortcutLinkAction& action) {
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  const View stretched = action.content.frame(FrameBounds{0, kUnbounded, 0, kUnbounded, {}});
  return EnvironmentReader(
      [stretched, destination = action.destination](const EnvironmentValues& environment) {
        // This tests equality, not membership: privacy alone, or the placeholder reason combined
        // with another, still gets a tap target.
        if (environment.redactionReasons == RedactionReasons::placeholder()) return stretched;
        // A small widget is one tap target as a whole, so the destination is set as the widget's
        // URL instead of wrapping the button in a link.
        if (environment.widgetFamily == WidgetFamily::systemSmall) {
          return stretched.widgetURL(destination);
        }
        return Link(destination, stretched);
      });
}

View QuickStartButtonsView(const korvane::QuickStartState& state) {
  return EnvironmentReader([state](const EnvironmentValues& environment) {
    std::vector<const ShortcutLinkAction*> actions;
    if (const korvane::WidgetTrackingData* tracking = state.trackingData()) {
      if (tracking->isOn) {
        actions = {&ShortcutLinkAction::pauseRecording()};
      } else if (environment.widgetFamily == WidgetFamily::systemSmall) {
        // The small family has room for one destination only, so a paused trip can be resumed
        // there but not ended.
        actions = {&ShortcutLinkAction::resumeRecording()};
      } else {
        actions = {&ShortcutLinkAction::endRecording(), &ShortcutLinkAction::resumeRecording()};
      }
    } else {
      actions = {&ShortcutLinkAction::startRecording()};
    }
    std::vector<View> buttons;
    for (const ShortcutLinkAction* action : actions) {
      buttons.push_back(ShortcutLink(*action).clipShape(
          RoundedRectangle(kButtonCornerRadius, RoundedCornerStyle::continuous)));
    }
    return HStack(VerticalAlignment::center, kButtonSpacing, std::move(buttons));
  });
}

}  // namespace quillet
