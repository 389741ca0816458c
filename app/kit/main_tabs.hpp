#pragma once

// The tab identifiers, the interface of a container showing one of several child controllers,
// and the phone's root container as the screens inside it see it.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class ViewController;
}  // namespace platform

namespace korvane {

/// The tabs in tab-index order.
enum class MainTabs { tripLog = 0, trip = 1, settings = 2 };
inline constexpr int kTabCount = 3;
/// The accessibility identifier of the trip log's table, by which the host's open-trip step
/// finds it.
inline constexpr std::string_view kTripLogTableIdentifier = "tripLog.table";
/// The accessibility identifier of the trip tab's page picker, which the host's page step turns
/// as a user's scroll would.
inline constexpr std::string_view kTripPagePickerIdentifier = "trip.pages";

/// A container showing one of several child controllers (the phone's trip pages).
class ISwitchableContainer {
 public:
  virtual ~ISwitchableContainer() = default;
  virtual int selectedIndex() const = 0;
  virtual void select(int index) = 0;
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
};

/// The phone's root controller, which answers for the status bar over every tab's page.
class ITabsViewContainer {
 public:
  virtual ~ITabsViewContainer() = default;
  virtual std::shared_ptr<ISwitchableContainer> switchableContainer() const = 0;
  virtual void setSwitchableContainer(std::weak_ptr<ISwitchableContainer> container) = 0;
  virtual const std::optional<std::vector<std::shared_ptr<platform::ViewController>>>&
  viewControllers() const = 0;
  virtual void setViewControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) = 0;
  virtual void setOnTabSelected(std::function<void(int)> callback) = 0;
  virtual void selectTab(MainTabs tab) = 0;
  /// Embeds the visible tab's controller again (after the controllers changed).
  virtual void updateVisibleController() = 0;
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
};

}  // namespace korvane
