/*
 * Draws the quick-start widget from one state, which holds either the running trip's data or the
 * totals of saved trips. The view for the family reads the environment, and that state's kind then
 * decides which figures appear: the medium layout gets them as a ready model of three, the small
 * one picks a single figure itself. Both hand the same state on to the buttons, so figures and
 * buttons cannot disagree about what is going on.
 */
#include "extensions/quillet/quick_start_view.hpp"

#include <string>

#include "app/core/duration_text.hpp"
#include "extensions/quillet/not_available_view.hpp"
#include "extensions/quillet/shortcut_link.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/stacks.hpp"

namespace quillet {

using namespace platform::widgets;

namespace {

constexpr double kQuickStartTitleSize = 13;
constexpr double kQuickStartValueSize = 28;
constexpr double kQuickStartUnitsSize = 13;
constexpr double kQuickStartInset = 16;
constexpr double kQuickStartButtonsHeight = 50;
constexpr double kMediumButtonsWidth = 126;

// Shared by both layouts, so a figure has the same sizes in each. The title is a bundle key, while
// value and units are shown as passed in.
TitleAndValueModel quickStartModel(const ResourceBundle& bundle, const char* titleKey,
                                   std::string value, std::optional<std::string> units,
                                   bool isEnabled) {
  TitleAndValueModel model;
  model.title = {bundle.localized(titleKey), kQuickStartTitleSize};
  model.value = {std::move(value), kQuickStartValueSize};
  if (units) model.units = TitleAndValueModel::Label{std::move(*units), kQuickStartUnitsSize};
  model.isEnabled = isEnabled;
  return model;
}

/// The recording's or the totals' time: minutes and seconds below an hour, hours from then on.
std::string timeText(double seconds) {
  return korvane::hoursMinutesSeconds(seconds);
}

View quickStartBackground() {
  return ZStack(Alignment::center(), {QuilletColor::background(),
                                      LinearGradient({Color::white(0), Color::white(0.17)},
                                                     UnitPoint::top(), UnitPoint::bottom())});
}

}  // namespace

// The three models are returned by position and have the same type, so their order must stay time,
// distance, info; a swap would compile and merely show the wrong figure.
MediumQuickStartModel MediumQuickStartModel::make(const korvane::QuickStartState& state,
                                                  const ResourceBundle& bundle) {
  // A recording that is not on keeps its time and distance but is marked as not enabled. Its speed
  // becomes "--" with the units still beside it, so a stale speed is not shown as current.
  if (const korvane::WidgetTrackingData* tracking = state.trackingData()) {
    return {quickStartModel(bundle, "Widget__TimeSummary", timeText(tracking->timeSummary),
                            std::nullopt, tracking->isOn),
            quickStartModel(bundle, "Widget__Distance", tracking->distance.formatted,
                            tracking->distance.units, tracking->isOn),
            quickStartModel(bundle, "Widget__CurrentSpeed",
                            tracking->isOn ? tracking->speed.formatted : "--",
                            tracking->speed.units, tracking->isOn)};
  }
  // Relies on trackingData() being null only when the value holds statistics. If the state gained
  // a third alternative, std::get would throw here.
  const auto& statistics = std::get<korvane::WidgetStatisticsData>(state.value);
  constexpr bool kStatisticsEnabled = true;  // saved trips' figures are never greyed out
  return {quickStartModel(bundle, "Widget__TimeSummary", timeText(statistics.timeSummary),
                          std::nullopt, kStatisticsEnabled),
          quickStartModel(bundle, "Widget__Distance", statistics.distance.formatted,
                          statistics.distance.units, kStatisticsEnabled),
          quickStartModel(bundle, "Widget__Rides", std::to_string(statistics.rides), std::nullopt,
                          kStatisticsEnabled)};
}

View QuickStartView(const korvane::QuickStartState& state) {
  return EnvironmentReader([state](const EnvironmentValues& environment) -> View {
    switch (environment.widgetFamily) {
      case WidgetFamily::systemSmall:
        // The padding is on the content alone, so the background still reaches the widget's edges.
        return ZStack(Alignment::center(), {quickStartBackground(),
                                            SmallQuickStartView(state).padding(kQuickStartInset)});
      case WidgetFamily::systemMedium:
        return ZStack(
            Alignment::center(),
            {quickStartBackground(),
             MediumQuickStartView(state, MediumQuickStartModel::make(state, *environment.bundle))
                 .padding(kQuickStartInset)});
      // Returned bare, without the quick-start background the two layouts lie on.
      default:
        return NotAvailableView();
    }
  });
}

View SmallQuickStartView(const korvane::QuickStartState& state) {
  return EnvironmentReader([state](const EnvironmentValues& environment) {
    const ResourceBundle& bundle = *environment.bundle;
    const korvane::WidgetTrackingData* tracking = state.trackingData();
    // There is room for one figure, so a recording shows its time and the totals show their rides:
    // 12 saved rides give the plain text "12", without units and always enabled.
    const TitleAndValueModel model =
        tracking ? quickStartModel(bundle, "Widget__TimeSummary", timeText(tracking->timeSummary),
                                   std::nullopt, tracking->isOn)
                 : quickStartModel(
                       bundle, "Widget__Rides",
                       std::to_string(std::get<korvane::WidgetStatisticsData>(state.value).rides),
                       std::nullopt, true);
    // Only the height is set; the width is left open so the buttons can follow the widget's. The
    // medium layout fixes both.
    return VStack(HorizontalAlignment::leading,
                  {TitleAndValueView(model),
                   QuickStartButtonsView(state).frame(std::nullopt, kQuickStartButtonsHeight)});
  });
}

View MediumQuickStartView(const korvane::QuickStartState& state,
                          const MediumQuickStartModel& model) {
  // Spacer lengths are minimums, not exact gaps: a column with spare height can move its two rows
  // further apart than 4 points.
  constexpr double kColumnGap = 4;
  constexpr double kColumnsApart = 32;
  const View left =
      VStack(HorizontalAlignment::leading, {TitleAndValueView(model.timeSummary),
                                            Spacer(kColumnGap), TitleAndValueView(model.distance)});
  const View right =
      VStack(HorizontalAlignment::leading,
             {TitleAndValueView(model.info), Spacer(kColumnGap),
              QuickStartButtonsView(state).frame(kMediumButtonsWidth, kQuickStartButtonsHeight)});
  // Aligned at the top so that the first titles of both columns start level, even though a figure
  // on the left and the buttons on the right differ in height.
  return HStack(VerticalAlignment::top, {left, Spacer(kColumnsApart), right});
}

}  // namespace quillet
