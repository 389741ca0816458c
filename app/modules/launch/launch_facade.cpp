/*
 * Decides whether a start needs the welcome page and records the consent given there. The two
 * classes meet only in the stored privacy-policy flag: run() reads it and grantConsent() sets it,
 * so a later run() on the same settings takes the finish route.
 */
#include "app/modules/launch/launch_facade.hpp"

#include "app/storage/app_user_settings.hpp"
#include "platform/analytics/analytics_service.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {

LaunchFacade::LaunchFacade(std::shared_ptr<IUserSettings> settings,
                           std::shared_ptr<IAdvertisementService> adService,
                           std::shared_ptr<IAnalyticsLogger> analytics,
                           std::shared_ptr<IUserConsentService> userConsent,
                           std::shared_ptr<INotificationsService> notifications)
    : settings_(std::move(settings)),
      adService_(std::move(adService)),
      analytics_(std::move(analytics)),
      userConsent_(std::move(userConsent)),
      notifications_(std::move(notifications)) {
  // Checked once here so that run() can use the settings without a test; the other four services
  // are only stored.
  if (!settings_) platform::fatalError("LaunchFacade needs the user settings");
}

// Answers synchronously: completion has run by the time this returns, and neither hook is called.
void LaunchFacade::run(Hook, Hook, std::function<void(LaunchRoute)> completion) {
  // No build provides the consent or notification services, and the advertisement service does
  // nothing, so the stored consent alone decides.
  const LaunchRoute route =
      settings_->isPrivacyPolicyConsent()
          ? LaunchRoute::finish()
          : LaunchRoute::welcome(WelcomeViewState::existingUserOnboardingShowed);
  if (completion) completion(route);
}

void AppConsentService::grantConsent() {
  if (!settings_) platform::fatalError("The launch facade needs the settings to grant consent");
  using platform::AnalyticsConsentStatus;
  using platform::AnalyticsConsentType;
  // Analytics may be absent; the privacy-policy consent is stored all the same.
  if (analytics_) {
    analytics_->setConsent(
        {{AnalyticsConsentType::analyticsStorage, AnalyticsConsentStatus::granted},
         {AnalyticsConsentType::adStorage, AnalyticsConsentStatus::granted},
         {AnalyticsConsentType::adUserData, AnalyticsConsentStatus::granted},
         {AnalyticsConsentType::adPersonalization, AnalyticsConsentStatus::granted}});
  }
  // Stored last, so if the steps above do not complete, the flag stays unset and the next run()
  // asks again.
  settings_->setIsPrivacyPolicyConsent(true);
}

}  // namespace korvane
