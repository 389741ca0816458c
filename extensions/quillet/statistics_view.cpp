/*
 * Draws the ride statistics for the lock screen. The entry view picks a layout by widget family,
 * and each layout reads the environment again to choose fonts by redaction and colours by
 * rendering mode through the shared helpers. Each reader captures its own copy of the statistics,
 * so the views do not depend on the caller's object staying alive. Texts made from the statistics
 * are marked privacy sensitive, while the dial icon is exempted.
 */
#include "extensions/quillet/statistics_view.hpp"

#include <limits>
#include <string>

#include "app/core/duration_text.hpp"
#include "extensions/quillet/localized_format.hpp"
#include "extensions/quillet/not_available_view.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/image.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/shape.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"
#include "platform/widgets/widget_views.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

constexpr double kDialOutlineWidth = 1.5;
constexpr double kDialSide = 14;
constexpr double kDialIconWidth = 17;
constexpr double kDialIconHeight = 19;
constexpr double kNeedleTopTrailingInset = 3.46;
constexpr double kNeedleBottomLeadingInset = 5.5;
constexpr double kStatisticsRowSpacing = 2;

// Equality means that privacy together with another reason does not count, and the custom fonts
// then stay.
bool isPrivacyRedacted(const EnvironmentValues& environment) {
  return environment.redactionReasons == RedactionReasons::privacy();
}

/// A custom font at a fixed size, or the system style while redacted for privacy.
Font statisticsFont(const EnvironmentValues& environment, const char* name, double size,
                    TextStyle privacyStyle) {
  return isPrivacyRedacted(environment) ? Font::system(privacyStyle) : Font::custom(name, size);
}

/// One row of the colour table: full colour, accented, vibrant.
Color byMode(const EnvironmentValues& environment, const Color& fullColor, const Color& vibrant) {
  // In accented mode the system replaces colours with its own tint and keeps only their opacity,
  // so opaque white serves every caller and both arguments go unused.
  switch (environment.widgetRenderingMode) {
    case WidgetRenderingMode::fullColor:
      return fullColor;
    case WidgetRenderingMode::accented:
      return Color::white();
    case WidgetRenderingMode::vibrant:
      return vibrant;
  }
  // Reached only by a value outside the three modes above; whatever asked for the colour is then
  // drawn invisible.
  return Color::clear();
}

View statisticsText(std::string text, const Font& font, const Color& color) {
  return Text(std::move(text)).font(font).foregroundColor(color);
}

}  // namespace

View StatisticsView(const korvane::WidgetStatisticsData& statistics) {
  return EnvironmentReader([statistics](const EnvironmentValues& environment) -> View {
    switch (environment.widgetFamily) {
      case WidgetFamily::accessoryCircular:
        return CircularStatisticsView(statistics);
      case WidgetFamily::accessoryRectangular:
        return RectangularStatisticsView(statistics);
      // The widget's configuration supports only the two accessory families, so this is the
      // fallback for a family it does not offer.
      default:
        return NotAvailableView();
    }
  });
}

View CircularStatisticsView(const korvane::WidgetStatisticsData& model) {
  return EnvironmentReader([model](const EnvironmentValues& environment) {
    const View number = statisticsText(
        std::to_string(model.rides),
        statisticsFont(environment, "SFProRounded-Medium", 20, TextStyle::title), Color::white());
    // Only the caption joins the accent group, so in accented mode it is tinted apart from the
    // number above it.
    const View caption =
        statisticsText(
            fillIntegerFormat(environment.bundle->localized("Widget__RidesCount_Short"),
                              model.rides),
            statisticsFont(environment, "SFCompactRounded-Medium", 10, TextStyle::caption2),
            byMode(environment, QuilletColor::gray(), Color::white()))
            .widgetAccentable();
    // The backdrop comes first to lie behind the texts, and it stays outside the privacy-sensitive
    // stack so that redaction leaves the round shape in place.
    return ZStack(Alignment::center(),
                  {AccessoryWidgetBackground(),
                   VStack(HorizontalAlignment::center, {number, caption}).privacySensitive()});
  });
}

View RectangularStatisticsView(const korvane::WidgetStatisticsData& model) {
  return EnvironmentReader([model](const EnvironmentValues& environment) {
    // The needle and the rides line share this colour, so icon and text match in each mode: red in
    // full colour, white in the other two.
    const Color needleColor = byMode(environment, QuilletColor::red(), Color::white());
    // The border is stroked inside the circle's edge, so the dial keeps its outer 14 points and
    // has 14 - 2 * 1.5 = 11 points clear inside.
    const View dial =
        Circle()
            .strokeBorder(byMode(environment, Color::white(), Color::white(0.6)), kDialOutlineWidth)
            .frame(kDialSide, kDialSide);
    // Template rendering makes the image take the foreground colour instead of its own. The
    // unequal insets move the needle off centre: with 5.5 points at the bottom and leading edges
    // against 3.46 at the top and trailing ones, it sits (5.5 - 3.46) / 2 = 1.02 points up and
    // towards the trailing edge.
    const View needle = Image("ic_speedometer_needle")
                            .renderingMode(ImageRenderingMode::template_)
                            .foregroundColor(needleColor)
                            .widgetAccentable()
                            .padding(Edges::top() | Edges::trailing(), kNeedleTopTrailingInset)
                            .padding(Edges::bottom() | Edges::leading(), kNeedleBottomLeadingInset);
    // The icon carries no personal data, so it is opted out of redaction and stays visible beside
    // a hidden rides line.
    const View dialIcon = ZStack(Alignment::top(), {dial, needle})
                              .frame(kDialIconWidth, kDialIconHeight)
                              .privacySensitive(false);
    const View ridesLine =
        statisticsText(
            fillIntegerFormat(environment.bundle->localized("Widget__RidesCount"), model.rides),
            statisticsFont(environment, "SFCompactRounded-Semibold", 18, TextStyle::title),
            needleColor)
            .privacySensitive()
            .widgetAccentable();
    // Vibrant mode has no hues to tell the lines apart, so opacity ranks them: 1 for the rides,
    // 0.9 for the time and 0.6 for the distance.
    const View timeLine =
        statisticsText(korvane::hoursMinutesSeconds(model.timeSummary, korvane::HourDigits::always),
                       statisticsFont(environment, "SFProRounded-Medium", 15, TextStyle::caption2),
                       byMode(environment, Color::white(), Color::white(0.9)))
            .privacySensitive();
    // The distance arrives as finished text with its units, so only a space is added and no number
    // is converted here.
    const View distanceLine =
        statisticsText(
            model.distance.formatted + " " + model.distance.units,
            statisticsFont(environment, "SFCompactRounded-Medium", 15, TextStyle::caption2),
            byMode(environment, QuilletColor::darkGray(), Color::white(0.6)))
            .privacySensitive();
    // The unbounded maximum width with leading alignment holds the rows at the leading edge of the
    // slot; at its natural width the stack would be centred. The height stays unset and follows
    // the three lines.
    return VStack(HorizontalAlignment::leading, 0,
                  {HStack(VerticalAlignment::center, kStatisticsRowSpacing, {dialIcon, ridesLine}),
                   timeLine, distanceLine})
        .frame(FrameBounds{std::nullopt, std::numeric_limits<double>::infinity(), std::nullopt,
                           std::nullopt, Alignment::leading()});
  });
}

}  // namespace quillet
