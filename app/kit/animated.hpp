#pragma once

// Whether a screen change is animated, so that call sites say so instead of passing a bare
// boolean.

namespace korvane {

enum class Animated : bool { no = false, yes = true };

}  // namespace korvane
