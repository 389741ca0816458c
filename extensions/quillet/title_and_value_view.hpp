#pragma once

#include <optional>
#include <string>

#include "platform/widgets/view.hpp"

namespace quillet {

/// One measured value as the widgets show it: a small title above a large value with an optional
/// unit text beside it. Texts arrive formatted (and titles localised) by the caller.
struct TitleAndValueModel {
  struct Label {
    std::string value;
    double fontSize = 0;  // points, fixed
    bool operator==(const Label&) const = default;
  };
  Label title;
  Label value;
  std::optional<Label> units;
  bool isEnabled = true;  // false (a paused recording): flat light grey values
  bool operator==(const TitleAndValueModel&) const = default;
};

/// The title in "kv_darkGray" above the value row, 4 points apart; the value and its units share
/// the last baseline, 4 points apart, painted with the blue gradient when enabled and
/// "kv_lightGray" when not. No frame, inset or background: the caller places it.
platform::widgets::View TitleAndValueView(const TitleAndValueModel& model);

}  // namespace quillet
