/*
 * Drives the navigation of the settings tab: it puts the main settings at the root, pushes the
 * orientation and about screens, and opens web pages and the support mail. Screens come from the
 * factory and report choices through callbacks, which lead to route() for settings rows and
 * handleAbout() for about rows. start() has to run first to install the root screen. mailProvider_
 * is the state shared by composeSupportMail() and reset(), and lives as long as a composer is in
 * use.
 */
#include "app/modules/settings/settings_coordinator.hpp"

#include "app/core/analytics_logging.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/kit/common_constants.hpp"
#include "app/kit/localization_key.hpp"
#include "app/modules/about/about_view_controller.hpp"
#include "app/modules/settings/main_settings_view_controller.hpp"
#include "app/modules/settings/orientation_settings_view_controller.hpp"
#include "app/modules/support_mail/log_mail_compose_provider.hpp"
#include "app/modules/support_mail/mail_composer_factory.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_controller.hpp"

namespace korvane {

std::shared_ptr<platform::ViewController> SettingsCoordinatorFactory::makeMainSettings(
    std::function<void(SettingsOption)> onHandle) {
  // The services are filled in by position, so this list must keep the order of the fields in
  // MainSettingsServices.
  return MainSettingsViewController::make(
      {services_.settings, services_.databaseProvider, services_.routeRecorder,
       services_.routesService, services_.savedStorage, services_.cloudHelper,
       services_.environment},
      std::move(onHandle));
}

std::shared_ptr<platform::ViewController> SettingsCoordinatorFactory::makeOrientationSettings() {
  return OrientationSettingsViewController::make(services_.settings, services_.environment);
}

std::shared_ptr<platform::ViewController> SettingsCoordinatorFactory::makeAbout(
    std::function<void(AboutOption)> onHandle) {
  return AboutViewController::make(services_.environment, std::move(onHandle));
}

SettingsCoordinator::SettingsCoordinator(
    const std::shared_ptr<platform::NavigationController>& navigation,
    std::shared_ptr<ISettingsCoordinatorFactory> factory, SettingsTabServices services)
    : factory_(std::move(factory)), services_(std::move(services)) {
  setNavigation(navigation);
}

void SettingsCoordinator::start() {
  // shared_from_this needs a shared pointer that already owns the object, so this cannot move into
  // the constructor. The weak copy keeps the screen's handler from holding the coordinator alive.
  std::weak_ptr<SettingsCoordinator> weak =
      std::static_pointer_cast<SettingsCoordinator>(shared_from_this());
  auto screen = factory_->makeMainSettings([weak](SettingsOption option) {
    if (auto self = weak.lock()) self->route(option);
  });
  // Replaces the whole stack without animation, so a repeated start leaves a single new root
  // screen. With no navigation controller the screen is simply dropped.
  if (auto navigation = navigationController()) navigation->setViewControllers({screen}, false);
}

void SettingsCoordinator::route(const SettingsOption& option) {
  auto navigation = navigationController();
  if (std::holds_alternative<SettingsOption::Orientation>(option.value)) {
    // Without a navigation controller the tap has no effect, whereas composeSupportMail() and
    // reset() treat that as fatal.
    if (navigation) navigation->pushViewController(factory_->makeOrientationSettings(), true);
  } else if (std::holds_alternative<SettingsOption::RateUs>(option.value)) {
    services_.environment.openURL(CommonConstants::writeStoreReview());
    services_.analytics->logRateAction();
  } else if (std::holds_alternative<SettingsOption::AboutUs>(option.value)) {
    std::weak_ptr<SettingsCoordinator> weak =
        std::static_pointer_cast<SettingsCoordinator>(shared_from_this());
    if (navigation) {
      navigation->pushViewController(factory_->makeAbout([weak](AboutOption about) {
        if (auto self = weak.lock()) self->handleAbout(about);
      }),
                                     true);
    }
  }
  // units, average speed, location and cloud sync: the settings screen handles them itself.
}

void SettingsCoordinator::handleAbout(AboutOption option) {
  switch (option) {
    case AboutOption::emailSupport:
      composeSupportMail();
      return;
    case AboutOption::ourApps:
      services_.environment.openURL(CommonConstants::developerPageURL());
      return;
    case AboutOption::privacyPolicy:
      services_.environment.openURL(CommonConstants::privacyPolicyURL());
      return;
    case AboutOption::termsOfUse:
      services_.environment.openURL(CommonConstants::termsOfUseURL());
      return;
    // These rows are plain information. Naming them instead of using a default label lets the
    // compiler point out a new option that is not handled.
    case AboutOption::appVersion:
    case AboutOption::copyright:
      return;
  }
}

void SettingsCoordinator::composeSupportMail() {
  auto navigation = navigationController();
  if (!navigation) platform::fatalError("The settings coordinator has no navigation controller");
  // Checked before any log is gathered. The alert goes on the navigation controller, as the
  // coordinator is not a screen itself.
  if (!platform::MailComposeViewController::canSendMail()) {
    presentAlert(*navigation, std::nullopt, localized(LocalizationKey::alertCannotSendMail),
                 platform::AlertControllerStyle::alert,
                 {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                                platform::AlertActionStyle::defaultStyle)});
    return;
  }
  // The log is captured at the moment the mail is opened: the recorder's current route, if any,
  // the saved routes and the settings.
  const auto routes = services_.routesService->routes();
  auto provider = std::make_shared<LogMailComposeProvider>(
      CommonConstants::appName(), CommonConstants::appVersionText(),
      DiagnosticLog::capture(services_.routeRecorder->route(), routes, *services_.settings),
      SupportMailDeviceTexts::current(services_.environment.idiom));
  std::weak_ptr<SettingsCoordinator> weak =
      std::static_pointer_cast<SettingsCoordinator>(shared_from_this());
  provider->onDismiss = [weak] {
    if (auto self = weak.lock()) self->mailProvider_.reset();
  };
  // The local pointer ends with this method, so the member keeps the provider alive while the
  // composer is shown. Either onDismiss or reset() lets it go.
  mailProvider_ = provider;
  auto composer = makeMailComposer(provider->mailContent());
  composer->setMailComposeDelegate(provider);
  navigation->present(composer, true);
}

// Brings the tab back to its root screen. The order matters: a presented screen is dismissed
// first, then the top screen is reset, then the stack is popped.
void SettingsCoordinator::reset(bool animated) {
  auto navigation = navigationController();
  if (!navigation) platform::fatalError("The settings coordinator has no navigation controller");
  if (navigation->presentedViewController()) navigation->dismiss(animated);
  mailProvider_.reset();  // a composer dismissed this way never reports back
  // Must come before the pop, after which the top screen would be the root and the pushed one
  // would miss its reset. A top screen that is not resettable, or an empty stack, gives a null
  // pointer and is skipped.
  if (auto top = std::dynamic_pointer_cast<IResettable>(navigation->topViewController())) {
    top->reset();
  }
  navigation->popToRootViewController(animated);
}

}  // namespace korvane
