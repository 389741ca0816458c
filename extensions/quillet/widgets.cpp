/*
 * Builds the widget configurations that Quillet offers. The constructor resolves the app group's
 * container once and derives the shared collaborators from it; body() hands these to temporary
 * widget objects and keeps only the configurations they return. Nothing is cached between calls,
 * so each body() makes a fresh list.
 */
#include "extensions/quillet/widgets.hpp"

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "extensions/quillet/app_icon_widget.hpp"
#include "extensions/quillet/last_trip_widget.hpp"
#include "extensions/quillet/quick_start_widget.hpp"
#include "extensions/quillet/statistics_widget.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/widget_center.hpp"

namespace quillet {

// `clock` is moved from in the initialiser list, so the body has to pass `clock_` on.
Widgets::Widgets(const platform::Sandbox& sandbox, platform::SystemVersion version,
                 std::shared_ptr<const platform::Clock> clock)
    : version_(version), clock_(std::move(clock)) {
  const std::filesystem::path group =
      sandbox.groupContainer(std::string(korvane::kAppGroupIdentifier));
  // Only the path is formed here; the folder is neither created nor checked.
  previewsFolder_ = group / korvane::kRoutePreviewsFolderName;
  // Quillet only reads: the center is there because the provider is also the app's writer.
  provider_ = std::make_shared<korvane::HomeScreenWidgetProvider>(
      std::make_shared<korvane::AppGroupDefaultsStorage>(
          korvane::AppGroupDefaultsStorage::openSuite(sandbox)),
      std::make_shared<platform::widgets::WidgetCenter>(group, clock_));
}

std::vector<platform::widgets::WidgetConfiguration> Widgets::body() const {
  std::vector<platform::widgets::WidgetConfiguration> widgets{
      QuickStartWidget(provider_, clock_, version_).body(),
      LastTripWidget(provider_, clock_, version_, previewsFolder_).body()};
  // Version 15 stops at two entries, version 16 returns four.
  if (version_.atLeast(16)) {
    widgets.push_back(
        StatisticsWidget(statisticsKind(), std::nullopt, provider_, clock_, version_).body());
    widgets.push_back(AppIconWidget(appIconKind(), nullptr, clock_, version_).body());
  }
  return widgets;
}

}  // namespace quillet
