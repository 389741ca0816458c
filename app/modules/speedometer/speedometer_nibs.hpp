#pragma once

// The names of the speedometers' nibs: the two speedometers have a nib per device family, named
// after the type with "_pad" on a tablet and "_phone" elsewhere (the dial and the odometer have
// one nib each, named after the type).

#include <string>
#include <string_view>

#include "platform/ui/device_profile.hpp"

namespace korvane {

/// `typeName` + "_pad" on a tablet, + "_phone" on a phone.
std::string speedometerNibName(std::string_view typeName, platform::UserInterfaceIdiom idiom);

}  // namespace korvane
