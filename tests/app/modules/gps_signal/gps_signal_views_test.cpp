/*
 * Two fixtures check how the GPS signal is shown: one drives the small level badge directly, the
 * other a whole status screen. The badge tests hand statuses to update() and read back its bars,
 * caption, colours, width and layout requests. The status tests call start(), which wires a
 * scripted location source through a manager and a service to the screen and puts it on a visible
 * window. Fixes then go in either by handle() or by way of the source, and time passes only as the
 * task environment is advanced. Anything a test wants different at load, such as the units or
 * switched-off services, has to be chosen before or in the call to start().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "app/kit/localization_key.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/settings_url.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tests/support/scripted_location.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {
namespace {

using platform::Rect;
using trellium::GPSAccuracyInfo;
using trellium::GPSLocationAccuracyLevel;
using trellium::GPSSignalStatus;
using Level = GPSLocationAccuracyLevel;

// Tests take the time back from env.now() and move it with env.advance(), so no expected text
// depends on this number.
constexpr platform::Date kStart{700000000};

// Holds only the task environment; each test builds its own badge, because the creation options
// and the surrounding window differ from test to test.
class GPSSignalLevelViewTest : public ::testing::Test {
 protected:
  // Counts by each bar's own hidden flag and ignores the stack around them, so a test that cares
  // whether the bars are on show has to check signalLevelsStackView as well.
  int shownBars(const GPSSignalLevelView& view) {
    int count = 0;
    for (const auto& bar : view.gpsSignalLevelsViewArray) count += bar->isHidden() ? 0 : 1;
    return count;
  }
  platform::testing::TaskEnvironment env{kStart};
};

TEST_F(GPSSignalLevelViewTest, GoodStatusShowsTheHorizontalLevelInBars) {
  auto view = GPSSignalLevelView::create(Rect::make(0, 0, 80, 32));
  struct Row {
    Level horizontal;
    Level vertical;
    int bars;
    const char* why;
  };
  // Rows with different horizontal and vertical levels tell the two apart: a badge reading the
  // vertical level would light five bars in the first row instead of one.
  const Row rows[] = {
      {Level::levelOne, Level::levelFive, 1, "level one: one bar, whatever the vertical level"},
      {Level::levelFive, Level::levelNoSignal, 5, "level five: every bar"},
      {Level::levelThree, Level::levelThree, 3, "level three: three bars"},
      {Level::levelNoSignal, Level::levelFive, 0, "no horizontal signal: the empty frame"},
  };
  // One badge takes all the rows in turn, going from 1 bar to 5, then 3, then 0, so bars lit by an
  // earlier status must also be hidden again.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    view->update(GPSSignalStatus::good(GPSAccuracyInfo{row.horizontal, row.vertical}));
    EXPECT_EQ(shownBars(*view), row.bars);
    EXPECT_FALSE(view->signalLevelsStackView.lock()->isHidden());
    EXPECT_TRUE(view->titleLabel.lock()->isHidden());
  }
  // The size is asserted first because the next line indexes the array. The last row left every
  // bar hidden, and the border is read from the bar's superview, which is what still draws the
  // empty frame.
  ASSERT_EQ(view->gpsSignalLevelsViewArray.size(), 5u);
  EXPECT_EQ(view->gpsSignalLevelsViewArray[0]->superview()->layer()->borderColor(),
            GPSSignalLevelView::kBarFrameColor);
}

// The captions are compared in capitals as the label holds them. The second update goes from one
// caption straight to another, so the text must be replaced and not merely set once.
TEST_F(GPSSignalLevelViewTest, MissingSignalAndServicesOffShowUpperCaseCaptions) {
  auto view = GPSSignalLevelView::create(Rect::make(0, 0, 80, 32));
  view->update(GPSSignalStatus::disabled());
  EXPECT_TRUE(view->signalLevelsStackView.lock()->isHidden());
  EXPECT_FALSE(view->titleLabel.lock()->isHidden());
  EXPECT_EQ(view->titleLabel.lock()->text(), "LOCATION OFF");
  view->update(GPSSignalStatus::bad());
  EXPECT_EQ(view->titleLabel.lock()->text(), "NO SIGNAL");
}

TEST_F(GPSSignalLevelViewTest, TheBadgeIsAsWideAsItsCaptionAsksInEveryState) {
  // Sized by its own answer, as the live screens size it, every caption shows whole.
  auto owner = platform::View::create(Rect::make(0, 0, 400, 100));
  auto view = GPSSignalLevelView::create(Rect::make(0, 0, 80, 32));
  owner->addSubview(view);
  struct Row {
    GPSSignalStatus status;
    const char* why;
  };
  const Row rows[] = {
      {GPSSignalStatus::bad(), "no signal"},
      {GPSSignalStatus::disabled(), "location services off: the longest caption"},
      {GPSSignalStatus::good(GPSAccuracyInfo{Level::levelFive, Level::levelFive}), "five bars"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Settles any layout still pending from the row before, so that needsLayout() below can be put
    // down to this row's status.
    owner->layoutIfNeeded();
    view->update(row.status);
    // Only the height of 32 is a real offer. The width of 0 does not limit the answer, which must
    // still reach kMinimumWidth and is then used as the frame's width.
    const double width = view->sizeThatFits({0, 32}).width;
    EXPECT_GE(width, GPSSignalLevelView::kMinimumWidth);
    // An owner has to lay out again only if the badge now wants another width than it has; when
    // the two agree, nothing is required of it.
    if (width != view->bounds().width()) {
      EXPECT_TRUE(owner->needsLayout()) << "the owner is asked to size the badge again";
    }
    view->setFrame(Rect::make(0, 0, width, 32));
    view->layoutIfNeeded();
    auto title = view->titleLabel.lock();
    if (title->isHidden()) {
      // With the caption hidden the bars decide the fit: 5 bars of 4 points and 4 gaps of 2 make
      // 20 + 8 = 28 points.
      const Rect bars = view->signalLevelsStackView.lock()->frame();
      EXPECT_LE(bars.maxX(), width);
      EXPECT_NEAR(bars.width(), 28, 0.01) << "five bars of 4 points with 2 between";
      continue;
    }
    // A label at least as wide as its intrinsic size has room for its whole text, so the caption
    // is not cut short.
    EXPECT_GE(title->bounds().width(), title->intrinsicContentSize().width) << title->text();
    EXPECT_LE(title->frame().maxX(), width) << title->text();
    const Rect icon = view->satelliteImageView.lock()->frame();
    EXPECT_LE(icon.maxX(), title->frame().minX()) << "the caption starts after the icon";
  }
  // "LOCATION OFF" does not fit the old fixed 80 points.
  view->update(GPSSignalStatus::disabled());
  EXPECT_GT(view->sizeThatFits({0, 32}).width, 80);
}

// Neither badge gets an update() here, so what they show comes from the creation options alone: an
// unlit bar stack for the placeholder, the missing-signal caption otherwise.
TEST_F(GPSSignalLevelViewTest, ThePlaceholderStartsWithTheEmptyFrame) {
  auto placeholder = GPSSignalLevelView::create(Rect::make(0, 0, 80, 32), {.isPlaceholder = true});
  EXPECT_FALSE(placeholder->signalLevelsStackView.lock()->isHidden());
  EXPECT_EQ(shownBars(*placeholder), 0);
  auto plain = GPSSignalLevelView::create(Rect::make(0, 0, 80, 32));
  EXPECT_EQ(plain->titleLabel.lock()->text(), "NO SIGNAL");
}

TEST_F(GPSSignalLevelViewTest, TheStatusOfEveryFixLaysOutOnlyWhenItChanges) {
  // Every fix brings the status again: the badge and its owner are laid out for a new one only.
  auto window = platform::Window::create(Rect::make(0, 0, 400, 100));
  window->makeKeyAndVisible();
  auto view = GPSSignalLevelView::create(Rect::make(10, 10, 80, 32));
  window->addSubview(view);
  const auto good = GPSSignalStatus::good(GPSAccuracyInfo{Level::levelFour, Level::levelTwo});
  view->update(good);
  // Clears the layout that adding the badge and its first status asked for. Without this the two
  // checks that follow would see that older request and fail.
  window->layoutIfNeeded();
  view->update(good);
  EXPECT_FALSE(view->needsLayout()) << "the same status again";
  EXPECT_FALSE(window->needsLayout());
  // Only the horizontal level differs from the status before, four against two, and that is enough
  // to count as a new status.
  view->update(GPSSignalStatus::good(GPSAccuracyInfo{Level::levelTwo, Level::levelTwo}));
  EXPECT_TRUE(view->needsLayout()) << "fewer bars";
  EXPECT_EQ(shownBars(*view), 2);
}

// The colour is compared across style changes made on the window, so the badge has to react to the
// appearance itself and not only to update().
TEST_F(GPSSignalLevelViewTest, TheShownStatusTakesTheNewAppearancesColours) {
  auto window = platform::Window::create(Rect::make(0, 0, 400, 100));
  window->setOverrideUserInterfaceStyle(platform::UserInterfaceStyle::light);
  window->makeKeyAndVisible();
  auto view = GPSSignalLevelView::create(Rect::make(10, 10, 80, 32));
  window->addSubview(view);
  view->update(GPSSignalStatus::bad());
  auto title = view->titleLabel.lock();
  const auto light = title->textColor();
  window->setOverrideUserInterfaceStyle(platform::UserInterfaceStyle::dark);
  EXPECT_NE(title->textColor(), light) << "no fix came since: the caption is recoloured";
  // Repeating the status while dark must not tie the caption to the dark colour; the switch back
  // to light has to restore the first one.
  view->update(GPSSignalStatus::bad());
  window->setOverrideUserInterfaceStyle(platform::UserInterfaceStyle::light);
  EXPECT_EQ(title->textColor(), light);
}

TEST_F(GPSSignalLevelViewTest, PressesCountOnlyWhenClickable) {
  auto window = platform::Window::create(Rect::make(0, 0, 200, 100));
  window->makeKeyAndVisible();
  auto view = GPSSignalLevelView::create(Rect::make(10, 10, 80, 32));
  window->addSubview(view);
  window->layoutIfNeeded();
  int taps = 0;
  view->onTap = [&] { ++taps; };
  // The badge sits at (10, 10) and measures 80 by 32, so (50, 26) is (40, 16) in its own
  // coordinates, its exact centre.
  auto touch = window->beginTouch({50, 26});
  // Read between beginTouch and endTouch, while the finger is still down, since the highlight is
  // hidden again after the release.
  EXPECT_TRUE(view->highlightedLayer()->isHidden());
  window->endTouch(touch);
  EXPECT_EQ(taps, 0);

  view->isClickable = true;
  touch = window->beginTouch({50, 26});
  EXPECT_FALSE(view->highlightedLayer()->isHidden());  // pressed
  window->endTouch(touch);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(view->highlightedLayer()->isHidden());
  EXPECT_EQ(view->highlightedLayer()->frame(), view->bounds());
}

// Goes from the custom look to the standard one on the same badge, so the setters are checked as
// well as the creation options.
TEST_F(GPSSignalLevelViewTest, TheCustomLookSwapsTheBackground) {
  auto view = GPSSignalLevelView::create(
      Rect::make(0, 0, 80, 32),
      {.isCustom = true, .customBGImageName = "gpsSignalCustomBackground"});
  EXPECT_TRUE(view->standardBGView.lock()->isHidden());
  EXPECT_NE(view->customBGImageView.lock()->image(), nullptr);
  EXPECT_EQ(view->highlightedLayer()->cornerRadius(), 8);
  view->setCustom(false);
  EXPECT_FALSE(view->standardBGView.lock()->isHidden());
  EXPECT_EQ(view->standardBGView.lock()->layer()->cornerRadius(), 16);
  EXPECT_EQ(view->standardBGView.lock()->layer()->borderWidth(), 2);
  // The custom look is off by now, yet the image still follows the name: an unknown name leaves no
  // picture instead of keeping the earlier one.
  view->setCustomBGImageName("noSuchPicture");
  EXPECT_EQ(view->customBGImageView.lock()->image(), nullptr);
}

// A unit setting the test can change. Accuracies have no setting of their own here: choosing miles
// as the speed unit is what turns metres into feet.
struct UnitsSetting final : trellium::IUnitsSettings {
  trellium::Units units = trellium::Units::km;
  trellium::Units speedUnitType() const override { return units; }
};

// The screen built from its bundle alone: the services it reads and a fake environment (its
// device, window and notices), with no application installed.
class GPSSignalStatusTest : public ::testing::Test {
 protected:
  // Called by each test and not from SetUp(), so that a test can first change the units or pass
  // false to begin with location services off.
  void start(bool servicesEnabled = true) {
    // Both ends of the same scripted location are kept: the source is what a test drives, the
    // manager is what the service listens to.
    std::tie(source, manager) = testing_support::scriptedLocation(
        env.runLoop(), {platform::AuthorizationStatus::authorizedAlways, servicesEnabled});
    service = LocationService::create(
        std::make_shared<testing_support::RecordingLogWriter>(/*debugLogsEnabled=*/false), nullptr,
        manager, notifications(), env.runLoop());
    window = screenEnvironment.makeWindow();
    screen = GPSSignalStatusViewController::create(
        {service, std::make_shared<trellium::UnitsProvider>(units, platform::Locale("en_US")),
         screenEnvironment.value()},
        [this] { ++closes; });
    // Labels, cells and the timer are read straight after start(), so the screen must already be
    // in a visible window and laid out.
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  // Lets go of the screen and its window while the fake environment, the service and the run loop
  // they use still exist.
  void TearDown() override {
    screen.reset();
    window.reset();
  }
  platform::NotificationCenter& notifications() { return screenEnvironment.center; }
  // The cell must still be alive, as the locked pointer is used without a check. Only the plain
  // characters are returned, without their attributes.
  std::string row(const std::weak_ptr<DataViewCell>& cell) { return cell.lock()->value().string(); }
  // Takes the horizontal accuracy before the vertical one, while LocationPoint wants the vertical
  // first. Both are doubles, so a mix-up would compile and merely swap the two rows. The timestamp
  // counts seconds from the reference date.
  trellium::LocationPoint pointAt(double timestamp, double horizontal, double vertical) {
    return trellium::LocationPoint(trellium::PointType::moving(), timestamp, vertical, horizontal,
                                   10, 500, {48.1, 11.5}, 90);
  }

  // Declared first and therefore destroyed last: the manager and the service below are built on
  // its run loop.
  platform::testing::TaskEnvironment env{kStart};
  // The closures in value() read this object at every use, so it is declared ahead of the window
  // and the screen and outlives them.
  testing::FakeScreenEnvironment screenEnvironment{platform::DeviceProfile::phone()};
  std::shared_ptr<UnitsSetting> units = std::make_shared<UnitsSetting>();
  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<LocationService> service;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<GPSSignalStatusViewController> screen;
  int closes = 0;
};

TEST_F(GPSSignalStatusTest, BeforeAnyFixTheRowsShowDashes) {
  start();
  EXPECT_EQ(screen->titleLabel.lock()->text(), "GPS Signal");
  EXPECT_EQ(screen->signalStatusValueLabel.lock()->text(), "No Signal");
  EXPECT_EQ(row(screen->locationAccuracyCell), "-");
  EXPECT_EQ(row(screen->altitudeAccuracyCell), "-");
  EXPECT_EQ(row(screen->lastPositionCell), "-");
  ASSERT_TRUE(screen->timer());
  EXPECT_TRUE(screen->timer()->isValid());
}

TEST_F(GPSSignalStatusTest, AFixShowsItsAccuraciesAndItsAge) {
  start();
  // Goes straight to the screen, bypassing the service. The timestamp is the current time, so the
  // age counts up from zero.
  screen->handle(pointAt(env.now().sinceReferenceDate, 4.7, 12));
  EXPECT_EQ(screen->signalStatusValueLabel.lock()->text(), "Signal Locked");
  EXPECT_EQ(row(screen->locationAccuracyCell), "4m");  // 4.7 cut towards zero
  EXPECT_EQ(row(screen->altitudeAccuracyCell), "12m");
  env.advance(0.5);
  EXPECT_EQ(row(screen->lastPositionCell), "Now");
  // Together with the half second before, the fix is now 75 seconds old, which reads as 1m15s.
  env.advance(74.5);
  EXPECT_EQ(row(screen->lastPositionCell), "1m15s");
  // A fix older than 99:59:59 leaves the age as it was.
  screen->handle(pointAt(env.now().sinceReferenceDate - 400000, 4.7, 12));
  // 400000 seconds are 111h06m40s, past the limit of 359999 seconds, so the row still holds the
  // age of the earlier fix.
  EXPECT_EQ(row(screen->lastPositionCell), "1m15s");
}

TEST_F(GPSSignalStatusTest, AccuraciesFollowTheUnitSystem) {
  // The provider made in start() shares this object, so the unit is in place before the first fix
  // is formatted.
  units->units = trellium::Units::miles;
  start();
  screen->handle(pointAt(env.now().sinceReferenceDate, 4.7, 1));
  EXPECT_EQ(row(screen->locationAccuracyCell), "15ft");  // 15.4 ft cut towards zero
  // 1 m is 3.28 ft, and the fraction is dropped here too.
  EXPECT_EQ(row(screen->altitudeAccuracyCell), "3ft");
}

// Covers the path the other tests skip: the fix travels from the source through the manager and
// the service, and handle() is not called by the test.
TEST_F(GPSSignalStatusTest, FixesFromTheLocationServiceReachTheScreen) {
  start();
  service->vozudor().start();
  platform::Location fix;
  fix.timestamp = env.now();
  fix.coordinate = {48.1, 11.5};
  fix.horizontalAccuracy = 30;
  fix.verticalAccuracy = 8;
  fix.speed = 5;
  fix.course = 0;
  source->deliverAt(env.now(), {fix});
  // The delivery is scheduled for the current time, so the run loop has to turn before the screen
  // can have the fix.
  env.runUntilIdle();
  ASSERT_TRUE(screen->locationUpdateDate().has_value());
  EXPECT_EQ(row(screen->locationAccuracyCell), "30m");
}

TEST_F(GPSSignalStatusTest, ServicesOffOfferTheSettingsLinkAndComeBackOnActivation) {
  start(false);
  EXPECT_EQ(screen->signalStatusValueLabel.lock()->text(), "Location Off");
  auto description = screen->descriptionLabel.lock();
  const std::string link = localized(LocalizationKey::gpsSignalStatusSignalOffLink);
  const std::string text = description->text();
  // The positions below subtract from an unsigned size; with a shorter text they would wrap round
  // to a huge number, so the test stops here first.
  ASSERT_GE(text.size(), link.size() + 1);
  EXPECT_EQ(text.substr(text.size() - link.size() - 1), link + ".");
  // find() gives the first occurrence, so equality with the closing position rules out an earlier
  // one.
  EXPECT_EQ(text.find(link), text.size() - link.size() - 1) << "the link phrase is said once";
  EXPECT_EQ(row(screen->lastPositionCell), "-");
  // The last element of the link type is the phrase the text ends with; a tap on it opens the
  // app's page in the system settings.
  std::optional<ActiveElementEntry> last;
  for (const auto& [type, entries] : description->activeElements()) {
    if (type == *screen->linkType() && !entries.empty()) last = entries.back();
  }
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->element.text, link);
  // Lays the label's own text out again at the label's size, to learn where on the screen the
  // phrase is drawn.
  platform::TextLayout layout(description->textStorage());
  layout.setContainerSize(description->bounds().size);
  // Three characters starting two into the phrase give a box well inside the link, so the tap does
  // not land on its edge.
  const Rect box = layout.boundingRect({last->range.location + 2, 3});
  // The layout measures from the top of the text, while the tap must allow for text centred in a
  // taller label, so half the spare height is added. A label of 100 points with 60 points of text
  // gives 20; text taller than the label gives 0.
  const double correction =
      std::max(0.0, (description->bounds().height() - layout.usedRect().height()) / 2);
  const platform::Point inWindow =
      description->convert(platform::Point{box.midX(), box.midY() + correction}, nullptr);
  window->tap(inWindow);
  // Comparing the whole list also proves that one tap opened one address and no more.
  EXPECT_EQ(screenEnvironment.openedURLs,
            std::vector<std::string>{platform::openSettingsURLString});

  // Back with services on: the status word changes at activation, the rows keep their dashes.
  source->setServicesEnabledAt(env.now(), true);
  // Lets the switched-on services take effect before the notice is posted, so the screen finds
  // them on when it hears of the activation.
  env.runUntilIdle();
  notifications().post(platform::ApplicationNotifications::didBecomeActive);
  EXPECT_EQ(screen->signalStatusValueLabel.lock()->text(), "No Signal");
  EXPECT_EQ(row(screen->locationAccuracyCell), "-");
}

TEST_F(GPSSignalStatusTest, TheLinkPatternEscapesTheTranslation) {
  struct Row {
    std::string translated;
    const char* why;
  };
  const Row rows[] = {
      {"Allow (location) access", "parentheses would group instead of matching"},
      {"Settings [beta] + more", "brackets and a plus sign are literal"},
      {"Open Settings?", "a phrase ending in punctuation keeps its link"},
      {"Réglages", "letters beyond ASCII"},
      {"a.b", "a full stop matches only itself"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const ActiveType type =
        ActiveType::custom(GPSSignalStatusViewController::linkPattern(row.translated));
    // Puts the phrase between a space and a full stop, as in the explanation. A phrase ending in a
    // question mark then has no word boundary after it, so a pattern that asks for one there would
    // miss it.
    const std::u16string text = platform::utf16FromUtf8("Nothing yet. " + row.translated + ".");
    const auto entries =
        ActivePatternParser::patternElements(type, text, {0, text.size()}, 1, nullptr);
    ASSERT_EQ(entries.size(), 1u);
    // The element holds the bare phrase, with neither the space before it nor the full stop after
    // it.
    EXPECT_EQ(entries[0].element.text, row.translated);
  }
  // Unescaped, the first phrase's parentheses form a group and the text no longer matches as
  // written.
  const ActiveType raw = ActiveType::custom("\\sAllow (location) access\\b");
  const std::u16string text = u"Now Allow (location) access.";
  const auto rawEntries =
      ActivePatternParser::patternElements(raw, text, {0, text.size()}, 1, nullptr);
  EXPECT_TRUE(rawEntries.empty());
  // "a.b" unescaped would also take "axb".
  const std::u16string other = u"see axb.";
  const ActiveType escaped = ActiveType::custom(GPSSignalStatusViewController::linkPattern("a.b"));
  EXPECT_TRUE(
      ActivePatternParser::patternElements(escaped, other, {0, other.size()}, 1, nullptr).empty());
}

TEST_F(GPSSignalStatusTest, TheTimerRunsOnlyWhileVisibleAndCloseReports) {
  start();
  // Keeps its own hold on the timer, so its state can still be read after the screen has left the
  // window.
  auto timer = screen->timer();
  window->setRootViewController(nullptr);  // the screen leaves the window
  EXPECT_FALSE(timer->isValid());
  screen->closeAction();
  EXPECT_EQ(closes, 1);
}

// Counts pixels near a colour (0...1 components, a tolerance of 0.08).
int pixelsNear(const platform::Image& image, platform::Color color, int y0, int y1) {
  int count = 0;
  // Row y0 is included and y1 is not, so two scans that share a boundary count no pixel twice.
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const platform::Color c = image.pixel(x, y);
      // All three channels must be near and alpha is ignored. The tolerance is about 20 steps of
      // 255, so black does not pass for the sheet's 28, 28, 30: 28 steps are 0.11.
      if (std::abs(c.red - color.red) < 0.08 && std::abs(c.green - color.green) < 0.08 &&
          std::abs(c.blue - color.blue) < 0.08) {
        ++count;
      }
    }
  }
  return count;
}

TEST_F(GPSSignalStatusTest, TheRenderedSheetShowsTheLinkAndTheValues) {
  // Services are off because the explanation with its link is what this picture is searched for.
  start(false);
  const auto image = platform::Renderer::render(*window);
  ASSERT_TRUE(image);
  const auto dir = std::filesystem::temp_directory_path() / "korvane-kit-images";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(image->writePNG(dir / "gps_signal_status.png"));
  // Turns points into pixels for a screen 390 points wide: an image 1170 pixels wide would give 3.
  const double scale = image->pixelWidth() / 390.0;
  // Takes the sheet as the bottom 420 of 844 points, so it begins 424 points down, which is pixel
  // row 1272 at a scale of 3.
  const int sheetTop = static_cast<int>((844 - 420) * scale);
  // The link colour appears in the sheet (the explanation) and nowhere above it.
  EXPECT_GT(pixelsNear(*image, platform::Color::rgb(171, 203, 250), sheetTop, image->pixelHeight()),
            40);
  EXPECT_EQ(pixelsNear(*image, platform::Color::rgb(171, 203, 250), 0, sheetTop), 0);
  // The sheet's own colour fills its body.
  EXPECT_GT(pixelsNear(*image, platform::Color::rgb(28, 28, 30), sheetTop, image->pixelHeight()),
            1000);
}

}  // namespace
}  // namespace korvane
