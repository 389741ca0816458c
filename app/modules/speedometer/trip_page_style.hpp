#pragma once

// The look the phone's live trip pages share.

#include "platform/graphics/color.hpp"

namespace korvane {

/// The pages' background: nearly black, and black in the dark appearance, so the dial's white
/// labels and the glowing digits read the same in both.
inline constexpr platform::DynamicColor kTripPageColor{platform::Color::rgb(17, 17, 20),
                                                       platform::Color::rgb(0, 0, 0)};

}  // namespace korvane
