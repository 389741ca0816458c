#pragma once

// Whether a live page is on screen: the trip pages format, measure and draw their values only
// then, and catch up from the recorder and the location stream when they come back.

#include "platform/ui/view.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// True while the page's view is in a window (a page picked away is taken out of it).
inline bool isPageOnScreen(const platform::ViewController& page) {
  const auto view = page.viewIfLoaded();
  return view && view->window() != nullptr;
}

}  // namespace korvane
