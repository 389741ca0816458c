/*
 * Builds and lays out the launch screens, which imitate the main interface with titles and tabs
 * that have no actions. A scene loader creates the views and hands them to the controller's
 * members, localize() fills in the texts, and viewDidLayoutSubviews() computes the frames by hand.
 * On the tablet, layoutForOrientation() records the orientation as a pair of priorities that the
 * next layout pass reads. The shared viewDidAppear() then calls onAppear, so the environment must
 * be set before the view loads and the tablet's settings before it appears.
 */
#include "app/modules/launch/launch_view_controller.hpp"

#include <algorithm>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/kit/styles.hpp"
#include "app/modules/tabs/tab_bar_controller_wrapper.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

using platform::Rect;

namespace {

// Index ties everything together: the loader makes one label per entry, localize() gives label i
// title i, and layout puts it in column i % 3, row i / 3. Reordering entries moves titles on
// screen.
constexpr LocalizationKey kPadTitles[] = {
    LocalizationKey::dataCellTimeSummaryTitle, LocalizationKey::dataCellDirectionTitle,
    LocalizationKey::dataCellTravelTimeTitle,  LocalizationKey::dataCellMaxSpeedTitle,
    LocalizationKey::dataCellStoppedTimeTitle, LocalizationKey::dataCellAverageSpeedTitle,
    LocalizationKey::dataCellAltitudeTitle,    LocalizationKey::dataCellDistanceTitle,
    LocalizationKey::dataCellLocationTitle};

// Sizes the root from the environment's screen, which is dereferenced without a test and so must
// already be set.
std::shared_ptr<platform::View> darkRoot(const LaunchViewController& screen) {
  auto root = platform::View::create(screen.environment().screen->bounds());
  root->setBackgroundColor(platform::Color::rgb(0, 0, 0));
  return root;
}

void loadPhoneLaunch(platform::ViewController& controller) {
  // The reference cast throws if the scene is paired with another controller class, so each loader
  // must stay with the class its registration creates.
  auto& screen = dynamic_cast<PhoneLaunchViewController&>(controller);
  auto root = darkRoot(screen);
  screen.tripLogTabButton = std::make_shared<platform::Button>();
  screen.tripTabButton = std::make_shared<platform::Button>();
  screen.settingsTabButton = std::make_shared<platform::Button>();
  for (const auto& b : {screen.tripLogTabButton, screen.tripTabButton, screen.settingsTabButton}) {
    b->setTitleColor(platform::Color::gray(0.6));
    root->addSubview(b);
  }
  screen.tripTabButton->setTitleColor(platform::Color::white());
  controller.setView(root);
}

void loadPadLaunch(platform::ViewController& controller) {
  auto& screen = dynamic_cast<PadLaunchViewController&>(controller);
  auto root = darkRoot(screen);
  auto background = std::make_shared<platform::ImageView>();
  background->setContentMode(platform::ContentMode::scaleAspectFill);
  root->addSubview(background);
  // The outlet is weak because the root view owns the image view; the labels and the tab bar are
  // held the same way.
  screen.backgroundImageView = background;
  for (std::size_t i = 0; i < std::size(kPadTitles); ++i) {
    auto label = std::make_shared<platform::Label>();
    label->setTextColor(platform::Color::gray(0.75));
    label->setFont(platform::Font::fallback(15));
    root->addSubview(label);
    screen.titleLabels.push_back(label);
  }
  auto bar = std::make_shared<platform::TabBar>();
  screen.tripLogTab = std::make_shared<platform::TabBarItem>();
  screen.tripTab = std::make_shared<platform::TabBarItem>();
  screen.settingsTab = std::make_shared<platform::TabBarItem>();
  bar->setItems({screen.tripLogTab, screen.tripTab, screen.settingsTab});
  bar->setSelectedItem(screen.tripTab);
  root->addSubview(bar);
  screen.tabBar = bar;
  controller.setView(root);
}

}  // namespace

// Both scenes use the same type name, so a caller instantiates LaunchViewController and the
// storyboard it picked decides which subclass it gets.
void LaunchViewController::registerScene() {
  auto& registry = platform::StoryboardRegistry::main();
  registry.add(
      "Launch", std::string(typeName),
      [] {
        return platform::Scene{std::make_shared<PhoneLaunchViewController>(), loadPhoneLaunch};
      },
      true);
  registry.add(
      "Launch_pad", std::string(typeName),
      [] {
        return platform::Scene{std::make_shared<PadLaunchViewController>(), loadPadLaunch};
      },
      true);
}

void LaunchViewController::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  // Called on each appearance, not just the first, so the handler has to cope with being called
  // again.
  if (onAppear) onAppear();
}

void LaunchViewController::show(IPresentable& presentable, std::function<void()> completion) {
  presentable.present(*this, [completion] {
    if (completion) completion();
  });
}

// --- phone ---

void PhoneLaunchViewController::localize() {
  tripLogTabButton->setTitle(localized(LocalizationKey::actionTripLog));
  tripTabButton->setTitle(localized(LocalizationKey::actionTrip));
  settingsTabButton->setTitle(localized(LocalizationKey::actionSettings));
}

void PhoneLaunchViewController::viewDidAppear(bool animated) {
  // The portrait mask is applied before the base class fires onAppear, so whatever the launch flow
  // starts finds it already in place.
  if (auto* control = environment_.orientationControl) {
    control->orientation().applyOrientationMask(platform::InterfaceOrientationMask::portrait());
  }
  LaunchViewController::viewDidAppear(animated);
}

bool PhoneLaunchViewController::shouldAutorotate() const {
  const auto o = environment_.deviceOrientation();
  return o != platform::DeviceOrientation::portrait &&
         o != platform::DeviceOrientation::portraitUpsideDown;
}

void PhoneLaunchViewController::viewDidLayoutSubviews() {
  LaunchViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const double bottom = view()->safeAreaInsets().bottom;
  const double w = b.width() / 3;
  // The buttons sit above the bottom safe area: a 390 x 844 view with a 34-point inset gives y =
  // 844 - 34 - 49 = 761 and three buttons 130 wide.
  const double y = b.height() - bottom - 49;
  tripLogTabButton->setFrame(Rect::make(0, y, w, 49));
  tripTabButton->setFrame(Rect::make(w, y, w, 49));
  settingsTabButton->setFrame(Rect::make(2 * w, y, w, 49));
}

// --- tablet ---

void PadLaunchViewController::viewDidLoad() {
  LaunchViewController::viewDidLoad();
  if (auto bar = tabBar.lock()) {
    TabBarDecorator::decorate(*bar, padTabBarStyle(), *environment_.screen);
    for (const auto& item : {tripLogTab, tripTab, settingsTab}) {
      // Equal and opposite side insets shift the image sideways by 6 points without resizing it.
      item->setImageInsets(platform::EdgeInsets{0, -6, 0, 6});
    }
  }
  const Rect b = view()->bounds();
  // Taking the smaller side makes the result independent of orientation: 768 x 1024 and 1024 x 768
  // both give (768 - 60) / 2 = 354. It is computed only here, and the portrait grid depends on it.
  speedometerWidth = (std::min(b.width(), b.height()) - 60) / 2;
  layoutForOrientation();
}

void PadLaunchViewController::localize() {
  for (std::size_t i = 0; i < titleLabels.size() && i < std::size(kPadTitles); ++i) {
    if (auto label = titleLabels[i].lock()) label->setText(localized(kPadTitles[i]));
  }
  tripLogTab->setTitle(localized(LocalizationKey::actionTripLog));
  tripTab->setTitle(localized(LocalizationKey::actionTrip));
  settingsTab->setTitle(localized(LocalizationKey::actionSettings));
}

void PadLaunchViewController::viewWillAppear(bool animated) {
  LaunchViewController::viewWillAppear(animated);
  if (auto* control = environment_.orientationControl) {
    // The settings are dereferenced only when there is an orientation control, and must be set by
    // then.
    control->orientation().applyOrientationMask(
        orientationMask(settings->orientationLockType(), platform::UserInterfaceIdiom::pad));
  }
}

void PadLaunchViewController::viewDidAppear(bool animated) {
  LaunchViewController::viewDidAppear(animated);
  // The stored token keeps repeated appearances from adding a second observer; nothing is
  // registered while another controller is presented.
  if (presentedViewController() || orientationObserver_) return;
  std::weak_ptr<PadLaunchViewController> weak =
      std::static_pointer_cast<PadLaunchViewController>(shared_from_this());
  orientationObserver_ = environment_.notificationCenter->addObserver(
      platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
        auto self = weak.lock();
        if (!self) return;
        self->layoutForOrientation();
        auto root = self->view();
        // layoutForOrientation() only marks the layout as stale; forcing the pass inside the
        // animation block is what makes the new frames animate.
        platform::View::animate(0.3, [root] { root->layoutIfNeeded(); });
      });
}

void PadLaunchViewController::layoutForOrientation() {
  const bool landscape = environment_.isLandscape();
  // Both backgrounds are loaded once and kept for the process.
  static const auto portraitImage = imageNamed("backgroundWithGradient");
  static const auto landscapeImage = imageNamed("backgroundWithGradientLandscape");
  if (auto background = backgroundImageView.lock()) {
    background->setImage(landscape ? landscapeImage : portraitImage);
  }
  // Only the comparison of the two values matters to the layout code here, so they must be swapped
  // together and never be equal.
  landscapePriority = landscape ? 750 : 250;
  portraitPriority = landscape ? 250 : 750;
  view()->setNeedsLayout();
}

void PadLaunchViewController::viewDidLayoutSubviews() {
  LaunchViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  if (auto background = backgroundImageView.lock()) background->setFrame(b);
  const double barHeight = 65;
  if (auto bar = tabBar.lock())
    bar->setFrame(Rect::make(0, b.height() - barHeight, b.width(), barHeight));
  // The data titles in a grid beside (landscape) or under (portrait) the speedometer.
  const bool landscape = landscapePriority > portraitPriority;
  // For 1024 x 768 the grid starts at (532, 80) with columns of (512 - 60) / 3, about 151 points;
  // for 768 x 1024 it starts at (40, 494) with columns of 688 / 3, about 229. Both leave 40 points
  // free on the right.
  const double gridX = landscape ? b.width() / 2 + 20 : 40;
  const double gridY = landscape ? 80 : speedometerWidth + 140;
  const double columnWidth = (landscape ? b.width() / 2 - 60 : b.width() - 80) / 3;
  for (std::size_t i = 0; i < titleLabels.size(); ++i) {
    if (auto label = titleLabels[i].lock()) {
      // Integer division gives the row: title 5 lands in column 2, row 1, which is 90 points below
      // the first row.
      label->setFrame(Rect::make(gridX + static_cast<double>(i % 3) * columnWidth,
                                 gridY + static_cast<double>(i / 3) * 90, columnWidth, 24));
    }
  }
}

}  // namespace korvane
