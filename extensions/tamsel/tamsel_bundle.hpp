#pragma once

// The Today widget's bundle: its layout and the "WidgetInfoTableCell" nib as builder functions,
// and its own localisation table (resources/tamsel/localizable.json).

#include <memory>

#include "platform/localization/localization.hpp"

namespace korvane {

/// Registers the layout ("WidgetViewController": the table filling the widget and the tap that
/// runs viewTapAction) and the cell's nib in the main nib registry.
void registerTamselNibs();

/// The widget's texts; the table is a packaged resource, so a missing or malformed file stops
/// the program.
std::shared_ptr<const platform::LocalizationTable> loadTamselTexts();

}  // namespace korvane
