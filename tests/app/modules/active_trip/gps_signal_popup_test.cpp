/*
 * Shows the GPS status popup over a plain host screen and checks its layout and its slide in and
 * out. The fixture builds window, host and popup once, and the tests step the environment's clock
 * by hand, so an animation ends only when they advance it. The closes counter records the popup's
 * onClose calls across showings.
 */
#include <gtest/gtest.h>

#include "app/modules/active_trip/phone/gps_signal_status_popup_view_controller.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"

namespace korvane {
namespace {

using platform::Animator;
using Popup = GPSSignalStatusPopupViewController;

class GPSSignalPopupTest : public ::testing::Test, public testing::TripPagesEnvironment {
 protected:
  /// A window showing a plain screen that presents the popup.
  void present() {
    // Host and popup are made on the first call and reused, so a second present() shows the same
    // popup again and closes keeps counting.
    if (!host) {
      host = std::make_shared<platform::ViewController>();
      window->setRootViewController(host);
      window->makeKeyAndVisible();
      screenEnvironment.window = window;
    }
    if (!popup)
      popup =
          Popup::make({location, unitsProvider, screenEnvironment.value()}, [this] { ++closes; });
    host->present(popup, false);
    env.runUntilIdle();
  }
  double panelTop() const { return popup->popupView.lock()->frame().minY(); }

  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<Popup> popup;
  int closes = 0;
};

TEST_F(GPSSignalPopupTest, ThePanelGrowsByTheBottomInsetOfTheKeyWindow) {
  // Made before present() gives the screen environment its window, so this popup has no bottom
  // inset to add.
  auto alone = Popup::make({location, unitsProvider, screenEnvironment.value()}, {});
  alone->loadViewIfNeeded();
  EXPECT_DOUBLE_EQ(alone->popupPortraitHeightConstraint->constant(), Popup::kPanelHeight)
      << "without a key window the storyboard's height";
  present();
  EXPECT_DOUBLE_EQ(window->safeAreaInsets().bottom, 34);
  EXPECT_DOUBLE_EQ(popup->popupPortraitHeightConstraint->constant(), Popup::kPanelHeight + 34);

  // The status screen's title and close button show inside the panel, also without the inset.
  for (double inset : {34.0, 0.0}) {
    // The height is set by hand because the test window's inset stays 34; this covers a screen
    // without one.
    popup->popupPortraitHeightConstraint->setConstant(Popup::kPanelHeight + inset);
    popup->view()->setNeedsLayout();
    window->layoutIfNeeded();
    auto panel = popup->popupView.lock();
    auto status = std::dynamic_pointer_cast<GPSSignalStatusViewController>(popup->children().at(0));
    ASSERT_TRUE(status);
    for (const auto& part : {std::shared_ptr<platform::View>(status->titleLabel.lock()),
                             std::shared_ptr<platform::View>(status->closeButton.lock())}) {
      // In the panel's own coordinates, 0 to its height is the visible range.
      const auto frame = part->convert(part->bounds(), panel.get());
      EXPECT_GE(frame.minY(), 0) << "inset " << inset;
      EXPECT_LE(frame.maxY(), panel->bounds().height()) << "inset " << inset;
    }
  }
}

TEST_F(GPSSignalPopupTest, ItSlidesInAndOutAndClosesOnce) {
  present();
  EXPECT_DOUBLE_EQ(popup->popupBlackoutView.lock()->alpha(), 1);
  EXPECT_DOUBLE_EQ(popup->popupViewBottomConstraint->constant(), 0);
  // The panel's bottom rests on the edge of the 844 point window, so its top lies its full height,
  // inset included, above that.
  EXPECT_DOUBLE_EQ(panelTop(), 844 - Popup::kPanelHeight - 34);
  ASSERT_FALSE(Animator::main().log().empty());
  EXPECT_DOUBLE_EQ(Animator::main().log().back().duration, 0.3);

  popup->hidePopupAnimated();
  popup->hidePopupAnimated();  // the status screen's close in the same moment
  EXPECT_EQ(closes, 0) << "onClose waits for the slide to end";
  env.advance(0.3);
  env.runUntilIdle();
  EXPECT_EQ(closes, 1);
  EXPECT_DOUBLE_EQ(popup->popupBlackoutView.lock()->alpha(), 0);
  EXPECT_DOUBLE_EQ(panelTop(), 844) << "just below the screen";

  host->dismiss(false);
  env.runUntilIdle();
  // Cleared so that the count below holds just the second showing's animation.
  Animator::main().clearLog();
  present();
  EXPECT_DOUBLE_EQ(popup->popupBlackoutView.lock()->alpha(), 1) << "the second showing slides in";
  EXPECT_EQ(Animator::main().log().size(), 1u);
  popup->hidePopupAnimated();
  env.advance(0.3);
  env.runUntilIdle();
  // One call for each showing, though the first was hidden twice.
  EXPECT_EQ(closes, 2);
}

}  // namespace
}  // namespace korvane
