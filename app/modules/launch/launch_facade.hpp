#pragma once

// The launch flow's decision (show the welcome page or finish) and the service that records the
// user's consent on the welcome page.

#include <functional>
#include <memory>

namespace platform {
class IAnalyticsService;
}  // namespace platform

namespace korvane {

class IUserSettings;
class IAdvertisementService;
class IAnalyticsLogger;
class IUserConsentService;
class INotificationsService;

/// Which text the welcome page shows.
enum class WelcomeViewState { newUser = 0, existingUserOnboardingShowed = 1 };

/// The facade's answer: show the welcome page in a state, or the launch flow is over.
struct LaunchRoute {
  enum class Kind { welcome, finish };
  Kind kind = Kind::finish;
  WelcomeViewState state = WelcomeViewState::existingUserOnboardingShowed;

  static LaunchRoute welcome(WelcomeViewState s) { return {Kind::welcome, s}; }
  static LaunchRoute finish() { return {Kind::finish, {}}; }
  bool operator==(const LaunchRoute&) const = default;
};

/// Something the launch flow shows over the launch screen (only the optional services, which no
/// build provides, would hand one).
class IPresentable;

class ILaunchFacade {
 public:
  using Hook = std::function<void()>;
  virtual ~ILaunchFacade() = default;
  /// The two hooks are the launch screen's presentation hooks, used only by optional services.
  virtual void run(Hook presentHook, Hook dismissHook,
                   std::function<void(LaunchRoute)> completion) = 0;
};

class LaunchFacade final : public ILaunchFacade {
 public:
  /// `adService`, `userConsent` and `notifications` may be empty: only `settings` decides.
  LaunchFacade(std::shared_ptr<IUserSettings> settings,
               std::shared_ptr<IAdvertisementService> adService,
               std::shared_ptr<IAnalyticsLogger> analytics,
               std::shared_ptr<IUserConsentService> userConsent,
               std::shared_ptr<INotificationsService> notifications);

  /// Without stored privacy-policy consent: the welcome page (existing-user text); else finish.
  void run(Hook presentHook, Hook dismissHook,
           std::function<void(LaunchRoute)> completion) override;

 private:
  std::shared_ptr<IUserSettings> settings_;
  std::shared_ptr<IAdvertisementService> adService_;
  std::shared_ptr<IAnalyticsLogger> analytics_;
  std::shared_ptr<IUserConsentService> userConsent_;
  std::shared_ptr<INotificationsService> notifications_;
};

class IAppConsentService {
 public:
  virtual ~IAppConsentService() = default;
  virtual void grantConsent() = 0;
};

/// Grants the four analytics consents, then stores the privacy-policy consent.
class AppConsentService final : public IAppConsentService {
 public:
  AppConsentService(std::shared_ptr<platform::IAnalyticsService> analytics,
                    std::shared_ptr<IUserSettings> settings)
      : analytics_(std::move(analytics)), settings_(std::move(settings)) {}
  void grantConsent() override;

 private:
  std::shared_ptr<platform::IAnalyticsService> analytics_;
  std::shared_ptr<IUserSettings> settings_;
};

}  // namespace korvane
