#pragma once

#include <string>

namespace platform {
class View;
}  // namespace platform

namespace korvane::testing_support {

/// The view tree as text, one view a line, indented by depth: type, frame, and the flags that
/// explain why a view does not show or take touches (hidden, alpha, interaction off). For
/// failure messages of tests that drive screens.
std::string recursiveDescription(const platform::View& root);

}  // namespace korvane::testing_support
