#pragma once

// The coordinator bases: a coordinator owns a flow, keeps the coordinators it started as
// children (strongly, in order of addition, each object at most once) and, for the external-
// action kind, passes external actions down to its children.
//
// Closures a coordinator hands to screens or to its children hold it weakly: a parent holds its
// children, a child never holds its parent, and a callback arriving after a coordinator is gone
// does nothing (see finishCallback()). Coordinators live on the main thread: adding and removing
// children, passing an action down and a finish callback assert it, as the screens they show do.

#include <functional>
#include <memory>
#include <vector>

#include "app/core/external_action.hpp"

namespace platform {
class NavigationController;
}  // namespace platform

namespace korvane {

class Coordinatable {
 public:
  virtual ~Coordinatable() = default;
  virtual void start() = 0;
};

class ICoordinator : public Coordinatable {
 public:
  virtual void addChild(const std::shared_ptr<ICoordinator>& child) = 0;
  virtual void removeChild(const std::shared_ptr<ICoordinator>& child) = 0;
};

class IExternalActionHandler {
 public:
  virtual ~IExternalActionHandler() = default;
  virtual void handle(ExternalAction action) = 0;
};

class IExternalActionCoordinator : public virtual ICoordinator, public IExternalActionHandler {};

class INavigationCoordinator {
 public:
  virtual ~INavigationCoordinator() = default;
  virtual std::shared_ptr<platform::NavigationController> navigationController() const = 0;
};

/// A screen that a coordinator can put back to its first state (when its tab is left).
class IResettable {
 public:
  virtual ~IResettable() = default;
  virtual void reset() = 0;
};

/// A tab's flow that can go back to its first screen.
class ICoordinatorResettable {
 public:
  virtual ~ICoordinatorResettable() = default;
  virtual void reset(bool animated) = 0;
};

class BaseCoordinator : public virtual ICoordinator,
                        public std::enable_shared_from_this<BaseCoordinator> {
 public:
  BaseCoordinator() = default;
  ~BaseCoordinator() override = default;

  const std::function<void()>& onFinish() const { return onFinish_; }
  void setOnFinish(std::function<void()> onFinish) { onFinish_ = std::move(onFinish); }
  const std::vector<std::shared_ptr<ICoordinator>>& children() const { return children_; }

  /// Does nothing here; concrete coordinators show their first screen.
  void start() override {}
  /// Appends unless that very object is already a child.
  void addChild(const std::shared_ptr<ICoordinator>& child) override;
  /// Removes that very object; nothing when it is not a child.
  void removeChild(const std::shared_ptr<ICoordinator>& child) override;

 private:
  std::function<void()> onFinish_;
  std::vector<std::shared_ptr<ICoordinator>> children_;
};

class BaseExternalActionCoordinator : public BaseCoordinator, public IExternalActionCoordinator {
 public:
  /// Passes the action, in children order, to every child that is itself an external-action
  /// coordinator; other children are skipped.
  void handle(ExternalAction action) override;
};

class BaseNavigationCoordinator : public BaseExternalActionCoordinator,
                                  public INavigationCoordinator {
 public:
  std::shared_ptr<platform::NavigationController> navigationController() const override {
    return navigation_.lock();
  }
  void setNavigation(const std::shared_ptr<platform::NavigationController>& navigation) {
    navigation_ = navigation;
  }

 private:
  std::weak_ptr<platform::NavigationController> navigation_;  // owned by the view hierarchy
};

/// A closure that calls the coordinator's onFinish when the coordinator still exists and has
/// one; it never keeps the coordinator alive.
std::function<void()> finishCallback(const std::shared_ptr<BaseCoordinator>& coordinator);

}  // namespace korvane
