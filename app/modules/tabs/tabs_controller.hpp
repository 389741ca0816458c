#pragma once

// ITabsController: the one interface through which the shell drives the three-tab interface on
// either device family (the phone's tab container, the tablet's tab-bar controller).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/modules/trip_log/editing_panel_operable.hpp"

namespace platform {
class ViewController;
}  // namespace platform

namespace korvane {

/// A tab change: `newIndex` now selected, `oldIndex` before (equal: the same tab again).
struct TabIndices {
  int newIndex = 0;
  int oldIndex = 0;
  bool operator==(const TabIndices&) const = default;
};

class ITabsController {
 public:
  virtual ~ITabsController() = default;
  virtual void setOnTabChanged(std::function<void(TabIndices)> callback) = 0;
  virtual std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers()
      const = 0;
  virtual void setControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) = 0;
  /// The controller to install as the window's root.
  virtual std::shared_ptr<platform::ViewController> rootController() const = 0;
  virtual std::shared_ptr<EditingPanelOperable> editingPanelOperator() const = 0;
  virtual void select(int index) = 0;
};

}  // namespace korvane
