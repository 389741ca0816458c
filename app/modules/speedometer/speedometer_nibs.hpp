#pragma once

// The nibs of the speedometer views. The two speedometers have a nib per device family, named
// after the type with "_pad" on a tablet and "_phone" elsewhere; the dial and the odometer have
// one nib each, named after the type.

#include <string>
#include <string_view>

namespace korvane {

/// `typeName` + "_pad" on a tablet, + "_phone" on any other device.
std::string speedometerNibName(std::string_view typeName, bool tablet);
/// The same for the device the app runs on.
std::string speedometerNibName(std::string_view typeName);

/// Adds the nibs of the dial, the odometer and both speedometers to the app bundle's nibs.
void registerSpeedometerNibs();

}  // namespace korvane
