#pragma once

#include <cstdint>
#include <optional>

#include "app/core/route_manager_state.hpp"

namespace korvane {

/// The bottom panel's mode: the trip tab with the recorder's state, or another tab, where only
/// the tab bar shows. Stored as 0 to 2 (the recorder state) or 3 (only the tab bar).
class BottomPanelState {
 public:
  static constexpr BottomPanelState activeRoute(RouteManagerState state) {
    return BottomPanelState(state);
  }
  static constexpr BottomPanelState onlyTabbar() { return BottomPanelState(std::nullopt); }

  constexpr bool isOnlyTabbar() const { return !route_; }
  /// The recorder state of `activeRoute`; nothing in `onlyTabbar`.
  constexpr std::optional<RouteManagerState> routeState() const { return route_; }
  constexpr std::int32_t rawValue() const { return route_ ? korvane::rawValue(*route_) : 3; }

  /// Equal when both are onlyTabbar, or both activeRoute with the same recorder state.
  constexpr bool operator==(const BottomPanelState&) const = default;

 private:
  constexpr explicit BottomPanelState(std::optional<RouteManagerState> route) : route_(route) {}
  std::optional<RouteManagerState> route_;
};

}  // namespace korvane
