#pragma once

// The welcome page: a greeting, an explanation, and the consent checkbox whose text links to the
// privacy policy. Continue works only while the box is ticked; it grants consent and hands control
// back to the launch flow. Shown as the only page of OnboardingPageController.
//
// State: isCheckboxSelected_ (starts false); the continue button is enabled at alpha 1 exactly
// while it is true, disabled at alpha 0.5 otherwise.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/base_controller.hpp"
#include "app/kit/base_page_view_controller.hpp"
#include "app/modules/launch/launch_facade.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_view.hpp"

namespace korvane {

/// "<checkbox text> <link text>" in the consent font, with the first plain occurrence of the link
/// text linked to `linkURL` (no link when it does not occur).
platform::AttributedString makeConsentText(const std::string& checkboxText,
                                           const std::string& linkText, const std::string& linkURL);

class WelcomeViewController : public BaseController {
 public:
  static constexpr std::string_view typeName = "WelcomeViewController";
  /// Accessibility identifiers of the consent checkbox and the continue button.
  static constexpr std::string_view kCheckboxIdentifier = "welcome.checkbox";
  static constexpr std::string_view kContinueIdentifier = "welcome.continue";
  static constexpr double kDisabledAlpha = 0.5;

  /// Registers the scene of the storyboard "Welcome".
  static void registerScene();

  /// `consent` records the consent (an AppConsentService in the app).
  explicit WelcomeViewController(std::shared_ptr<IAppConsentService> consent = nullptr);

  // --- outlets ---
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::ImageView> imageView;
  std::weak_ptr<platform::Label> infoLabel;
  std::weak_ptr<platform::View> checkboxView;
  std::weak_ptr<platform::Button> checkboxButton;
  std::weak_ptr<platform::TextView> checkboxTextView;
  std::weak_ptr<platform::Button> continueButton;

  std::function<void()> onNext;
  WelcomeViewState state = WelcomeViewState::newUser;
  bool isCheckboxSelected() const { return isCheckboxSelected_; }
  void setConsentService(std::shared_ptr<IAppConsentService> consent) {
    appConsentService_ = std::move(consent);
  }
  /// Where the page is shown (set before its view loads).
  void setEnvironment(ScreenEnvironment environment) { environment_ = std::move(environment); }
  const ScreenEnvironment& environment() const override { return environment_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void checkboxAction();
  void continueAction();

 private:
  void updateContinueButton();

  bool isCheckboxSelected_ = false;
  std::shared_ptr<IAppConsentService> appConsentService_;
  ScreenEnvironment environment_;
};

/// The page controller that shows the welcome page, over the onboarding background.
class OnboardingPageController : public BasePageViewController {
 public:
  OnboardingPageController(ScreenEnvironment environment, platform::PageTransitionStyle style,
                           platform::PageNavigationOrientation orientation)
      : BasePageViewController(style, orientation), environment_(std::move(environment)) {}
  const ScreenEnvironment& environment() const override { return environment_; }
  void viewDidLoad() override;

 private:
  ScreenEnvironment environment_;
};

/// Adds the full-screen onboarding background behind every other subview.
void addOnboardingBackground(platform::ViewController& controller);

}  // namespace korvane
