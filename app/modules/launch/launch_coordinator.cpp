/*
 * Embeds the launch view in the root controller, waits for it to appear, then lets the facade's
 * route choose between calling onFinish and presenting a page controller that the welcome
 * coordinator fills. Control travels through callbacks from screen, facade and child coordinator,
 * and each one does nothing once its coordinator is gone. The launch controller stays in the root
 * underneath the welcome pages.
 */
#include "app/modules/launch/launch_coordinator.hpp"

#include "app/kit/storyboards.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/page_view_controller.hpp"

namespace korvane {

void LaunchCoordinator::start() {
  launchController_ = Storyboards::launch(environment_.idiom)
                          .instantiate<LaunchViewController>(LaunchViewController::typeName);
  // Settings and environment go in before view() is first asked for, because building the view
  // reads the environment's screen.
  launchController_->settings = settings_;
  launchController_->setEnvironment(environment_);
  std::weak_ptr<LaunchCoordinator> weak =
      std::static_pointer_cast<LaunchCoordinator>(shared_from_this());
  // The facade runs on the next turn of the main loop, as the platform reports the appearance
  // after the transition: the launch screen is drawn at least once before anything replaces it.
  launchController_->onAppear = [weak] {
    platform::RunLoop::main().post([weak] {
      if (auto self = weak.lock()) self->runLaunchFacade();
    });
  };
  launchController_->view()->setUserInteractionEnabled(false);
  // Containment order matters: the child is added first, then its view enters the hierarchy, and
  // didMove() closes the transition.
  rootController_->addChild(launchController_);
  launchController_->view()->setFrame(rootController_->view()->frame());
  rootController_->view()->addSubview(launchController_->view());
  launchController_->didMove(rootController_.get());
}

void LaunchCoordinator::runLaunchFacade() {
  std::weak_ptr<LaunchCoordinator> weak =
      std::static_pointer_cast<LaunchCoordinator>(shared_from_this());
  launchFacade_->run({}, {}, [weak](LaunchRoute route) {
    auto self = weak.lock();
    if (!self) return;
    if (route.kind == LaunchRoute::Kind::welcome) {
      self->showWelcome(route.state);
    } else if (auto onFinish = self->onFinish()) {
      onFinish();
    }
  });
}

void LaunchCoordinator::showWelcome(WelcomeViewState state) {
  auto pages = std::make_shared<OnboardingPageController>(
      environment_, platform::PageTransitionStyle::scroll,
      platform::PageNavigationOrientation::horizontal);
  pages->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
  auto welcome = std::make_shared<WelcomeCoordinator>(
      pages, state, std::make_shared<WelcomeCoordinatorFactory>(consent_, environment_));
  addChild(welcome);
  std::weak_ptr<LaunchCoordinator> weakSelf =
      std::static_pointer_cast<LaunchCoordinator>(shared_from_this());
  // The welcome coordinator stores this closure itself, so a strong capture of it would be a cycle
  // that keeps it alive.
  std::weak_ptr<WelcomeCoordinator> weakWelcome = welcome;
  welcome->setOnFinish([weakSelf, weakWelcome] {
    auto self = weakSelf.lock();
    auto child = weakWelcome.lock();
    if (!self || !child) return;
    // The child leaves the tree before the flow reports its end; the locked pointer keeps it alive
    // until the closure returns.
    self->removeChild(child);
    if (auto onFinish = self->onFinish()) onFinish();
  });
  welcome->start();
  rootController_->present(pages, true);
}

}  // namespace korvane
