#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/activity_view_controller.hpp"

namespace korvane {

/// A text for the share sheet that is withheld from some activities: a file saved to Files must
/// not bring the share text along as a second file. Immutable.
class TextActivityItemSource final : public platform::ActivityItemSource {
 public:
  TextActivityItemSource(std::string text, std::vector<std::string> invalidActivityTypes);

  /// The text: the sheet treats the item as text.
  platform::ActivityValue placeholderItem() const override;
  /// Nothing for an activity of invalidActivityTypes (exact match); the text otherwise. An absent
  /// type compares as the empty string, so it is never withheld.
  std::optional<platform::ActivityValue> item(
      const std::optional<std::string>& activityType) const override;

  const std::string& text() const { return text_; }
  const std::vector<std::string>& invalidActivityTypes() const { return invalidActivityTypes_; }

 private:
  std::string text_;
  std::vector<std::string> invalidActivityTypes_;
};

}  // namespace korvane
