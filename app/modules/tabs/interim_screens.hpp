#pragma once

// Plain stand-ins for screens whose own subsystems come later: the trip log's export, report
// and share screens. Each shows its title and a line of detail, and does the one thing the
// shell needs of it; nothing else. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/core/injected_values.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/coordinator.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/tabs/main_tabs.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "platform/ui/label.hpp"

namespace korvane {

/// A titled screen with one line of detail, refreshed on appearance and on every recorder change.
class PlaceholderScreen : public BaseController, public RouteRecorderObserver {
 public:
  /// `titleKey` is a localisation key; `detail` (may be empty) gives the second line.
  static std::shared_ptr<PlaceholderScreen> create(std::string titleKey,
                                                   std::function<std::string()> detail = {});
  PlaceholderScreen(std::string titleKey, std::function<std::string()> detail);

  const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::Label>& detailLabel() const { return detailLabel_; }
  void refresh();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void didUpdate(const trellium::RoutePtr&) override { refresh(); }
  void didChangeState() override { refresh(); }

 private:
  std::string titleKey_;
  std::function<std::string()> detail_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Label> detailLabel_;
};

/// A titled stand-in with a close button (the trip log's map, export, report and share screens).
class ClosablePlaceholderScreen : public PlaceholderScreen {
 public:
  static std::shared_ptr<ClosablePlaceholderScreen> create(std::string titleKey,
                                                           std::function<void()> onClose);
  ClosablePlaceholderScreen(std::string titleKey, std::function<void()> onClose,
                            std::function<std::string()> detail = {});
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  const std::shared_ptr<platform::Button>& closeButton() const { return closeButton_; }

 private:
  std::function<void()> onClose_;
  std::shared_ptr<platform::Button> closeButton_;
};

}  // namespace korvane
