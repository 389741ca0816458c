/*
 * Draws the speedometer as two template images tinted separately, the front one set inside the
 * back one by fractional insets. AppIconView picks a view by widget family; both icon views read
 * the environment and hand their back image and insets to one drawing helper. Frames scale with
 * the area the reader reports, and the public frame functions use the same inset arithmetic as the
 * drawing.
 */
#include "extensions/quillet/app_icon_view.hpp"

#include <string>

#include "extensions/quillet/localized_format.hpp"
#include "extensions/quillet/not_available_view.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/image.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"
#include "platform/widgets/widget_views.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

struct FrontPartInsets {
  double top, bottom, leading, trailing;  // fractions of the area's height and width
};
constexpr FrontPartInsets kBigFrontPartInsets{0.1962, 0.14, 0.18, 0.1648};
// Written over 30, so in a 30 by 30 area the numerators are the insets themselves: the front part
// starts at (3, 5.42) and measures 21.59 by 22.01.
constexpr FrontPartInsets kSmallFrontPartInsets{5.42 / 30, 2.57 / 30, 3.0 / 30, 5.41 / 30};

// Width and height are what remains after both opposite insets: with the big insets a 100 by 100
// area gives origin (18, 19.62) and size 65.52 by 66.38.
platform::Rect insetFrame(platform::Size size, const FrontPartInsets& insets) {
  const double x = insets.leading * size.width;
  const double y = insets.top * size.height;
  return platform::Rect::make(x, y, size.width - x - insets.trailing * size.width,
                              size.height - y - insets.bottom * size.height);
}

// Dims only in vibrant mode, where the front part stays white, so the two differ in strength.
Color backPartColor(const EnvironmentValues& environment) {
  return environment.widgetRenderingMode == WidgetRenderingMode::vibrant ? Color::white(0.6)
                                                                         : Color::white();
}

// Red only in full colour. In a mode that is neither full colour nor vibrant both parts are white,
// and only the accented group sets them apart.
Color frontPartColor(const EnvironmentValues& environment) {
  return environment.widgetRenderingMode == WidgetRenderingMode::fullColor ? QuilletColor::red()
                                                                           : Color::white();
}

// Template rendering keeps only the image's shape, which lets the tint replace its colours;
// resizable lets the later frame set its size.
View tintedPart(const char* name, const Color& tint) {
  return Image(name).renderingMode(ImageRenderingMode::template_).resizable().foregroundColor(tint);
}

/// The two parts laid out from the reader's top-leading corner: the back part over the whole
/// area (in the accented group), the front part in its inset frame.
View speedometer(const EnvironmentValues& environment, const char* backPart,
                 const FrontPartInsets& insets) {
  const Color back = backPartColor(environment);
  const Color front = frontPartColor(environment);
  return GeometryReader([backPart, insets, back, front](platform::Size size) {
    const platform::Rect frame = insetFrame(size, insets);
    // The top-leading alignment matters: the front part's paddings are offsets from that corner,
    // so another alignment would shift it.
    return ZStack(Alignment{HorizontalAlignment::leading, VerticalAlignment::top},
                  {tintedPart(backPart, back).widgetAccentable().frame(size.width, size.height),
                   tintedPart("ic_speedometer_front_part", front)
                       .frame(frame.width(), frame.height())
                       .padding(Edges::top(), frame.y())
                       .padding(Edges::leading(), frame.x())});
  });
}

}  // namespace

platform::Rect bigFrontPartFrame(platform::Size size) {
  return insetFrame(size, kBigFrontPartInsets);
}

platform::Rect smallFrontPartFrame(platform::Size size) {
  return insetFrame(size, kSmallFrontPartInsets);
}

View AppIconView(const std::optional<korvane::WidgetStatisticsData>& model) {
  return EnvironmentReader([model](const EnvironmentValues& environment) -> View {
    switch (environment.widgetFamily) {
      case WidgetFamily::accessoryCorner:
        return SmallAppIconView().padding();
      case WidgetFamily::accessoryCircular:
        return BigAppIconView(model);
      default:
        return NotAvailableView();
    }
  });
}

View BigAppIconView(const std::optional<korvane::WidgetStatisticsData>& model) {
  return EnvironmentReader([model](const EnvironmentValues& environment) {
    const View icon =
        ZStack(Alignment::center(),
               {AccessoryWidgetBackground(),
                speedometer(environment, "ic_speedometer_back_part", kBigFrontPartInsets)});
    // The family is checked here too, since this view can be built without going through
    // AppIconView; in other slots the icon goes out without a label.
    if (!model || rawValue(environment.widgetFamily) != rawValue(WidgetFamily::accessoryCircular)) {
      return icon;
    }
    const std::string label =
        fillIntegerFormat(environment.bundle->localized("Widget__RidesCount"), model->rides) +
        ", " + model->distance.formatted + " " + model->distance.units;
    const Color labelColor = environment.widgetRenderingMode == WidgetRenderingMode::vibrant
                                 ? Color::white(0.6)
                                 : Color::white();
    return icon.widgetLabel(Text(label).foregroundColor(labelColor));
  });
}

View SmallAppIconView() {
  return EnvironmentReader([](const EnvironmentValues& environment) {
    return ZStack(Alignment::center(),
                  {speedometer(environment, "ic_speedometer_back_part_s", kSmallFrontPartInsets)});
  });
}

}  // namespace quillet
