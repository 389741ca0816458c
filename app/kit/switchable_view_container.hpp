#pragma once

// SwitchableViewContainer: shows one of its child controllers at a time (the phone's trip pages).
//
// State: `selectedIndex_` (starts 0) and `controllers_` (starts empty). Invariant: while the
// list is not empty, exactly the controller at selectedIndex_ is a child of this container.
// Setting the list resets an index that no longer fits to 0; select() ignores the current index
// and any index outside the list.

#include <memory>
#include <vector>

#include "app/kit/main_tabs.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

class SwitchableViewContainer : public platform::ViewController, public ISwitchableContainer {
 public:
  int selectedIndex() const override { return selectedIndex_; }
  const std::vector<std::shared_ptr<platform::ViewController>>& controllers() const {
    return controllers_;
  }
  void setControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers);
  void select(int index) override;
  std::shared_ptr<platform::ViewController> asViewController() override {
    return shared_from_this();
  }

  /// The selected controller's style; light content without one.
  platform::StatusBarStyle preferredStatusBarStyle() const override;
  /// The shown page fills the container, also after the container turned with the device.
  void viewDidLayoutSubviews() override;

 private:
  void show(const std::shared_ptr<platform::ViewController>& controller);

  int selectedIndex_ = 0;
  std::vector<std::shared_ptr<platform::ViewController>> controllers_;
};

}  // namespace korvane
