#include <gtest/gtest.h>

#include <cmath>

#include "app/kit/localization_key.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/paused_trip_test_support.hpp"
#include "tests/app/modules/active_trip/test_support.hpp"

namespace korvane {
namespace {

using platform::Animator;
using platform::Point;
using testing::pausedTrip;

class PausedTripSheetTest : public ::testing::Test, public testing::PausedSheetHarness {
 protected:
  void SetUp() override {
    sheet->setOnStateChanged([this](PulleyState s) { reported.push_back(s); });
  }
  double top() const { return sheet->view()->frame().minY(); }
  std::vector<double> durations() const {
    std::vector<double> out;
    for (const auto& record : Animator::main().log()) out.push_back(record.duration);
    return out;
  }
  std::vector<PulleyState> reported;
};

TEST_F(PausedTripSheetTest, TheSamePositionTwiceAnimatesAndReportsOnce) {
  sheet->setState(PulleyState::open, Animated::yes);
  sheet->setState(PulleyState::open, Animated::yes);
  EXPECT_EQ(reported, (std::vector<PulleyState>{PulleyState::open}));
  // Title, holder and frame: one animation each, once.
  EXPECT_EQ(durations(), (std::vector<double>{0, 0.3, 0.3}));
  EXPECT_DOUBLE_EQ(top(), 47);
  EXPECT_DOUBLE_EQ(sheet->contentView.lock()->alpha(), 1);
  EXPECT_FALSE(sheet->holderView.lock()->isHidden());
  EXPECT_FALSE(sheet->tapGesture()->isEnabled());
  EXPECT_TRUE(sheet->panGesture()->isEnabled());
}

TEST_F(PausedTripSheetTest, ClosingAnOpenSheetPassesThroughTheStrip) {
  sheet->setState(PulleyState::open, Animated::no);
  Animator::main().clearLog();
  reported.clear();
  sheet->setState(PulleyState::closed, Animated::yes);
  EXPECT_EQ(reported, (std::vector<PulleyState>{PulleyState::closed}));
  // First the strip's look (its title fades in over 0.3 s), then the closed one.
  EXPECT_EQ(durations(), (std::vector<double>{0.3, 0, 0.3, 0, 0, 0.3}));
  EXPECT_DOUBLE_EQ(top(), 844);
  EXPECT_TRUE(sheet->titleLabel.lock()->isHidden());
  EXPECT_DOUBLE_EQ(sheet->contentView.lock()->alpha(), 0);
  EXPECT_TRUE(sheet->tapGesture()->isEnabled());
  EXPECT_FALSE(sheet->panGesture()->isEnabled());
}

TEST_F(PausedTripSheetTest, ATapOnTheStripOpensTheSheet) {
  sheet->setState(PulleyState::partiallyRevealed, Animated::no);
  EXPECT_DOUBLE_EQ(top(), 844 - 63);
  EXPECT_FALSE(sheet->titleLabel.lock()->isHidden());
  window->tap(Point{195, 844 - 30});
  EXPECT_EQ(sheet->state(), PulleyState::open);
  EXPECT_DOUBLE_EQ(top(), 47);
}

TEST_F(PausedTripSheetTest, APanSettlesInTheDirectionItWasMovingWithinAShortAnimation) {
  struct Case {
    std::vector<Point> path;  // window points, over 0.3 s
    PulleyState expected;
    double expectedTop;
  };
  const Case cases[] = {
      // Dragged down and still moving down: the strip.
      {{{195, 200}, {195, 260}, {195, 330}, {195, 400}}, PulleyState::partiallyRevealed, 781},
      // Dragged down a little, then back up and released moving up: open, at the top again.
      {{{195, 200}, {195, 300}, {195, 280}, {195, 250}}, PulleyState::open, 47},
      // Released standing still: the division gives no number; the strip, in 0.3 s.
      {{{195, 200}, {195, 260}, {195, 260}, {195, 260}, {195, 260}},
       PulleyState::partiallyRevealed,
       781},
  };
  for (const Case& c : cases) {
    sheet->setState(PulleyState::open, Animated::no);
    Animator::main().clearLog();
    window->pan(c.path, 0.3);
    EXPECT_EQ(sheet->state(), c.expected);
    EXPECT_DOUBLE_EQ(top(), c.expectedTop);
    EXPECT_TRUE(std::isfinite(sheet->animationDuration()));
    EXPECT_GE(sheet->animationDuration(), 0);
    EXPECT_LE(sheet->animationDuration(), 0.3);
    ASSERT_FALSE(Animator::main().log().empty());
    EXPECT_DOUBLE_EQ(Animator::main().log().back().duration, sheet->animationDuration());
    sheet->setState(PulleyState::closed, Animated::no);  // resets the duration
    EXPECT_DOUBLE_EQ(sheet->animationDuration(), 0.3);
  }
}

TEST_F(PausedTripSheetTest, DraggingPastTheTopLeavesTheSheetWithinItsBounds) {
  sheet->setState(PulleyState::open, Animated::no);
  auto touch = window->beginTouch(Point{195, 200});
  window->moveTouch(touch, Point{195, 260});
  EXPECT_DOUBLE_EQ(top(), 47 + 60);          // the move that began the pan moves the sheet too
  window->moveTouch(touch, Point{195, 20});  // far above the open position
  EXPECT_DOUBLE_EQ(top(), 47 + 60);
  window->endTouch(touch);
}

TEST_F(PausedTripSheetTest, ClosingCommitsTheNameBeingEdited) {
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  sheet->setState(PulleyState::open, Animated::no);
  auto data = sheet->dataView.lock();
  auto field = data->routeNameTextField.lock();
  EXPECT_EQ(field->text(), "Morning ride");
  EXPECT_EQ(field->placeholder(), "Default title");
  data->editActionTapped();
  ASSERT_TRUE(field->isEditing());
  field->insertText(" to the lake");
  sheet->setState(PulleyState::closed, Animated::yes);
  EXPECT_FALSE(field->isEditing());
  // Once, on the way through the strip's look; the closed look has no edit left to hand on.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"rename(Morning ride to the lake)"}));
}

TEST_F(PausedTripSheetTest, SummaryFollowsTheTripValueRules) {
  struct Case {
    int points;
    double allTime;
    SettingsAverageSpeedType average;
    const char* time;
    const char* maxAltitude;
    const char* avgAltitude;
    const char* avgSpeed;
  };
  const Case cases[] = {
      // Three points rising from 100 m to 120 m; the moving average of 10, 11 and 12 m/s.
      {3, 3725, SettingsAverageSpeedType::moving, "1h2m5s", "120.0m", "110.0m", "39.6km/h"},
      // No points yet: no altitude to show; overall average over no time is 0.
      {0, 0, SettingsAverageSpeedType::overall, "0s", "-", "-", "0.0km/h"},
  };
  for (const Case& c : cases) {
    averageSpeedType = c.average;
    const auto model = sheet->summary(*pausedTrip(c.points, 800000000, c.allTime));
    EXPECT_EQ(model.timeSummary, c.time);
    EXPECT_EQ(model.maxAltitude, c.maxAltitude);
    EXPECT_EQ(model.avgAltitude, c.avgAltitude);
    EXPECT_EQ(model.avgSpeed, c.avgSpeed);
    EXPECT_EQ(model.name, "Morning ride");
    EXPECT_EQ(model.placeholder, "Default title");
  }
}

TEST_F(PausedTripSheetTest, ResumingWithoutLocationServicesShowsTheAlertOnly) {
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  sheet->setState(PulleyState::open, Animated::no);
  setLocationOn(false);
  sheet->resumeButtonAction();
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->actionTitles(),
            (std::vector<std::string>{localized(LocalizationKey::alertOpenSettings),
                                      localized(LocalizationKey::actionOK)}));
  answer(LocalizationKey::actionOK);  // the trip is still paused: nothing to pause
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_EQ(sheet->state(), PulleyState::open);
  sheet->resume();
  answer(LocalizationKey::alertOpenSettings);
  EXPECT_EQ(settingsOpened, 1);

  setLocationOn(true);
  sheet->resume();
  // Closing hands no name on: the user did not edit it.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"resume"}));
  EXPECT_EQ(sheet->state(), PulleyState::closed);
}

// The sheet's own signal-off alert is the trip controls': its OK pauses a trip that is still
// recording when the user answers, and opening the settings goes through the environment.
TEST_F(PausedTripSheetTest, TheSignalOffAlertPausesATripStillRecordingAndOpensTheSettings) {
  recorder->hold(pausedTrip(3), RouteManagerState::recording);
  for (const auto answered : {LocalizationKey::actionOK, LocalizationKey::alertOpenSettings}) {
    sheet->showSignalOffAlert();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->alertTitle(), localized(LocalizationKey::alertSignalOffTitle));
    answer(answered);
  }
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"pause"}));
  EXPECT_EQ(settingsOpened, 1);
}

TEST_F(PausedTripSheetTest, LandscapeOnTheSmallestScreenHidesTheLastRow) {
  auto data = sheet->dataView.lock();
  heightClass = 0;
  orientation = platform::DeviceOrientation::landscapeLeft;
  center.post(platform::Device::orientationDidChangeNotification);
  EXPECT_TRUE(data->infoRows.back().lock()->isHidden());
  EXPECT_EQ(data->switchableAxisRow.lock()->axis(), platform::LayoutAxis::horizontal);
  EXPECT_NEAR(sheet->contentView.lock()->transform().b, 1, 1e-12);
  orientation = platform::DeviceOrientation::unknown;  // no orientation: the layout stays
  center.post(platform::Device::orientationDidChangeNotification);
  EXPECT_TRUE(data->infoRows.back().lock()->isHidden());
  orientation = platform::DeviceOrientation::portrait;
  center.post(platform::Device::orientationDidChangeNotification);
  EXPECT_FALSE(data->infoRows.back().lock()->isHidden());
  EXPECT_EQ(data->switchableAxisRow.lock()->axis(), platform::LayoutAxis::vertical);
}

TEST_F(PausedTripSheetTest, TheOpenSheetsButtonsKeepTheirHeightAtTheFootOfTheSummary) {
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  sheet->setState(PulleyState::open, Animated::no);
  window->layoutIfNeeded();
  const auto end = sheet->endButton.lock();
  const auto resume = sheet->resumeButton.lock();
  const platform::Rect content =
      sheet->contentView.lock()->convert(sheet->contentView.lock()->bounds(), nullptr);
  for (const auto& button : {end, resume}) {
    const platform::Rect frame = button->convert(button->bounds(), nullptr);
    EXPECT_NEAR(frame.height(), 52, 0.5)
        << button->title(platform::ControlState::normal).value_or("");
    EXPECT_NEAR(frame.maxY(), content.maxY(), 0.5) << "the buttons close the content";
    EXPECT_GE(frame.minY(),
              sheet->dataView.lock()->convert(sheet->dataView.lock()->bounds(), nullptr).maxY());
  }
  // Drawn: the End button's red reaches 40 points up from its foot.
  testing_support::RenderFolder folder;
  const auto path = folder.path() / "paused_sheet_buttons.png";
  ASSERT_TRUE(platform::Renderer::writePNG(*window, path));
  const auto image = platform::Image::readPNG(path, 3);
  ASSERT_NE(image, nullptr);
  const platform::Rect box = end->convert(end->bounds(), nullptr);
  const auto red = image->pixel(int((box.minX() + 12) * 3), int((box.maxY() - 40) * 3));
  EXPECT_GT(red.red, 0.8);
  EXPECT_LT(red.blue, 0.5);
}

// On the small phone (375 points) the sheet is as wide as the screen and its content centred:
// it once kept its nib's 390 points, with End and Resume running to the right edge.
TEST_F(PausedTripSheetTest, OnTheSmallPhoneTheSheetIsCentredWithItsButtonsClearOfTheEdges) {
  window->setFrame(platform::Rect::make(0, 0, 375, 667));
  host->view()->setFrame(window->bounds());
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  sheet->setState(PulleyState::open, Animated::no);
  window->layoutIfNeeded();
  EXPECT_EQ(sheet->view()->frame().width(), 375);
  const auto end = sheet->endButton.lock();
  const auto resume = sheet->resumeButton.lock();
  const platform::Rect left = end->convert(end->bounds(), nullptr);
  const platform::Rect right = resume->convert(resume->bounds(), nullptr);
  EXPECT_NEAR(left.minX(), 375 - right.maxX(), 0.5)
      << "margins " << left.minX() << " and " << 375 - right.maxX();
  EXPECT_GE(left.minX(), 12);
}

// Turned, the sheet once squeezed End and Resume into bars 20 points wide beside the summary,
// cutting "Resume" to "Res…": on every screen and in every orientation both titles show whole
// inside their buttons, the buttons keep their height and stay clear of the summary.
TEST_F(PausedTripSheetTest, EveryOrientationShowsBothButtonTitlesWhole) {
  using platform::DeviceOrientation;
  struct Case {
    const char* what;
    double width, height;
    DeviceOrientation orientation;
  };
  const Case cases[] = {
      {"phone upright", 390, 844, DeviceOrientation::portrait},
      {"phone turned left", 390, 844, DeviceOrientation::landscapeLeft},
      {"phone turned right", 390, 844, DeviceOrientation::landscapeRight},
      {"small phone upright", 375, 667, DeviceOrientation::portrait},
      {"small phone turned left", 375, 667, DeviceOrientation::landscapeLeft},
  };
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->setFrame(platform::Rect::make(0, 0, c.width, c.height));
    host->view()->setFrame(window->bounds());
    orientation = c.orientation;
    center.post(platform::Device::orientationDidChangeNotification);
    sheet->setState(PulleyState::open, Animated::no);
    window->layoutIfNeeded();
    const auto data = sheet->dataView.lock();
    const platform::Rect summary = data->convert(data->bounds(), nullptr);
    for (const auto& button : {sheet->endButton.lock(), sheet->resumeButton.lock()}) {
      const std::string title = button->title(platform::ControlState::normal).value_or("");
      const auto label = button->titleLabel();
      ASSERT_NE(label, nullptr) << title;
      EXPECT_GE(label->frame().width(), label->intrinsicContentSize().width - 0.5) << title;
      EXPECT_GE(label->frame().minX(), button->bounds().minX()) << title;
      EXPECT_LE(label->frame().maxX(), button->bounds().maxX()) << title;
      // Turned buttons are 52 points across the screen's short side, as upright ones are tall.
      const platform::Rect frame = button->frame();
      EXPECT_NEAR(frame.height(), 52, 0.5) << title;
      EXPECT_FALSE(button->convert(button->bounds(), nullptr).intersects(summary)) << title;
    }
  }
}

// A turn changes the inset the sheet's height comes from (on the small phone the window's top
// inset upright, none and so 34 points turned) after the content was laid out for the old
// height: the content must follow the sheet's new height, or its far end, End and Resume, runs
// under the sheet's edge.
TEST_F(PausedTripSheetTest, TurnedTheContentFollowsTheSheetsNewHeight) {
  topInset = 0;  // 34 points
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  sheet->setState(PulleyState::open, Animated::no);
  window->layoutIfNeeded();
  for (const auto turn :
       {platform::DeviceOrientation::landscapeLeft, platform::DeviceOrientation::portrait}) {
    SCOPED_TRACE(static_cast<int>(turn));
    topInset = turn == platform::DeviceOrientation::portrait ? 0 : 47;
    orientation = turn;
    center.post(platform::Device::orientationDidChangeNotification);
    window->layoutIfNeeded();
    const auto root = sheet->view();
    ASSERT_EQ(root->bounds().height(), 844 - sheet->topSafeInset());
    const auto content = sheet->contentView.lock();
    const platform::Rect box = content->convert(content->bounds(), root.get());
    EXPECT_NEAR(box.maxY(), root->bounds().height() - sheet->safeAreaBottomOffset() - 8, 0.5);
    const auto resume = sheet->resumeButton.lock();
    EXPECT_TRUE(root->bounds().contains(resume->convert(resume->bounds(), root.get())));
  }
}

TEST_F(PausedTripSheetTest, RendersThePausedSheetHalfOpen) {
  testing_support::RenderFolder folder;
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  sheet->update(*recorder->route());
  sheet->setState(PulleyState::open, Animated::no);
  // Dragged half way between open and the strip (a pan clears the root's own background).
  window->pan({Point{195, 100}, Point{195, 200}, Point{195, 300}, Point{195, 422 - 47 + 100}}, 0.3);
  ASSERT_EQ(sheet->state(), PulleyState::partiallyRevealed);
  sheet->setState(PulleyState::open, Animated::no);
  auto root = sheet->view();
  root->setFrame(platform::Rect{{0, 422}, root->frame().size});
  const auto path = folder.path() / "paused_sheet_half_open.png";
  ASSERT_TRUE(platform::Renderer::writePNG(*window, path));
  const auto image = platform::Image::readPNG(path, 3);
  ASSERT_NE(image, nullptr);
  const double scale = 3;
  // Above the sheet: the window's black; inside it: the sheet's dark grey.
  EXPECT_TRUE(
      testing::near(image->pixel(int(5 * scale), int(400 * scale)), platform::Color::black()));
  EXPECT_TRUE(testing::near(image->pixel(int(5 * scale), int(440 * scale)),
                            platform::Color{0.11, 0.11, 0.12, 1}));
  // The summary's first tile shows in its light colour below the name.
  const auto tile = sheet->dataView.lock()->timeSummaryCell.lock();
  const Point inside = tile->convert(Point{8, 40}, nullptr);
  const platform::Color shade = image->pixel(int(inside.x * scale), int(inside.y * scale));
  EXPECT_GT(shade.red, 0.9) << "tile";
  // The time summary's digits are drawn dark inside the tile.
  bool dark = false;
  const platform::Rect box = tile->convert(tile->bounds(), nullptr);
  for (int y = int(box.midY() * scale); y < int(box.maxY() * scale) && !dark; ++y) {
    for (int x = int(box.midX() * scale); x < int(box.maxX() * scale) && !dark; ++x) {
      dark = image->pixel(x, y).red < 0.2;
    }
  }
  EXPECT_TRUE(dark) << "time digits";
}

}  // namespace
}  // namespace korvane
