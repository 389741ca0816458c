#pragma once

// The one interface through which the shell drives the three-tab interface on either device
// family, and the small types it speaks in.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/kit/coordinator.hpp"

namespace platform {
class ViewController;
}  // namespace platform

namespace korvane {

class EditingPanelDelegate;
class IPausedTripPulleyController;

/// The tabs in tab-index order.
enum class MainTabs { tripLog = 0, trip = 1, settings = 2 };
inline constexpr int kTabCount = 3;
/// The accessibility identifier of the trip log's table, by which the host's open-trip step
/// finds it.
inline constexpr std::string_view kTripLogTableIdentifier = "tripLog.table";
/// The accessibility identifier of the trip tab's page picker, which the host's page step turns
/// as a user's scroll would.
inline constexpr std::string_view kTripPagePickerIdentifier = "trip.pages";

/// A tab change: `newIndex` now selected, `oldIndex` before (equal: the same tab again).
struct TabIndices {
  int newIndex = 0;
  int oldIndex = 0;
  bool operator==(const TabIndices&) const = default;
};

/// The trip log's edit bar, reached only through this.
class EditingPanelOperable {
 public:
  virtual ~EditingPanelOperable() = default;
  virtual void setExportEnabled(bool enabled) = 0;
  virtual void setDeleteEnabled(bool enabled) = 0;
  virtual void showEditingPanel(std::weak_ptr<EditingPanelDelegate> delegate) = 0;
  virtual void hideEditingPanel() = 0;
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

/// A container showing one of several child controllers (the phone's trip pages).
class ISwitchableContainer {
 public:
  virtual ~ISwitchableContainer() = default;
  virtual int selectedIndex() const = 0;
  virtual void select(int index) = 0;
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
};

/// The phone's root controller as the rest of the shell sees it.
class ITabsViewContainer : public EditingPanelOperable, public IExternalActionHandler {
 public:
  /// The paused sheet's strip, shown over the bottom panel; the trip coordinator builds the sheet
  /// with it.
  static constexpr double kSheetRevealedHeight = 63;  // points

  virtual bool isHUDShown() const = 0;
  virtual void setHUDShown(bool shown) = 0;
  virtual std::shared_ptr<ISwitchableContainer> switchableContainer() const = 0;
  virtual void setSwitchableContainer(std::weak_ptr<ISwitchableContainer> container) = 0;
  virtual const std::optional<std::vector<std::shared_ptr<platform::ViewController>>>&
  viewControllers() const = 0;
  virtual void setViewControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) = 0;
  virtual std::shared_ptr<IPausedTripPulleyController> pausedRoutePulley() const = 0;
  virtual void setPausedRoutePulley(std::shared_ptr<IPausedTripPulleyController> pulley) = 0;
  virtual void setOnTabSelected(std::function<void(int)> callback) = 0;
  virtual void selectTab(MainTabs tab) = 0;
  /// Embeds the visible tab's controller again (after the controllers changed).
  virtual void updateVisibleController() = 0;
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
};

}  // namespace korvane
