/*
 * Builds the welcome page's views in code and keeps its continue button in step with the consent
 * checkbox. The registered scene pairs a new controller with loadWelcomeView, which creates the
 * views and fills the outlets; viewDidLoad then sets texts, images and the starting button state.
 * A tap on the checkbox flips one flag, and updateContinueButton copies that flag to both buttons.
 * A tap on continue records the consent and then calls onNext. The onboarding background is shared
 * with the page controller that holds the page.
 */
#include "app/modules/launch/welcome_view_controller.hpp"

#include "app/kit/common_constants.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/graphics/text_index.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

using platform::Rect;

namespace {

void loadWelcomeView(platform::ViewController& controller) {
  // The cast to a reference throws std::bad_cast if the scene is ever paired with another
  // controller class.
  auto& page = dynamic_cast<WelcomeViewController&>(controller);
  auto root = platform::View::create(page.environment().screen->bounds());
  auto title = std::make_shared<platform::Label>();
  auto image = std::make_shared<platform::ImageView>();
  auto info = std::make_shared<platform::Label>();
  auto checkbox = platform::View::create();
  auto checkboxButton = std::make_shared<platform::Button>();
  auto checkboxText = std::make_shared<platform::TextView>();
  auto continueButton = std::make_shared<platform::Button>(platform::ButtonType::system);
  root->addSubviews({title, image, info, checkbox, continueButton});
  // The box and its text are children of checkboxView, so viewDidLayoutSubviews gives their frames
  // in that view's coordinates, not the page's.
  checkbox->addSubview(checkboxButton);
  checkbox->addSubview(checkboxText);
  checkboxButton->setAccessibilityIdentifier(
      std::string(WelcomeViewController::kCheckboxIdentifier));
  continueButton->setAccessibilityIdentifier(
      std::string(WelcomeViewController::kContinueIdentifier));
  // The outlets are weak pointers. Once the local pointers here go out of scope, the view tree is
  // what keeps the views alive, so a view left out of the tree would leave its outlet expired.
  page.titleLabel = title;
  page.imageView = image;
  page.infoLabel = info;
  page.checkboxView = checkbox;
  page.checkboxButton = checkboxButton;
  page.checkboxTextView = checkboxText;
  page.continueButton = continueButton;
  checkboxButton->addTarget(page, &WelcomeViewController::checkboxAction,
                            platform::ControlEvent::touchUpInside, "checkboxAction:");
  continueButton->addTarget(page, &WelcomeViewController::continueAction,
                            platform::ControlEvent::touchUpInside, "continueAction");
  controller.setView(root);
}

}  // namespace

// Joins the two texts with one space, styles the whole in white, then looks the link text up again
// in the joined string to find the range to link.
platform::AttributedString makeConsentText(const std::string& checkboxText,
                                           const std::string& linkText,
                                           const std::string& linkURL) {
  const std::string whole = checkboxText + " " + linkText;
  platform::TextAttributes base;
  base.font = appFontIfPresent("SFProDisplay-Light", 16).value_or(platform::Font::fallback(16));
  base.foregroundColor = platform::Color::white();
  platform::AttributedString result(whole, base);
  // The range is measured in UTF-16 units, so the search runs on UTF-16 copies. For "Sí" and
  // "aquí" the link starts at 3 with length 4, while the UTF-8 bytes would give 4 and 5 and shift
  // the link.
  const std::u16string utf16 = platform::utf16FromUtf8(whole);
  const std::u16string link16 = platform::utf16FromUtf8(linkText);
  // Searching for an empty string succeeds at position 0, so without this test an empty link text
  // would add a link over an empty range.
  if (!link16.empty()) {
    if (const std::size_t at = utf16.find(link16); at != std::u16string::npos) {
      platform::TextAttributes link;
      link.link = linkURL;
      result.addAttributes(link, {at, link16.size()});
    }
  }
  return result;
}

// Each instantiation gets a fresh controller with no consent service; WelcomeCoordinatorFactory
// supplies the service, state and callback afterwards.
void WelcomeViewController::registerScene() {
  platform::StoryboardRegistry::main().add(
      "Welcome", std::string(typeName),
      [] {
        return platform::Scene{std::make_shared<WelcomeViewController>(), loadWelcomeView};
      },
      true);
}

WelcomeViewController::WelcomeViewController(std::shared_ptr<IAppConsentService> consent)
    : appConsentService_(std::move(consent)) {}

// The outlets are locked and used without a null test, so loadWelcomeView must have filled them
// first. The state is read just once, here, so it has to be set before the view loads.
void WelcomeViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  auto title = titleLabel.lock();
  title->setText(localized(LocalizationKey::welcomeTitle));
  title->setTextColor(platform::Color::white());
  title->setFont(platform::Font::fallback(30));
  title->setTextAlignment(platform::TextAlignment::center);
  auto info = infoLabel.lock();
  // Any state other than newUser gets the text for existing users.
  info->setText(localized(state == WelcomeViewState::newUser
                              ? LocalizationKey::welcomeInfo
                              : LocalizationKey::welcomeInfoExisting));
  info->setTextColor(platform::Color::gray(0.85));
  info->setNumberOfLines(0);
  info->setTextAlignment(platform::TextAlignment::center);
  auto consent = checkboxTextView.lock();
  consent->setAttributedText(makeConsentText(localized(LocalizationKey::welcomeCheckboxText),
                                             localized(LocalizationKey::welcomeCheckboxLink),
                                             CommonConstants::privacyPolicyURL()));
  // makeConsentText marks the link's range but gives it no look of its own; the text view's link
  // attributes supply the colour and underline.
  platform::TextAttributes linkAttributes;
  linkAttributes.foregroundColor = color(NamedColor::kvLightBlue).light;
  linkAttributes.underlineStyle = platform::UnderlineStyle::single;
  consent->setLinkTextAttributes(linkAttributes);
  auto next = continueButton.lock();
  next->setTitle(localized(LocalizationKey::actionContinue));
  imageView.lock()->setImage(imageNamed("gray_welcome"));
  imageView.lock()->setContentMode(platform::ContentMode::scaleAspectFit);
  auto box = checkboxButton.lock();
  box->setImage(imageNamed("welcome_checkbox_off"), platform::ControlState::normal);
  box->setImage(imageNamed("welcome_checkbox_on"), platform::ControlState::selected);
  addOnboardingBackground(*this);
  // Applies the flag's starting value, so the page opens with the box clear and continue disabled
  // at half opacity.
  updateContinueButton();
}

// The upper views are placed by fractions of the height, the consent row and the continue button
// by distance from the bottom edge. At a height of 844 the row covers 644 to 704 and the button
// 734 to 784, leaving 30 points between them.
void WelcomeViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const double w = b.width() - 48;
  if (auto v = titleLabel.lock()) v->setFrame(Rect::make(24, b.height() * 0.12, w, 40));
  if (auto v = imageView.lock())
    v->setFrame(Rect::make(24, b.height() * 0.12 + 56, w, b.height() * 0.3));
  if (auto v = infoLabel.lock()) v->setFrame(Rect::make(24, b.height() * 0.46, w, 96));
  if (auto v = checkboxView.lock()) v->setFrame(Rect::make(24, b.height() - 200, w, 60));
  // The 32-point box is centred in the 60-point row: (60 - 32) / 2 = 14. The text starts at 44,
  // which leaves a gap of 12 after the box.
  if (auto v = checkboxButton.lock()) v->setFrame(Rect::make(0, 14, 32, 32));
  if (auto v = checkboxTextView.lock()) v->setFrame(Rect::make(44, 0, w - 44, 60));
  if (auto v = continueButton.lock()) v->setFrame(Rect::make(24, b.height() - 110, w, 50));
}

void WelcomeViewController::checkboxAction() {
  isCheckboxSelected_ = !isCheckboxSelected_;
  updateContinueButton();
}

// Both buttons take their look from the flag here, so code that changes the flag must call this
// afterwards. Before the view loads the outlets are empty and nothing happens; viewDidLoad catches
// up later.
void WelcomeViewController::updateContinueButton() {
  if (auto next = continueButton.lock()) {
    next->setEnabled(isCheckboxSelected_);
    next->setAlpha(isCheckboxSelected_ ? 1.0 : kDisabledAlpha);
  }
  if (auto box = checkboxButton.lock()) box->setSelected(isCheckboxSelected_);
}

void WelcomeViewController::continueAction() {
  // Consent is recorded before onNext, which hands control away from the page. Either step is
  // skipped when its service or callback is unset.
  if (appConsentService_) appConsentService_->grantConsent();
  if (onNext) onNext();
}

void OnboardingPageController::viewDidLoad() {
  BasePageViewController::viewDidLoad();
  addOnboardingBackground(*this);
}

// Needs a controller whose view can already be used, which is why both callers run it from
// viewDidLoad after the base class's part.
void addOnboardingBackground(platform::ViewController& controller) {
  auto background = std::make_shared<platform::ImageView>();
  background->setImage(imageNamed("gray_backgroundOnboarding"));
  background->setContentMode(platform::ContentMode::scaleAspectFill);
  pinSubview(*controller.view(), background);
  background->setFrame(controller.view()->bounds());
  background->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                  platform::AutoresizingMask::flexibleHeight);
  // A newly added subview lies in front of its siblings, so without this step the image would
  // cover the page's labels and buttons.
  controller.view()->sendSubviewToBack(background);
}

}  // namespace korvane
