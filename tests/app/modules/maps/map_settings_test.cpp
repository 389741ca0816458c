/*
 * Tests the map type sheet in both directions: which segment it selects for the type already in
 * the stream, and which type a tap writes back. A test shows the sheet through showPopup, drives
 * it by taps or by hidePopup, then reads the recorded types, the close count and the sheet's
 * constraints. Closing is checked against the task environment's clock, which the test itself
 * advances, so the state between a hide and its callback can be seen.
 */
#include <gtest/gtest.h>

#include "app/modules/maps/map_settings_popup_view_controller.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"
#include "tests/app/modules/maps/map_screen_harness.hpp"

namespace korvane {
namespace {

using platform::MapType;

class MapSettingsTest : public testing::MapScreenHarness {
 protected:
  /// Shows the popup as the phone's coordinator does, with `current` in the stream; the
  /// stream's one subscriber records what it hears.
  void showPopup(MapType current = MapType::mutedStandard) {
    // A second call in one test replaces the stream, the subscription, the root and the popup,
    // while heard and closes carry on from before.
    typeObserver = MapTypeObservable::create(current);
    listener = typeObserver->subscribe([this](const MapType& type) { heard.push_back(type); });
    root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    popup = MapSettingsPopupViewController::make(
        typeObserver, [this] { ++closes; }, screenEnvironment.value());
    popup->setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen);
    root->present(popup, false);
    window->layoutIfNeeded();
  }
  // The reference outlives the locked pointer, so it holds only as long as the popup's views do:
  // fetch it again after showPopup.
  platform::SegmentedControl& segments() { return *popup->content()->segmentedControl.lock(); }
  void tapSegment(std::size_t index) {
    auto& control = segments();
    window->layoutIfNeeded();
    const platform::Rect frame = control.segmentFrame(index);
    // The window takes taps in its own coordinates, so the segment's centre is converted from the
    // control's.
    window->tap(control.convert(platform::Point{frame.midX(), frame.midY()}, window.get()));
  }
  double sheetTop() { return popup->popupView.lock()->frame().y(); }

  platform::Subscription listener;
  std::vector<MapType> heard;
  std::shared_ptr<MapTypeObservable> typeObserver;
  std::shared_ptr<platform::ViewController> root;
  std::shared_ptr<MapSettingsPopupViewController> popup;
  int closes = 0;
};

TEST_F(MapSettingsTest, SegmentsMapToTheThreeTypesTheSheetWrites) {
  struct Row {
    MapType current;
    int selected;
  };
  // The plain standard type has no segment, since the first one stands for mutedStandard; raw
  // value 42 leaves the control without a selection too.
  const Row rows[] = {
      {MapType::mutedStandard, 0},
      {MapType::satellite, 1},
      {MapType::hybrid, 2},
      {MapType::standard, platform::SegmentedControl::noSegment},
      {platform::mapTypeFromRawValue(42), platform::SegmentedControl::noSegment},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::rawValue(row.current));
    showPopup(row.current);
    EXPECT_EQ(segments().selectedSegmentIndex(), row.selected);
  }
  EXPECT_EQ(MapSettingsViewController::mapType(0), MapType::mutedStandard);
  EXPECT_EQ(MapSettingsViewController::mapType(-1), MapType::mutedStandard);
  EXPECT_EQ(segments().titleForSegment(0), "Standard");
  EXPECT_EQ(segments().titleForSegment(1), "Satellite");
  EXPECT_EQ(segments().titleForSegment(2), "Hybrid");
  EXPECT_EQ(popup->content()->titleLabel.lock()->text(), "Map Type");
}

TEST_F(MapSettingsTest, ChoosingWritesTheTypeOnceAndTheSelectedSegmentNothing) {
  showPopup(MapType::mutedStandard);
  tapSegment(0);
  EXPECT_TRUE(heard.empty()) << "the selected segment again sends no value change";
  // heard keeps the whole history, so comparing the full vector also catches a type sent twice for
  // one tap.
  tapSegment(1);
  EXPECT_EQ(heard, (std::vector<MapType>{MapType::satellite}));
  tapSegment(0);
  EXPECT_EQ(heard, (std::vector<MapType>{MapType::satellite, MapType::mutedStandard}))
      << "the first segment writes the muted standard type, never the plain one";
  EXPECT_EQ(*typeObserver->value(), MapType::mutedStandard);
  EXPECT_EQ(closes, 0) << "the sheet stays open";
}

TEST_F(MapSettingsTest, ThePopupSlidesInAndClosesOnceAfterItsAnimation) {
  showPopup();
  const double height = popup->popupPortraitHeightConstraint.lock()->constant();
  EXPECT_EQ(height,
            MapSettingsPopupViewController::kSheetHeight + window->windowSafeAreaInsets().bottom)
      << "the sheet reaches over the key window's bottom safe area";
  EXPECT_EQ(popup->popupBlackoutView.lock()->alpha(), 1);
  // The end state can be read before any time is advanced. A constant of 0 puts the sheet's bottom
  // on the screen's; minus its height puts it just below.
  EXPECT_EQ(popup->popupViewBottomConstraint.lock()->constant(), 0);
  EXPECT_EQ(sheetTop(), 844 - height);
  ASSERT_FALSE(platform::Animator::main().log().empty());
  EXPECT_EQ(platform::Animator::main().log().back().duration, 0.3);

  // The backdrop and the close button within the same 0.3 s: one hide, one close.
  tapView(*popup->popupBlackoutView.lock());
  // The clock has not moved since the first tap, so a callback per request would show as two
  // closes after the advance.
  tapView(*findButton("mapSettings.close"));
  EXPECT_EQ(popup->popupBlackoutView.lock()->alpha(), 0);
  EXPECT_EQ(sheetTop(), 844);
  EXPECT_EQ(closes, 0) << "onClose waits for the animation";
  env.advance(0.3);
  EXPECT_EQ(closes, 1);
  popup->hidePopup(Animated::no);
  EXPECT_EQ(closes, 1) << "hidden already";
}

TEST_F(MapSettingsTest, AnUnanimatedHideClosesAtOnce) {
  showPopup();
  popup->hidePopup(Animated::no);
  // No time is advanced here: the callback must have run before hidePopup returns.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(popup->popupViewBottomConstraint.lock()->constant(),
            -popup->popupPortraitHeightConstraint.lock()->constant());
}

}  // namespace
}  // namespace korvane
