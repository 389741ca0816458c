// The phone's trip tab turned sideways while a trip records: the pages turn with the device and
// must still fill the window beside the panel, each of them usable, the panel's texts whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/hud_button.hpp"
#include "app/modules/active_trip/phone/gps_signal_status_popup_view_controller.hpp"
#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/phone_trip_tab_fixture.hpp"

namespace shell_test {
namespace {

using platform::Rect;

constexpr double kTolerance = 0.5;  // points of rounding

class PhoneLandscapeTest : public PhoneTripTabTest {
 protected:
  /// Records for `seconds`, then turns the device to `orientation`.
  void recordThenTurn(double seconds, platform::DeviceOrientation orientation) {
    launchToTabs();
    coordinator()->handle(korvane::ExternalAction::startRecording);
    settle();
    ASSERT_EQ(recorder()->state(), korvane::RouteManagerState::recording);
    for (int second = 0; second < seconds; ++second) env.advance(1);
    env.runUntilIdle();
    turn(orientation);
  }
  void turn(platform::DeviceOrientation orientation) {
    app->device().setOrientation(orientation);
    app->attemptRotationToDeviceOrientation();
    settle();
  }
  /// Where the view's own x axis points in the window: (1, 0) upright, (0, ±1) a quarter turn.
  platform::Point axisInWindow(const platform::View& view) {
    const platform::Point origin = view.convert(platform::Point{0, 0}, delegate->window().get());
    const platform::Point unit = view.convert(platform::Point{1, 0}, delegate->window().get());
    return {std::round(unit.x - origin.x), std::round(unit.y - origin.y)};
  }
  static void expectSameFrame(const Rect& shown, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(shown.minX(), expected.minX(), kTolerance) << what;
    EXPECT_NEAR(shown.minY(), expected.minY(), kTolerance) << what;
    EXPECT_NEAR(shown.width(), expected.width(), kTolerance) << what;
    EXPECT_NEAR(shown.height(), expected.height(), kTolerance) << what;
  }
  void keepShot(const std::string& name) {
    const auto shot = platform::Renderer::render(*delegate->window());
    EXPECT_TRUE(shot->writePNG(folder / (name + ".png")));
  }
  Rect inWindow(const platform::View& view) {
    return view.convert(view.bounds(), delegate->window().get());
  }
  static bool contains(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() - kTolerance && inner.minY() >= outer.minY() - kTolerance &&
           inner.maxX() <= outer.maxX() + kTolerance && inner.maxY() <= outer.maxY() + kTolerance;
  }
  /// The label shows its whole text inside the window: it is as large as its text asks.
  void expectWhole(const platform::Label& label, const std::string& what) {
    const platform::Size asked = label.intrinsicContentSize();
    EXPECT_GE(label.bounds().width() + kTolerance, asked.width) << what << ": " << label.text();
    EXPECT_GE(label.bounds().height() + kTolerance, asked.height) << what << ": " << label.text();
    EXPECT_TRUE(contains(delegate->window()->bounds(), inWindow(label)))
        << what << " lies outside the window";
  }
};

class PhoneLandscapePagesTest : public PhoneLandscapeTest,
                                public ::testing::WithParamInterface<platform::DeviceOrientation> {
};

TEST_P(PhoneLandscapePagesTest, EachTurnedPageFillsTheWindowBesideThePanel) {
  recordThenTurn(125, GetParam());
  const Rect window = delegate->window()->bounds();
  ASSERT_GT(window.width(), window.height()) << "the window turned with the device";
  const Rect panel = inWindow(*container()->bottomPanel);
  ASSERT_TRUE(contains(window, panel));
  for (int page = 0; page < 3; ++page) {
    pages()->select(page);
    settle();
    const Rect shown = inWindow(*pages()->controllers().at(page)->view());
    EXPECT_TRUE(contains(window, shown)) << "page " << page << " runs out of the window";
    // Upright in landscape: the window's full height, its width all the panel leaves.
    EXPECT_NEAR(shown.height(), window.height(), kTolerance) << "page " << page;
    EXPECT_NEAR(shown.width() + panel.width(), window.width(), kTolerance) << "page " << page;
    EXPECT_FALSE(shown.intersects(panel.insetBy(kTolerance, kTolerance))) << "page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSides, PhoneLandscapePagesTest,
                         ::testing::Values(platform::DeviceOrientation::landscapeLeft,
                                           platform::DeviceOrientation::landscapeRight));

TEST_F(PhoneLandscapeTest, TheDialTheHUDButtonAndTheTripTimeShowWhole) {
  recordThenTurn(125, platform::DeviceOrientation::landscapeLeft);
  pages()->select(1);
  settle();
  auto speedometer =
      std::dynamic_pointer_cast<korvane::SpeedometerViewController>(pages()->controllers().at(1));
  ASSERT_TRUE(speedometer);
  const Rect page = inWindow(*speedometer->view());
  auto dial = speedometer->analogSpeedometerView.lock();
  const Rect dialFrame = inWindow(*dial);
  EXPECT_TRUE(contains(page, dialFrame)) << "the dial lies outside its page";
  EXPECT_GT(dialFrame.height(), page.height() / 2) << "the dial has room in the turned page";
  // The smaller dial keeps its scale's numbers apart (50, 60 and 70 crowd first).
  const auto& numbers = dial->scaleView.lock()->scalesValuesLabels();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    const platform::Label& number = *numbers[i];
    const platform::Label& next = *numbers[i + 1];
    const double textWidth = number.intrinsicContentSize().width;
    const Rect ink = inWindow(number).insetBy((number.bounds().width() - textWidth) / 2, 0);
    const double nextWidth = next.intrinsicContentSize().width;
    const Rect nextInk = inWindow(next).insetBy((next.bounds().width() - nextWidth) / 2, 0);
    EXPECT_FALSE(ink.intersects(nextInk)) << number.text() << " runs into " << next.text();
  }
  auto hud = speedometer->hudButton.lock();
  expectWhole(*hud->titleLabel(), "the HUD button's title");

  // The trip time stands on its own lines ("2m", "05s") and every line shows.
  auto time = container()->bottomPanel->allTimeLabel.lock();
  ASSERT_TRUE(time);
  EXPECT_NE(time->text().find('\n'), std::string::npos) << time->text();
  expectWhole(*time, "the trip time");

  const auto shot = platform::Renderer::render(*delegate->window());
  EXPECT_TRUE(shot->writePNG(folder / "landscape_speedometer.png"));
}

// The side panel's trip time of an hour and more, on either side and in the locales whose words
// are long (German's "1 Std., 06 Min. und 41 Sek.") or of another script: every line shows whole,
// the seconds included, and the title and the time keep clear of the screen's edge. Turned back,
// the one upright line fits its label too.
struct SidePanelCase {
  TurnedPhone phone;
  const char* locale;
};

class PhoneSidePanelTimeTest : public PhoneLandscapeTest,
                               public ::testing::WithParamInterface<SidePanelCase> {
 protected:
  void TearDown() override { platform::Locale::setCurrentOverride(std::nullopt); }
  /// The label's text as it is drawn in its bounds is whole: nothing dropped, no ellipsis.
  static void expectUncut(const platform::Label& label, const std::string& what) {
    platform::TextLayout shown(label.fittedText(label.bounds().width()));
    shown.setContainerSize(platform::Size{label.bounds().width(), label.bounds().height() + 0.5});
    shown.setMaximumNumberOfLines(label.numberOfLines());
    shown.setLineBreakMode(label.lineBreakMode());
    EXPECT_FALSE(shown.isTruncated()) << what << " is cut: " << label.text();
    EXPECT_LE(shown.usedRect().width(), label.bounds().width() + kTolerance) << label.text();
  }
};

TEST_P(PhoneSidePanelTimeTest, TheTurnedTripTimeShowsWholeClearOfTheEdge) {
  const SidePanelCase& c = GetParam();
  platform::Locale::setCurrentOverride(c.locale);
  profile = c.phone.profile();
  recordThenTurn(3, c.phone.side);
  auto& panel = *container()->bottomPanel;
  const auto time = panel.allTimeLabel.lock();
  ASSERT_TRUE(time);
  constexpr double kEdgeRoom = 4;  // points the texts keep from the screen's edge
  const Rect screen = delegate->window()->bounds().insetBy(kEdgeRoom, kEdgeRoom);
  for (const double seconds : {3600.0, 3723.0, 9650.0, 36000.0 + 3599}) {
    SCOPED_TRACE(std::to_string(seconds) + " s");
    panel.setRouteTime(seconds);
    delegate->window()->layoutIfNeeded();
    ASSERT_GE(std::count(time->text().begin(), time->text().end(), '\n'), 2)
        << "hours, minutes and seconds stand on lines of their own: " << time->text();
    expectUncut(*time, "the trip time");
    expectWhole(*panel.allTimeTitleLabel, "the trip time's title");
    EXPECT_TRUE(contains(screen, inWindow(*time))) << "the trip time runs into the edge";
    EXPECT_TRUE(contains(screen, inWindow(*panel.allTimeTitleLabel)))
        << "the title runs into the edge";
    EXPECT_TRUE(contains(inWindow(panel), inWindow(*time))) << "the trip time leaves the panel";
  }
  keepShot(std::string("side_panel_time_") + c.locale);

  turn(platform::DeviceOrientation::portrait);
  panel.setRouteTime(9650);
  delegate->window()->layoutIfNeeded();
  EXPECT_EQ(time->text().find('\n'), std::string::npos) << "upright it is one line again";
  expectUncut(*time, "the upright trip time");
}

std::vector<SidePanelCase> sidePanelCases() {
  std::vector<SidePanelCase> cases;
  for (const TurnedPhone& phone : turnedPhones()) {
    for (const char* locale : {"en_US", "de_DE", "ar_EG", "ja_JP"})
      cases.push_back({phone, locale});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DevicesSidesAndLocales, PhoneSidePanelTimeTest,
                         ::testing::ValuesIn(sidePanelCases()),
                         [](const ::testing::TestParamInfo<SidePanelCase>& info) {
                           return info.param.phone.name() + "_" + info.param.locale;
                         });

// The picker strip is drawn, not only laid out: the selected page's title leaves light ink in the
// rendered window where its label stands, turned or not.
TEST_P(PhoneLandscapePagesTest, ThePagePickerDrawsTheSelectedTitle) {
  recordThenTurn(30, GetParam());
  const auto picker = container()->bottomPanel->picker();
  auto title = std::dynamic_pointer_cast<platform::Label>(picker->view(picker->selectedRow(0), 0));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), platform::localizedString("BottomPanel__Speedometer"));
  const auto shown = inWindow(*title).intersection(inWindow(*container()->bottomPanel));
  ASSERT_TRUE(shown) << "the selected title lies outside the panel";
  const Rect label = *shown;
  const auto shot = platform::Renderer::render(*delegate->window());
  const double scale = shot->scale();
  int ink = 0;
  for (double y = label.minY(); y < label.maxY(); y += 0.5) {
    for (double x = label.minX(); x < label.maxX(); x += 0.5) {
      const platform::Color c =
          shot->pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
      if (c.red > 0.4 && c.green > 0.4 && c.blue > 0.4) ++ink;
    }
  }
  EXPECT_GT(ink, 20) << "no title drawn in the picker strip at " << label.minX() << ","
                     << label.minY() << " " << label.width() << "x" << label.height();
}

TEST_F(PhoneLandscapeTest, TheTurnedMapPageIsAsLargeAsThePage) {
  recordThenTurn(30, platform::DeviceOrientation::landscapeRight);
  pages()->select(2);
  settle();
  auto map = std::dynamic_pointer_cast<korvane::MapViewController>(pages()->controllers().at(2));
  ASSERT_TRUE(map);
  const Rect page = inWindow(*map->view());
  const Rect mapFrame = inWindow(*map->tripMapView.lock());
  EXPECT_NEAR(mapFrame.height(), page.height(), kTolerance);
  EXPECT_NEAR(mapFrame.width(), page.width(), kTolerance);
}

// Turned sideways and back while recording, the panel shows the trip time and its title again,
// whole and where they stood before the turn.
TEST_F(PhoneLandscapeTest, TurnedAndTurnedBackWhileRecordingThePanelKeepsTheTripTime) {
  recordThenTurn(125, platform::DeviceOrientation::portrait);
  const auto& panel = *container()->bottomPanel;
  const Rect titleBefore = inWindow(*panel.allTimeTitleLabel);
  const Rect timeBefore = inWindow(*panel.allTimeLabel.lock());
  turn(platform::DeviceOrientation::landscapeLeft);
  turn(platform::DeviceOrientation::portrait);
  keepShot("turned_back_recording");
  expectWhole(*panel.allTimeTitleLabel, "the trip time's title");
  expectWhole(*panel.allTimeLabel.lock(), "the trip time");
  expectSameFrame(inWindow(*panel.allTimeTitleLabel), titleBefore, "the trip time's title");
  expectSameFrame(inWindow(*panel.allTimeLabel.lock()), timeBefore, "the trip time");
  EXPECT_EQ(axisInWindow(*panel.routeInfo.lock()), (platform::Point{1, 0})) << "upright again";
}

// Turned sideways and back while ready to record, "Ready to go" stands clear of Start again.
TEST_F(PhoneLandscapeTest, TurnedAndTurnedBackWhileReadyTheInfoStaysClearOfStart) {
  launchToTabs();
  const auto& panel = *container()->bottomPanel;
  const Rect infoBefore = inWindow(*panel.startInfoLabel.lock());
  turn(platform::DeviceOrientation::landscapeRight);
  turn(platform::DeviceOrientation::portrait);
  keepShot("turned_back_ready");
  const Rect info = inWindow(*panel.startInfoLabel.lock());
  expectSameFrame(info, infoBefore, "\"Ready to go\"");
  EXPECT_FALSE(info.intersects(inWindow(*panel.startButton)))
      << "\"Ready to go\" is drawn over Start";
}

// "Always Landscape" turns the trip tab as turning the phone does: the pages stand upright in the
// landscape window, the dial among them, and the side panel's button shows its icon.
TEST_F(PhoneLandscapeTest, TheLandscapeLockTurnsThePagesAsTheDeviceDoes) {
  recordThenTurn(30, platform::DeviceOrientation::landscapeLeft);
  pages()->select(1);
  settle();
  auto speedometer =
      std::dynamic_pointer_cast<korvane::SpeedometerViewController>(pages()->controllers().at(1));
  ASSERT_TRUE(speedometer);
  const auto dial = speedometer->analogSpeedometerView.lock();
  const platform::Point turnedDial = axisInWindow(*dial);
  const platform::Point turnedPanel = axisInWindow(*container()->bottomPanel);
  const Rect turnedDialFrame = inWindow(*dial);
  keepShot("turned_speedometer");

  turn(platform::DeviceOrientation::portrait);
  settings()->setOrientationLockType(korvane::OrientationLockType::horizontal);
  container()->selectTab(korvane::MainTabs::settings);
  container()->selectTab(korvane::MainTabs::trip);
  settle();
  keepShot("landscape_lock_speedometer");
  const Rect window = delegate->window()->bounds();
  ASSERT_GT(window.width(), window.height()) << "the lock turned the window";
  EXPECT_EQ(axisInWindow(*dial), turnedDial) << "the dial stands as on a turned phone";
  EXPECT_EQ(axisInWindow(*container()->bottomPanel), turnedPanel);
  expectSameFrame(inWindow(*dial), turnedDialFrame, "the dial");
  auto& start = *container()->bottomPanel->startButton;
  ASSERT_TRUE(start.image(platform::ControlState::normal)) << "the side panel's Pause is blank";
  const Rect icon = inWindow(*start.imageView());
  EXPECT_GT(icon.width(), 0);
  EXPECT_TRUE(contains(inWindow(start), icon)) << "the icon lies outside its button";
}

// A lock stored before the launch turns the interface before the trip pages exist: they still
// stand upright in the landscape window, and the side panel's Pause shows its icon.
TEST_F(PhoneLandscapeTest, UnderALockStoredBeforeLaunchThePagesStandUpright) {
  korvane::DefaultsStorage(standardDefaults())
      .setOrientationLockType(korvane::OrientationLockType::horizontal);
  launchToTabs();
  coordinator()->handle(korvane::ExternalAction::startRecording);
  settle();
  pages()->select(1);
  settle();
  keepShot("landscape_lock_at_launch");
  const Rect window = delegate->window()->bounds();
  ASSERT_GT(window.width(), window.height()) << "the lock turned the window";
  auto speedometer =
      std::dynamic_pointer_cast<korvane::SpeedometerViewController>(pages()->controllers().at(1));
  ASSERT_TRUE(speedometer);
  EXPECT_EQ(axisInWindow(*speedometer->analogSpeedometerView.lock()), (platform::Point{1, 0}))
      << "the dial is drawn a quarter turn off";
  EXPECT_EQ(axisInWindow(*speedometer->view()), (platform::Point{1, 0}));
  auto& start = *container()->bottomPanel->startButton;
  const Rect icon = inWindow(*start.imageView());
  EXPECT_GT(icon.width() * icon.height(), 0) << "the side panel's Pause is an empty box";
  EXPECT_TRUE(contains(inWindow(start), icon));
}

// The GPS popup turned with the phone, or opened once turned: every view across it spans the
// window, and its sheet's top border with it; none stays at the width it was made at (whose
// edge once crossed the popup as a thin grey line at 390 points).
TEST_F(PhoneLandscapeTest, TheGPSPopupSpansTheTurnedWindow) {
  struct Case {
    const char* name;
    platform::DeviceProfile (*profile)();
    bool openedUpright;  // else opened once turned
    platform::DeviceOrientation side;
  };
  const Case cases[] = {
      {"phone, turned right, then opened", &platform::DeviceProfile::phone, false,
       platform::DeviceOrientation::landscapeRight},
      {"phone, opened, then turned left", &platform::DeviceProfile::phone, true,
       platform::DeviceOrientation::landscapeLeft},
      {"small phone, turned left, then opened", &platform::DeviceProfile::phoneClassic, false,
       platform::DeviceOrientation::landscapeLeft},
      {"small phone, opened, then turned right", &platform::DeviceProfile::phoneClassic, true,
       platform::DeviceOrientation::landscapeRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile = c.profile();
    launchToTabs();
    auto speedometer =
        std::dynamic_pointer_cast<korvane::SpeedometerViewController>(pages()->controllers().at(1));
    ASSERT_TRUE(speedometer);
    if (!c.openedUpright) turn(c.side);
    speedometer->gpsSignalLevelView.lock()->onTap();
    settle();
    if (c.openedUpright) turn(c.side);
    auto popup = std::dynamic_pointer_cast<korvane::GPSSignalStatusPopupViewController>(top());
    ASSERT_TRUE(popup);
    auto status =
        std::dynamic_pointer_cast<korvane::GPSSignalStatusViewController>(popup->children().at(0));
    ASSERT_TRUE(status);
    const Rect window = delegate->window()->bounds();
    ASSERT_GT(window.width(), window.height());
    const std::pair<const char*, std::shared_ptr<platform::View>> across[] = {
        {"popup", popup->view()},
        {"backdrop", popup->popupBlackoutView.lock()},
        {"panel", popup->popupView.lock()},
        {"status screen", status->view()},
        {"sheet", status->contentView.lock()},
    };
    for (const auto& [what, view] : across) {
      EXPECT_NEAR(inWindow(*view).width(), window.width(), kTolerance) << what;
    }
    const auto& border = status->topBorderLayer();
    ASSERT_TRUE(border);
    EXPECT_EQ(border->frame(), Rect::make(-1, 0, status->contentView.lock()->bounds().width() + 2,
                                          status->contentView.lock()->bounds().height() + 2));
    const Rect close = inWindow(*status->closeButton.lock());
    EXPECT_TRUE(contains(window, close))
        << close.x() << "," << close.y() << " " << close.width() << "x" << close.height();
    quit();
  }
}

}  // namespace
}  // namespace shell_test
