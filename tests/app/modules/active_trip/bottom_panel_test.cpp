/*
 * Drives the bottom panel in a real window and checks what it shows, animates and reports. The
 * fixture supplies the orientation, the icons and the notification center, so a test can change or
 * observe each of them. apply() sets a state, applies it and lays the panel out, since the checks
 * read finished frames and contents. Taps, tab choices and page changes arrive at a recording
 * delegate, page changes only after the test has advanced the clock. Animations are counted in the
 * main animator's log, which SetUp() empties as its last step.
 */
#include "app/modules/active_trip/phone/bottom_panel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/modules/active_trip/test_support.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::DeviceOrientation;
using platform::Point;
using platform::Rect;
using R = RouteManagerState;
using State = BottomPanelState;

// Keeps the indexes in the order they arrive, so a test can check the sequence and also that
// nothing extra was reported.
class RecordingDelegate : public BottomPanelDelegate {
 public:
  void bottomPanelDidSelectTab(int index) override { tabs.push_back(index); }
  void bottomPanelDidTapStartButton() override { ++startTaps; }
  void bottomPanelDidSelectPage(int index) override { pages.push_back(index); }
  std::vector<int> tabs;
  std::vector<int> pages;
  int startTaps = 0;
};

// Each icon is a single flat colour, so the rendering test can tell from one pixel which icon was
// drawn.
const Color kStartIconColor = Color::white();
const Color kPauseIconColor = Color{1, 0, 0, 1};

class BottomPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LiveScreenEnvironment environment;
    // Reads the fixture's member at each call, so a test turns the device by assigning
    // orientation. The panel takes notice when it next formats the time, applies a state or
    // receives the orientation notification.
    environment.orientation = [this] { return orientation; };
    environment.notificationCenter = &center;
    // Notes every name asked for, which lets a test prove that the panel did not look up an image
    // at all. Names other than the two icons give null.
    environment.image = [this](std::string_view name) -> std::shared_ptr<const platform::Image> {
      imagesAsked.emplace_back(name);
      if (name == "start_icon") return startIcon;
      if (name == "pause_icon") return pauseIcon;
      return nullptr;
    };
    window = platform::Window::create(Rect::make(0, 0, 390, 153));
    panel = BottomPanel::create(Rect::make(0, 0, 390, 153), environment);
    window->addSubview(panel);
    window->makeKeyAndVisible();
    delegate = std::make_shared<RecordingDelegate>();
    panel->setDelegate(delegate);
    panel->layoutIfNeeded();
    // Comes last, so that nothing animated while the panel was being set up is counted by the
    // tests.
    platform::Animator::main().clearLog();
  }

  // Setting a state and applying it are separate calls on the panel; both are needed, followed by
  // a layout, before frames and contents are checked.
  void apply(State state, Animated animated = Animated::no) {
    panel->setState(state);
    panel->applyState(animated);
    panel->layoutIfNeeded();
  }
  // The panel's labels are reached through weak pointers, and lock() gives null once a view is
  // gone, so this needs a live panel.
  std::string timeText() { return panel->allTimeLabel.lock()->attributedText().string(); }
  // The centre of the picker strip, in window coordinates.
  Point pickerCentre() {
    auto container = panel->selectorContainer.lock();
    return container->convert(container->bounds().center(), nullptr);
  }

  platform::testing::TaskEnvironment env;
  // The panel is given this center's address, so it is declared before the panel and destroyed
  // after it.
  platform::NotificationCenter center;
  DeviceOrientation orientation = DeviceOrientation::portrait;
  std::shared_ptr<const platform::Image> startIcon = testing::solidIcon(kStartIconColor);
  std::shared_ptr<const platform::Image> pauseIcon = testing::solidIcon(kPauseIconColor);
  std::vector<std::string> imagesAsked;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<BottomPanel> panel;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(BottomPanelTest, TripTimeShowsHoursFromTheFirstFullHour) {
  struct Case {
    double seconds;
    DeviceOrientation orientation;
    const char* text;
  };
  // Without an hour the minutes are not padded, so 0 reads "0m00s"; with one they are, so 3600
  // reads "1h00m00s". 3599 is 59 * 60 + 59, the last second before the hour appears.
  const Case cases[] = {
      {3599, DeviceOrientation::portrait, "59m59s"},             // minutes and seconds only
      {3600, DeviceOrientation::portrait, "1h00m00s"},           // the hour appears
      {3600, DeviceOrientation::landscapeLeft, "1h\n00m\n00s"},  // one piece per line
      {0, DeviceOrientation::portrait, "0m00s"},                 // a new trip
  };
  for (const Case& c : cases) {
    // Set before the time, because the text is laid out for the orientation found when
    // setRouteTime() runs.
    orientation = c.orientation;
    panel->setRouteTime(c.seconds);
    EXPECT_EQ(timeText(), c.text) << c.seconds << " s";
    EXPECT_DOUBLE_EQ(panel->routeTime(), c.seconds);
  }
  // The time's digits run large, its unit letters small.
  orientation = DeviceOrientation::portrait;
  panel->setRouteTime(3599);
  const auto text = panel->allTimeLabel.lock()->attributedText();
  ASSERT_FALSE(text.runs().empty());
  // In "59m59s" index 0 is a digit and index 2 the letter m.
  EXPECT_DOUBLE_EQ(text.attributes(0).font->pointSize(), 28);
  EXPECT_DOUBLE_EQ(text.attributes(2).font->pointSize(), 14);
  // The stack around it makes room for the new text at the next layout.
  panel->layoutIfNeeded();
  auto label = panel->allTimeLabel.lock();
  // The small allowance absorbs floating point rounding in the layout.
  EXPECT_GE(label->frame().width(), label->intrinsicContentSize().width - 1e-9);
  EXPECT_GE(label->frame().height(), label->intrinsicContentSize().height - 1e-9);
}

// Each second restyles the text it shows as a first showing does: a change of digits only
// (keeping the runs), a longer text, new lines and a text someone else wrote in the label.
TEST_F(BottomPanelTest, EachSecondsTimeIsStyledAsAFirstShowingIs) {
  // Builds the expected text from scratch with the formatter, so any shortcut the panel takes
  // between seconds must end in exactly the same attributes.
  const auto styled = [](std::string_view text) {
    return AppFormatter::valueText(text, "HelveticaNeueLTPro-Bd", 28, 14);
  };
  const auto label = panel->allTimeLabel.lock();
  // The steps cover each kind of change: 58 to 59 swaps a digit, 59 to 60 turns "0m59s" into
  // "1m00s" at the same length, 119 to 3599 adds a digit, and 3600 adds the hour.
  for (const double seconds : {58.0, 59.0, 60.0, 119.0, 3599.0, 3600.0, 3601.0}) {
    panel->setRouteTime(seconds);
    EXPECT_EQ(label->attributedText(), styled(timeText())) << seconds << " s";
  }
  orientation = DeviceOrientation::landscapeLeft;
  panel->setRouteTime(3602);
  EXPECT_EQ(timeText(), "1h\n00m\n02s");
  EXPECT_EQ(label->attributedText(), styled(timeText()));
  // The characters match the next text in all but one digit, but the styling is gone. Replacing
  // only the digit would leave the label plain, so the panel has to notice this and style the text
  // anew.
  label->setText("1h\n00m\n09s");  // the same shape, plain
  panel->setRouteTime(3603);
  EXPECT_EQ(label->attributedText(), styled("1h\n00m\n03s"));
}

TEST_F(BottomPanelTest, LandscapeAlignsTheTimeLeftAndTurnsTheStack) {
  // 3725 is 3600 + 2 * 60 + 5.
  panel->setRouteTime(3725);
  orientation = DeviceOrientation::landscapeRight;
  // No new time is set after the turn, so the posted notification alone has to re-lay the text and
  // turn the stack.
  center.post(platform::Device::orientationDidChangeNotification);
  EXPECT_EQ(timeText(), "1h\n02m\n05s");
  EXPECT_EQ(panel->allTimeLabel.lock()->textAlignment(), platform::TextAlignment::left);
  // The b entry of a rotation is the sine of its angle, so -1 means minus 90 degrees; the
  // tolerance covers the rounding of the sine.
  EXPECT_NEAR(panel->routeInfo.lock()->transform().b, -1, 1e-12);  // a quarter turn back
  EXPECT_DOUBLE_EQ(panel->routeInfo.lock()->spacing(), 8);
  orientation = DeviceOrientation::portrait;
  center.post(platform::Device::orientationDidChangeNotification);
  EXPECT_EQ(timeText(), "1h02m05s");
  EXPECT_EQ(panel->allTimeLabel.lock()->textAlignment(), platform::TextAlignment::right);
  EXPECT_TRUE(panel->routeInfo.lock()->transform().isIdentity());
  EXPECT_DOUBLE_EQ(panel->routeInfo.lock()->spacing(), 3);
}

TEST_F(BottomPanelTest, EachStateShowsItsParts) {
  struct Case {
    State state;
    bool tabbarHidden, startPanelHidden, infoHidden, routeInfoHidden, separatorHidden;
    double height;
    const char* info;   // the hint, when shown
    const char* title;  // the start button's title
  };
  // The order of the rows matters: the last one expects "Resume" because the suspended row before
  // it set that title and the tab bar state leaves the button alone.
  const Case cases[] = {
      {State::activeRoute(R::readyToRecord), false, false, false, true, true, 68, "Ready to go",
       "Start"},
      {State::activeRoute(R::recording), true, false, true, false, true, 75, nullptr, "Pause"},
      {State::activeRoute(R::suspended), false, false, false, true, true, 68, "Trip paused",
       "Resume"},
      // Another tab: the start area goes; the button keeps the look it had.
      {State::onlyTabbar(), false, true, false, true, false, 68, nullptr, "Resume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state.rawValue());
    apply(c.state);
    EXPECT_EQ(panel->tabbarView.lock()->isHidden(), c.tabbarHidden);
    EXPECT_EQ(panel->startPanel.lock()->isHidden(), c.startPanelHidden);
    EXPECT_EQ(panel->selectorContainer.lock()->isHidden(), c.startPanelHidden);
    EXPECT_EQ(panel->startInfoLabel.lock()->isHidden(), c.infoHidden);
    EXPECT_EQ(panel->routeInfo.lock()->isHidden(), c.routeInfoHidden);
    EXPECT_EQ(panel->tabBarSeparatorView.lock()->isHidden(), c.separatorHidden);
    EXPECT_DOUBLE_EQ(panel->startPanelHeight.lock()->constant(), c.height);
    // A null hint means that the label is hidden in this state and its leftover text is not
    // checked.
    if (c.info != nullptr) {
      EXPECT_EQ(panel->startInfoLabel.lock()->text(), c.info);
    }
    // A missing title counts as an empty one here, so a button without a title fails against any
    // of the titles in the table.
    EXPECT_EQ(panel->startButton->title(platform::ControlState::normal).value_or(""), c.title);
  }
  apply(State::activeRoute(R::recording));
  EXPECT_EQ(panel->startButton->image(platform::ControlState::normal), pauseIcon);
  EXPECT_EQ(panel->startButton->topColor(), color(NamedColor::kvGradientGray).light);
  apply(State::activeRoute(R::readyToRecord));
  EXPECT_EQ(panel->startButton->image(platform::ControlState::normal), startIcon);
  EXPECT_EQ(panel->startButton->topColor(), color(NamedColor::kvGradientBlue).light);
  // Recording in landscape: a taller panel, no title, the icon redrawn at 15 x 11.
  orientation = DeviceOrientation::landscapeLeft;
  // The same state takes 88 points here and 75 in portrait, so the height depends on the
  // orientation as well as on the state.
  apply(State::activeRoute(R::recording));
  EXPECT_DOUBLE_EQ(panel->startPanelHeight.lock()->constant(), 88);
  EXPECT_FALSE(panel->startButton->title(platform::ControlState::normal).has_value());
  EXPECT_EQ(panel->startButton->image(platform::ControlState::normal)->size(),
            (platform::Size{15, 11}));
}

TEST_F(BottomPanelTest, AnimatedStateChangesAnimateOnce) {
  apply(State::activeRoute(R::recording), Animated::yes);
  // Several parts change together, but they must share one animation.
  ASSERT_EQ(platform::Animator::main().log().size(), 1u);
  EXPECT_DOUBLE_EQ(platform::Animator::main().log()[0].duration, 0.3);
}

TEST_F(BottomPanelTest, UnknownOrientationKeepsTheStartButton) {
  apply(State::activeRoute(R::readyToRecord));
  orientation = DeviceOrientation::unknown;
  // Forgets the lookups made so far, so that the list shows only what the next state asks for.
  imagesAsked.clear();
  apply(State::activeRoute(R::recording));
  EXPECT_TRUE(imagesAsked.empty());
  // The recording state would bring the pause icon, "Pause" and the grey gradient. With no known
  // orientation all three stay as readyToRecord left them, and no image is even looked up.
  EXPECT_EQ(panel->startButton->image(platform::ControlState::normal), startIcon);
  EXPECT_EQ(panel->startButton->title(platform::ControlState::normal).value_or(""), "Start");
  EXPECT_EQ(panel->startButton->topColor(), color(NamedColor::kvGradientBlue).light);
}

TEST_F(BottomPanelTest, CentreTapOnTheMapPageWrapsToDataAfterAShortDelay) {
  EXPECT_EQ(panel->picker()->selectedRow(0), 1);  // the speedometer, chosen quietly
  EXPECT_TRUE(delegate->pages.empty());
  // Moves to the last page from code; as the check further down shows, this is not reported as a
  // page choice.
  panel->picker()->selectRow(2, 0, false);
  window->tap(pickerCentre());
  // Stops just short of the delay, and the next step of 0.002 passes it, so the change must come
  // between 49 and 51 milliseconds after the tap.
  env.advance(0.049);
  EXPECT_EQ(panel->picker()->selectedRow(0), 2);
  EXPECT_TRUE(delegate->pages.empty());
  env.advance(0.002);
  // A centre tap steps on to the next page, and after row 2, the last, comes row 0.
  EXPECT_EQ(panel->picker()->selectedRow(0), 0);
  EXPECT_EQ(delegate->pages, (std::vector<int>{0}));
  // The chosen row's title turns medium.
  auto label = std::dynamic_pointer_cast<platform::Label>(panel->picker()->view(0, 0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->font().name(), appFont("SFProDisplay-Medium", 16).name());
}

TEST_F(BottomPanelTest, TapsOutsideTheCentreBandAreIgnored) {
  const Point centre = pickerCentre();
  // 120 points to either side of the centre is outside the band that answers to taps.
  window->tap(Point{centre.x - 120, centre.y});
  window->tap(Point{centre.x + 120, centre.y});
  // A full second is far longer than the delay of a centre tap, so a page change still waiting
  // would have happened by now.
  env.advance(1);
  EXPECT_EQ(panel->picker()->selectedRow(0), 1);
  EXPECT_TRUE(delegate->pages.empty());
}

TEST_F(BottomPanelTest, ScrollingThePickerStillWorksBesideTheTap) {
  const Point c = pickerCentre();
  // Rows run left to right: dragging left by more than half a row brings the map page in.
  const double row = panel->picker()->rowSize(0).height;
  // Going 0.7 of a row passes the halfway point, so the picker settles on the next row, from 1 to
  // 2, rather than springing back.
  window->pan({c, Point{c.x - 20, c.y}, Point{c.x - row * 0.7, c.y}});
  env.advance(1);
  EXPECT_EQ(panel->picker()->selectedRow(0), 2);
  EXPECT_EQ(delegate->pages, (std::vector<int>{2}));
}

TEST_F(BottomPanelTest, DraftInsetAnimatesOnceAndMasksTheBottomCorners) {
  panel->setRouteDraftAvailable(true);
  // Setting the value it already has must not start a second animation.
  panel->setRouteDraftAvailable(true);
  ASSERT_EQ(platform::Animator::main().log().size(), 1u);
  EXPECT_DOUBLE_EQ(platform::Animator::main().log()[0].duration, 0.3);
  EXPECT_DOUBLE_EQ(panel->bottomConstraint.lock()->constant(), 10);
  auto mask = panel->layer()->mask();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask, panel->roundedBottomCornersMask());
  // The same bounds, or none, keep the mask; new bounds make a new one.
  panel->setBounds(panel->bounds());
  EXPECT_EQ(panel->layer()->mask(), mask);
  // Empty bounds give no shape to cut corners from, so the mask made for the last real size stays
  // in place.
  panel->setBounds(Rect::zero());
  EXPECT_EQ(panel->layer()->mask(), mask);
  panel->setBounds(Rect::make(0, 0, 375, 153));
  ASSERT_NE(panel->layer()->mask(), nullptr);
  // Only the width has changed, from 390 to 375; a mask kept from before would no longer fit the
  // panel's corners.
  EXPECT_NE(panel->layer()->mask(), mask);
  EXPECT_EQ(panel->layer()->mask()->frame().size, (platform::Size{375, 153}));
  panel->setRouteDraftAvailable(false);
  EXPECT_EQ(panel->layer()->mask(), nullptr);
  EXPECT_DOUBLE_EQ(panel->bottomConstraint.lock()->constant(), 0);
  // Putting the inset in and taking it out make one animation each.
  EXPECT_EQ(platform::Animator::main().log().size(), 2u);
}

TEST_F(BottomPanelTest, ButtonsReportToTheDelegate) {
  panel->barButtonPressed(*panel->settingsTabButton);
  panel->barButtonPressed(*panel->tripLogTabButton);
  panel->barButtonPressed(*panel->tripTabButton);
  panel->barButtonPressed(*panel->startButton);  // not a tab button
  // The indexes are the tabs' own positions and not the order of the presses: trip log 0, trip 1,
  // settings 2. The start button adds nothing, although it goes through the same handler.
  EXPECT_EQ(delegate->tabs, (std::vector<int>{2, 0, 1}));
  panel->startButton->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(delegate->startTaps, 1);
  // The fixture's pointer is what keeps the delegate alive, so the panel must not own it and has
  // to cope with its absence when the action is called next.
  delegate.reset();  // gone: taps do nothing
  panel->suspendResumeButtonAction();
}

TEST_F(BottomPanelTest, RendersEachRecorderState) {
  testing_support::RenderFolder folder;
  struct Case {
    R state;
    const char* file;
    Color buttonColor;  // the button's inner colour
    bool tabbar;
  };
  const Case cases[] = {
      {R::readyToRecord, "bottom_panel_ready.png", color(NamedColor::kvGradientBlue).light, true},
      {R::recording, "bottom_panel_recording.png", color(NamedColor::kvGradientGray).light, false},
      {R::suspended, "bottom_panel_suspended.png", color(NamedColor::kvGradientBlue).light, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    apply(State::activeRoute(c.state));
    panel->setRouteTime(125);
    const auto path = folder.path() / c.file;
    // Drawn at 2 pixels per point and read back from the file, so the positions below, worked out
    // in points, are doubled before a pixel is read.
    ASSERT_TRUE(platform::Renderer::writePNG(*panel, 2, path));
    const auto image = platform::Image::readPNG(path, 2);
    ASSERT_NE(image, nullptr);
    // Inside the start button's inner view, away from its icon and title.
    auto top = panel->startButton->topView();
    // Six points in from the corner of the inner view, converted to the panel's coordinates
    // because the image covers the whole panel.
    const Point inner = top->convert(Point{6, 6}, panel.get());
    EXPECT_TRUE(testing::near(image->pixel(int(inner.x * 2), int(inner.y * 2)), c.buttonColor))
        << "button";
    // The icon shows above the button's outlines.
    auto icon = panel->startButton->imageView();
    const Point iconCentre = icon->convert(icon->bounds().center(), panel.get());
    // The panel picks the icon by state: pause while recording, start when ready and also when
    // suspended.
    EXPECT_TRUE(testing::near(image->pixel(int(iconCentre.x * 2), int(iconCentre.y * 2)),
                              c.state == R::recording ? kPauseIconColor : kStartIconColor))
        << "icon";
    // The panel's own dark background shows in the picker strip's middle gap between rows.
    const Color strip = image->pixel(2, 150 * 2);
    EXPECT_EQ(testing::near(strip, Color{0.11, 0.11, 0.12, 1}), true) << "bottom row";
    // The tab bar's selected title is white; without the tab bar no white is left there.
    bool white = false;
    // Searches the middle third of the 390-point width, from 110 to 150 points down, and stops at
    // the first white pixel.
    for (int x = 130 * 2; x < 260 * 2 && !white; ++x) {
      for (int y = 110 * 2; y < 150 * 2 && !white; ++y) {
        white = testing::near(image->pixel(x, y), Color::white());
      }
    }
    EXPECT_EQ(white, c.tabbar) << "tab bar";
  }
}

}  // namespace
}  // namespace korvane
