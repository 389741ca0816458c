#pragma once

// WelcomeCoordinator: shows the welcome page as the only page of its page controller; the page's
// continue ends the coordinator (through its finish callback, which never keeps it alive).

#include <functional>
#include <memory>

#include "app/kit/coordinator.hpp"
#include "app/modules/launch/launch_facade.hpp"
#include "app/modules/launch/welcome_view_controller.hpp"

namespace korvane {

class IWelcomeCoordinatorFactory {
 public:
  virtual ~IWelcomeCoordinatorFactory() = default;
  virtual std::shared_ptr<WelcomeViewController> makeWelcomeViewController(
      WelcomeViewState state, std::function<void()> onNext) = 0;
};

/// From the storyboard "Welcome"; the page records consent with an AppConsentService over the
/// registered analytics service and user settings, and is shown in `environment`.
class WelcomeCoordinatorFactory final : public IWelcomeCoordinatorFactory {
 public:
  WelcomeCoordinatorFactory(std::shared_ptr<IAppConsentService> consent,
                            ScreenEnvironment environment)
      : consent_(std::move(consent)), environment_(std::move(environment)) {}
  std::shared_ptr<WelcomeViewController> makeWelcomeViewController(
      WelcomeViewState state, std::function<void()> onNext) override;

 private:
  std::shared_ptr<IAppConsentService> consent_;
  ScreenEnvironment environment_;
};

class WelcomeCoordinator final : public BaseExternalActionCoordinator {
 public:
  WelcomeCoordinator(std::shared_ptr<OnboardingPageController> navigation, WelcomeViewState state,
                     std::shared_ptr<IWelcomeCoordinatorFactory> factory)
      : navigation_(std::move(navigation)), state_(state), factory_(std::move(factory)) {}

  const std::shared_ptr<OnboardingPageController>& navigation() const { return navigation_; }
  void start() override;

 private:
  std::shared_ptr<OnboardingPageController> navigation_;
  WelcomeViewState state_;
  std::shared_ptr<IWelcomeCoordinatorFactory> factory_;
};

}  // namespace korvane
