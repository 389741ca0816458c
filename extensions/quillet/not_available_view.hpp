#pragma once

// Texts of Quillet's bundle, looked up where the view is placed, and the view a widget shows in
// a family it has no layout for.

#include <string>

#include "platform/widgets/view.hpp"

namespace quillet {

/// The text of `key` in the environment's bundle ("Not__found" when the table lacks it).
platform::widgets::View LocalizedText(std::string key);

/// "NotAvailable", for a family the widget has no layout for.
platform::widgets::View NotAvailableView();

}  // namespace quillet
