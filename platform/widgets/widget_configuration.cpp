/*
 * Holds a widget's declaration as a value. Each modifier changes one setting on a copy and returns
 * it, so calls chain, the original stays as it was, and a repeated modifier's last call wins. A
 * result that is dropped has no effect.
 */
#include "platform/widgets/widget_configuration.hpp"

#include <algorithm>

namespace platform::widgets {

WidgetConfiguration::WidgetConfiguration(std::string kind, Requests requests)
    : kind_(std::move(kind)),
      requests_(std::move(requests)),
      families_{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge} {}

WidgetConfiguration WidgetConfiguration::configurationDisplayName(std::string key) const {
  WidgetConfiguration copy = *this;
  copy.displayNameKey_ = std::move(key);
  return copy;
}

WidgetConfiguration WidgetConfiguration::description(std::string key) const {
  WidgetConfiguration copy = *this;
  copy.descriptionKey_ = std::move(key);
  return copy;
}

// Replaces the whole list, defaults included, rather than adding to it; with an empty list,
// supports() is false for every family.
WidgetConfiguration WidgetConfiguration::supportedFamilies(
    std::vector<WidgetFamily> families) const {
  WidgetConfiguration copy = *this;
  copy.families_ = std::move(families);
  return copy;
}

WidgetConfiguration WidgetConfiguration::contentMarginsDisabled() const {
  WidgetConfiguration copy = *this;
  copy.marginsDisabled_ = true;
  return copy;
}

bool WidgetConfiguration::supports(WidgetFamily family) const {
  return std::find(families_.begin(), families_.end(), family) != families_.end();
}

}  // namespace platform::widgets
