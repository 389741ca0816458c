/*
 * Offers the share sheet a text and answers nothing when the chosen activity is on the withheld
 * list. The placeholder is the text in both cases, because it is asked for without an activity
 * type.
 */
#include "app/modules/export/text_activity_item_source.hpp"

#include <algorithm>

namespace korvane {

TextActivityItemSource::TextActivityItemSource(std::string text,
                                               std::vector<std::string> invalidActivityTypes)
    : text_(std::move(text)), invalidActivityTypes_(std::move(invalidActivityTypes)) {}

platform::ActivityValue TextActivityItemSource::placeholderItem() const {
  return text_;
}

std::optional<platform::ActivityValue> TextActivityItemSource::item(
    const std::optional<std::string>& activityType) const {
  const std::string type = activityType.value_or("");
  if (std::find(invalidActivityTypes_.begin(), invalidActivityTypes_.end(), type) !=
      invalidActivityTypes_.end()) {
    return std::nullopt;
  }
  return text_;
}

}  // namespace korvane
