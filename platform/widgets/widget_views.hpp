#pragma once

#include <string>

#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// A tappable region: a tap inside `label`'s frame opens `destination`.
View Link(std::string destination, const View& label);

/// The system's backdrop for an accessory widget (see widget_metrics.hpp for its look).
View AccessoryWidgetBackground();

}  // namespace platform::widgets
