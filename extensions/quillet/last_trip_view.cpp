/*
 * Builds the view tree of the last-trip widget from one trip and a previews folder. An outer
 * environment reader picks the layout by widget family and lays it over the background; the large
 * layout reads the environment a second time, for the bundle that localises its titles. Both
 * layouts stack the map above a band with the name and wrap each area in its own ShortcutLink, so
 * a tap is told apart by area. The readers copy the trip and the folder, so a view does not depend
 * on the caller's references staying alive.
 */
#include "extensions/quillet/last_trip_view.hpp"

#include <vector>

#include "extensions/quillet/horizontal_graph_view.hpp"
#include "extensions/quillet/not_available_view.hpp"
#include "extensions/quillet/shortcut_link.hpp"
#include "extensions/quillet/title_and_value_view.hpp"
#include "extensions/quillet/trip_image_view.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

constexpr double kLastTripInset = 16;
// Used twice in the large layout, under the band and over the graph. With a stack spacing of 0 the
// two add up to 8 + 8 = 16, the same as the other insets.
constexpr double kLastTripBandBottomInset = 8;
constexpr double kNameFontSize = 14;
constexpr double kPairTitleSize = 11;
constexpr double kPairValueSize = 18;
constexpr double kPairUnitsSize = 11;
// A share of a segment's run, not points: on a segment 20 points wide each control point stands 7
// points in from its end.
constexpr double kGraphCurveRadius = 0.35;
constexpr double kGraphCurveWidth = 2.0;

// Both gradients start at 0.08 and differ in how bright they end, 0.14 in medium and 0.25 in
// large. For any other family the colour list stays empty, so the gradient brings no colours to
// lay over the base one.
View lastTripBackground(WidgetFamily family) {
  std::vector<Color> colors;
  if (family == WidgetFamily::systemMedium) colors = {Color::white(0.08), Color::white(0.14)};
  if (family == WidgetFamily::systemLarge) colors = {Color::white(0.08), Color::white(0.25)};
  return ZStack(Alignment::center(),
                {QuilletColor::background(),
                 LinearGradient(std::move(colors), UnitPoint::top(), UnitPoint::bottom())});
}

/// The trip's name on one line, cut at the tail, so a long name cannot squeeze the map.
View nameLine(const korvane::Trip& trip) {
  return Text(trip.name)
      .lineLimit(1)
      .font(Font::custom("SFProDisplay-Bold", kNameFontSize))
      .foregroundColor(QuilletColor::lightGray());
}

View mapArea(const korvane::Trip& trip, const std::filesystem::path& previewsFolder) {
  return ShortcutLink(ShortcutLinkAction{std::string(WidgetLink::lastTripMap),
                                         TripImageView(trip.imageURL, previewsFolder)});
}

// Without units the model's units label stays unset, which is how the time, already complete as
// text, gets no label beside it.
TitleAndValueModel pairModel(std::string title, std::string value,
                             std::optional<std::string> units) {
  TitleAndValueModel model;
  model.title = {std::move(title), kPairTitleSize};
  model.value = {std::move(value), kPairValueSize};
  if (units) model.units = TitleAndValueModel::Label{std::move(*units), kPairUnitsSize};
  return model;
}

}  // namespace

View LastTripView(const korvane::Trip& trip, const std::filesystem::path& previewsFolder) {
  return EnvironmentReader([trip, previewsFolder](const EnvironmentValues& environment) {
    View content;
    switch (environment.widgetFamily) {
      case WidgetFamily::systemMedium:
        content = MediumLastTripView(trip, previewsFolder);
        break;
      case WidgetFamily::systemLarge:
        content = LargeLastTripView(trip, previewsFolder);
        break;
      // The fallback text still goes over the background below, unlike the two layouts it has no
      // link.
      default:
        content = NotAvailableView();
        break;
    }
    return ZStack(Alignment::center(), {lastTripBackground(environment.widgetFamily), content});
  });
}

View MediumLastTripView(const korvane::Trip& trip, const std::filesystem::path& previewsFolder) {
  constexpr double kBandSpacerLength = 12;
  const View band = VStack(HorizontalAlignment::leading,
                           {Spacer(kBandSpacerLength),
                            HStack(VerticalAlignment::center, {nameLine(trip), Spacer()}),
                            Spacer(kBandSpacerLength)})
                        .padding(Edges::horizontal(), kLastTripInset);
  // The band is fixed to its ideal height but not its width. Otherwise its flexible spacers could
  // claim height as well, and the map would no longer get all that is left over.
  return VStack(HorizontalAlignment::leading, 0,
                {mapArea(trip, previewsFolder),
                 ShortcutLink(ShortcutLinkAction{std::string(WidgetLink::lastTripInfo), band})
                     .fixedSize(false, true)});
}

View LargeLastTripView(const korvane::Trip& trip, const std::filesystem::path& previewsFolder) {
  return EnvironmentReader([trip, previewsFolder](const EnvironmentValues& environment) {
    const ResourceBundle& bundle = *environment.bundle;
    // The second spacer matters as much as the first: the two divide the spare width, so the
    // distance stands between them instead of being pushed to the trailing edge.
    const View pairs =
        HStack(VerticalAlignment::center, 0,
               {TitleAndValueView(pairModel(bundle.localized("Widget__TimeSummary"),
                                            trip.timeSummary, std::nullopt)),
                Spacer(),
                TitleAndValueView(pairModel(bundle.localized("Widget__Distance"),
                                            trip.distance.formatted, trip.distance.units)),
                Spacer()});
    const View band = VStack(HorizontalAlignment::leading, kLastTripInset, {nameLine(trip), pairs})
                          .padding(Edges::top() | Edges::horizontal(), kLastTripInset)
                          .padding(Edges::bottom(), kLastTripBandBottomInset);
    // The initialiser is positional, and radius and width are both doubles, so swapping them would
    // still compile. The view is made even for a pending trip, but is placed only by the test
    // further down.
    const View graph =
        HorizontalGraphView(HorizontalGraphData{trip.graphData.speedUnits,
                                                {kGraphCurveRadius, kGraphCurveWidth},
                                                trip.graphData.points})
            .padding(Edges::bottom() | Edges::horizontal(), kLastTripInset)
            .padding(Edges::top(), kLastTripBandBottomInset);
    // The order here is the order on screen from top to bottom, so the graph can simply be
    // appended last.
    std::vector<View> areas{
        mapArea(trip, previewsFolder),
        ShortcutLink(ShortcutLinkAction{std::string(WidgetLink::lastTripInfo), band})};
    // While the app still makes the curve the map and the band share the widget: no empty plot.
    if (!trip.graphData.isPending()) {
      areas.push_back(
          ShortcutLink(ShortcutLinkAction{std::string(WidgetLink::lastTripSpeedGraph), graph}));
    }
    return VStack(HorizontalAlignment::center, 0, std::move(areas));
  });
}

}  // namespace quillet
