#pragma once

// The phone's trip tab in a launched app: its pages (data, speedometer, map) as the tab
// container's switchable container holds them.

#include <memory>

#include "app/kit/switchable_view_container.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {

class PhoneTripTabTest : public ShellFixture {
 protected:
  std::shared_ptr<korvane::SwitchableViewContainer> pages() {
    auto switchable = container()->switchableContainer();
    return std::dynamic_pointer_cast<korvane::SwitchableViewContainer>(
        switchable ? switchable->asViewController() : nullptr);
  }
};

}  // namespace shell_test
