/*
 * Builds each widget kind from its suffix at the first call and keeps it in a function-local
 * static, so later calls return a reference to the same string, valid until the program ends.
 */
#include "extensions/quillet/widget_link.hpp"

#include "app/bridge/shared/widget_kinds.hpp"

namespace quillet {

const std::string& quickStartWidgetKind() {
  static const std::string kind = korvane::widgetKind(korvane::kQuickStartWidgetSuffix);
  return kind;
}

const std::string& lastTripWidgetKind() {
  static const std::string kind = korvane::widgetKind(korvane::kLastTripWidgetSuffix);
  return kind;
}

const std::string& statisticsKind() {
  static const std::string kind = korvane::widgetKind(korvane::kStatisticsWidgetSuffix);
  return kind;
}

const std::string& appIconKind() {
  static const std::string kind = korvane::widgetKind(korvane::kAppIconWidgetSuffix);
  return kind;
}

}  // namespace quillet
