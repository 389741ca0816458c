/*
 * Builds the welcome page from its storyboard and puts it on the page controller, without
 * animation, as the sole page. The page's continue action runs the coordinator's finish callback,
 * passed in as onNext.
 */
#include "app/modules/launch/welcome_coordinator.hpp"

#include "app/kit/storyboards.hpp"

namespace korvane {

std::shared_ptr<WelcomeViewController> WelcomeCoordinatorFactory::makeWelcomeViewController(
    WelcomeViewState state, std::function<void()> onNext) {
  auto page = Storyboards::welcome(environment_.idiom)
                  .instantiate<WelcomeViewController>(WelcomeViewController::typeName);
  // The environment goes in before the view loads, because loadWelcomeView sizes the root view
  // from its screen.
  page->setEnvironment(environment_);
  page->state = state;
  page->onNext = std::move(onNext);
  page->setConsentService(consent_);
  return page;
}

void WelcomeCoordinator::start() {
  auto page = factory_->makeWelcomeViewController(state_, finishCallback(shared_from_this()));
  navigation_->setViewControllers({page}, platform::PageNavigationDirection::forward, false);
}

}  // namespace korvane
