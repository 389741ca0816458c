#pragma once

// LaunchCoordinator: embeds the launch screen in the root controller it is given, asks the launch
// facade once the screen is on screen, and either finishes or presents the welcome page (whose
// continue finishes the flow). Every callback holds the coordinators weakly.
//
// States: launch screen embedded (start) -> welcome shown (facade answered welcome) ->
// finished (facade answered finish, or the welcome coordinator finished).

#include <memory>

#include "app/kit/coordinator.hpp"
#include "app/modules/launch/launch_facade.hpp"
#include "app/modules/launch/launch_view_controller.hpp"
#include "app/modules/launch/welcome_coordinator.hpp"

namespace korvane {

/// Held by the launch coordinator; the launch flow makes nothing with it.
class ILaunchCoordinatorFactory {
 public:
  virtual ~ILaunchCoordinatorFactory() = default;
};
class LaunchCoordinatorFactory final : public ILaunchCoordinatorFactory {};

class LaunchCoordinator final : public BaseExternalActionCoordinator {
 public:
  /// `consent` is what the welcome page records consent with; `settings` and `environment` are
  /// handed to the launch screen.
  LaunchCoordinator(std::shared_ptr<platform::ViewController> rootController,
                    std::shared_ptr<ILaunchCoordinatorFactory> factory,
                    std::shared_ptr<ILaunchFacade> launchFacade,
                    std::shared_ptr<IAppConsentService> consent,
                    std::shared_ptr<const IMainSettings> settings, ScreenEnvironment environment)
      : rootController_(std::move(rootController)),
        factory_(std::move(factory)),
        launchFacade_(std::move(launchFacade)),
        consent_(std::move(consent)),
        settings_(std::move(settings)),
        environment_(std::move(environment)) {}

  const std::shared_ptr<LaunchViewController>& launchController() const {
    return launchController_;
  }
  void start() override;
  void runLaunchFacade();
  void showWelcome(WelcomeViewState state);

 private:
  std::shared_ptr<platform::ViewController> rootController_;
  std::shared_ptr<LaunchViewController> launchController_;
  std::shared_ptr<ILaunchCoordinatorFactory> factory_;
  std::shared_ptr<ILaunchFacade> launchFacade_;
  std::shared_ptr<IAppConsentService> consent_;
  std::shared_ptr<const IMainSettings> settings_;
  ScreenEnvironment environment_;
};

}  // namespace korvane
