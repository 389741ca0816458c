/*
 * Exercises the kit's small view helpers on real platform objects: resolving orientations,
 * classing and scaling screens, sizing the fonts of value texts, hiding the tab bar, pinning
 * subviews, and applying styles to bars, switches and indicators. Many of the tests walk a table
 * of inputs with the results expected, and stream some of the input into the failure message so
 * that the failing row can be found. The tab bar tests share a fixture that shows a two-tab
 * controller on a test device and then empties the main animator's log, because they count the
 * animations made from there on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/kit/app_formatter.hpp"
#include "app/kit/decorators.hpp"
#include "app/kit/device_extensions.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/navigation_bar_gradient.hpp"
#include "app/kit/styles.hpp"
#include "app/kit/tab_bar_hiding.hpp"
#include "app/kit/trip_value_rules.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/ui/animation.hpp"
#include "tests/app/kit/kit_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::DeviceProfile;
using platform::InterfaceOrientation;
using platform::Rect;

// Attitudes that do not say which side is up read as the window stands; upside down reads as
// portrait where the window turns upside down with the device.
TEST(ResolvedOrientationTest, AttitudesWithoutAnUprightSideFollowTheWindow) {
  using I = InterfaceOrientation;
  using M = platform::InterfaceOrientationMask;
  // The names of the landscape sides are mirrored between device and window: a window in
  // landscapeLeft belongs to a device in landscapeRight. That is why the rows that fall back on
  // the window expect the opposite name.
  struct Row {
    DeviceOrientation device;
    I window;
    M allowed;
    DeviceOrientation resolved;
  };
  // The mask matters in the upside down rows: from a sideways window, all() gives portrait, while
  // allButUpsideDown() falls back on the window, so landscapeLeft becomes landscapeRight.
  const Row rows[] = {
      {DeviceOrientation::faceUp, I::landscapeLeft, M::all(),
       DeviceOrientation::landscapeRight},  // face up: the window's side, not always left
      {DeviceOrientation::faceUp, I::landscapeRight, M::all(), DeviceOrientation::landscapeLeft},
      {DeviceOrientation::faceUp, I::portrait, M::all(), DeviceOrientation::portrait},
      {DeviceOrientation::faceDown, I::portraitUpsideDown, M::all(), DeviceOrientation::portrait},
      {DeviceOrientation::unknown, I::landscapeLeft, M::all(), DeviceOrientation::landscapeRight},
      {DeviceOrientation::unknown, I::unknown, M::all(), DeviceOrientation::unknown},
      // Upside down from a sideways window: portrait where the window turns with it...
      {DeviceOrientation::portraitUpsideDown, I::landscapeRight, M::all(),
       DeviceOrientation::portrait},
      // ...the window's side where it may not.
      {DeviceOrientation::portraitUpsideDown, I::landscapeLeft, M::allButUpsideDown(),
       DeviceOrientation::landscapeRight},
      {DeviceOrientation::portraitUpsideDown, I::portrait, M::allButUpsideDown(),
       DeviceOrientation::portrait},
      {DeviceOrientation::landscapeRight, I::portrait, M::all(),
       DeviceOrientation::landscapeRight},  // passes unchanged
      {DeviceOrientation::portrait, I::landscapeLeft, M::landscape(),
       DeviceOrientation::portrait},  // passes unchanged: the mask decides later
  };
  for (const auto& row : rows) {
    // The window prints as a bare number and the mask as its raw value, so match these against the
    // table to find the row that failed.
    EXPECT_EQ(resolvedOrientation(row.device, row.window, row.allowed), row.resolved)
        << platform::toString(row.device) << " in " << static_cast<int>(row.window) << " under "
        << row.allowed.rawValue;
  }
}

TEST(NativeHeightClassTest, ClassesByNativePixelHeight) {
  struct Row {
    DeviceProfile profile;
    int heightClass;
  };
  // Only the size in points is changed and the profile keeps its scale of 2, so 568 points become
  // 1136 native pixels, fewer than the classic phone's 1334.
  auto small = DeviceProfile::phoneClassic();
  small.screenWidth = 320;
  small.screenHeight = 568;  // 1136 pixels at scale 2
  const Row rows[] = {
      {small, 0},
      {DeviceProfile::phoneClassic(), 1},  // 1334 pixels
      {DeviceProfile::phone(), 2},         // 2532 pixels
      {DeviceProfile::tablet(), 2},
  };
  for (const auto& row : rows) {
    platform::Screen screen(row.profile);
    // The height is read in pixels, not points: two screens equally tall in points can fall into
    // different classes when their scales differ.
    EXPECT_EQ(nativeHeightClass(screen), row.heightClass) << screen.nativeBounds().height();
  }
}

TEST(ValueTextTest, FontsShrinkOnShortScreensAndNeverGrow) {
  struct Row {
    double longerSide;  // points
    double valueSize;   // expected points
    double unitSize;    // expected points
  };
  // The factor is the longer side over 812, held at 1 from there up. For 568 points the value size
  // is 56 * 568 / 812, about 39.2, and the unit size about 14.0; for 926 points the factor would
  // be 1.14, but the sizes stay at 56 and 20.
  const Row rows[] = {
      {568, 56 * 568 / 812.0, 20 * 568 / 812.0},  // a small screen shrinks both
      {812, 56, 20},                              // the reference screen keeps them
      {926, 56, 20},                              // a taller screen does not grow them
  };
  for (const auto& row : rows) {
    // The indexes checked below are the places where the size changes: the minus and "12" fill 0
    // to 2, the decimal point is 3, the "5" is 4 and the unit starts at 5. The point takes the
    // unit's size although it stands between two digits.
    const auto text = AppFormatter::valueText("-12.5km/h", "SFProDisplay-Bold", 56, 20,
                                              AppFormatter::Scaling::toScreen, row.longerSide);
    EXPECT_DOUBLE_EQ(text.attributes(0).font->pointSize(), row.valueSize);  // "-12"
    EXPECT_DOUBLE_EQ(text.attributes(3).font->pointSize(), row.unitSize);   // "."
    EXPECT_DOUBLE_EQ(text.attributes(4).font->pointSize(), row.valueSize);  // "5"
    EXPECT_DOUBLE_EQ(text.attributes(6).font->pointSize(), row.unitSize);   // "m/h"
  }
  // Unscaled keeps the sizes; an unknown font gives the plain text.
  EXPECT_DOUBLE_EQ(
      AppFormatter::valueText("5", "SFProDisplay-Bold", 56, 20, AppFormatter::Scaling::fixed, 568)
          .attributes(0)
          .font->pointSize(),
      56);
  // Leaving the scaling out gives the same size as asking for fixed.
  EXPECT_DOUBLE_EQ(
      AppFormatter::valueText("5", "SFProDisplay-Bold", 56, 20).attributes(0).font->pointSize(),
      56);
  // This form takes a screen in place of a scaling and a length, and works from the screen's
  // longer side.
  const platform::Screen phone(DeviceProfile::phone());
  const auto plain = AppFormatter::valueText("5 km", "NoSuchFont", 56, 20, phone);
  // With a font that cannot be found the text carries no font attribute at all, not a substitute
  // font, so code that reads the font must allow for its absence.
  EXPECT_FALSE(plain.attributes(0).font.has_value());
  EXPECT_EQ(plain.string(), "5 km");
  // Scaled to a screen: the phone's (844 points) keeps the sizes, the classic phone's (667)
  // shrinks them.
  EXPECT_DOUBLE_EQ(AppFormatter::valueText("7", "SFProDisplay-Bold", 56, 20, phone)
                       .attributes(0)
                       .font->pointSize(),
                   56);
  // 56 * 667 / 812 comes to 46 points.
  const platform::Screen classic(DeviceProfile::phoneClassic());
  EXPECT_DOUBLE_EQ(AppFormatter::valueText("7", "SFProDisplay-Bold", 56, 20, classic)
                       .attributes(0)
                       .font->pointSize(),
                   56 * 667 / 812.0);
}

// A value as each locale formats it: its digits, in whatever script, are drawn at the value's
// size and its unit at the unit's. Egyptian Arabic values were once drawn whole at the unit size.
TEST(ValueTextTest, DigitsOfEveryScriptTakeTheValueSize) {
  // The locale only labels failures and is not passed to the formatter. The texts are written out
  // by hand, so the result does not depend on the locale data of the machine that runs the test.
  const struct {
    const char* locale;
    std::string text;   // 12.5 km/h in the locale
    std::size_t digit;  // UTF-16 index of the first digit
    std::size_t unit;   // UTF-16 index of a unit letter
  } rows[] = {
      {"en_US", "12.5km/h", 0, 4},
      {"de_DE", "12,5km/h", 0, 4},
      {"ar_EG", "\u0661\u0662\u066b\u0665\u0643\u0645/\u0633", 0, 4},
      {"fa_IR", "\u06f1\u06f2\u066b\u06f5km/h", 0, 4},
      {"bn_BD", "\u09e7\u09e8.\u09eb\u0995\u09bf.\u09ae\u09bf./\u0998.", 0, 4},
      {"mr_IN", "\u0967\u0968.\u096b\u0915\u093f\u092e\u0940/\u0924\u093e", 0, 4},
  };
  for (const auto& row : rows) {
    // The length of 812 has no effect here, because fixed scaling leaves the sizes alone.
    const auto text = AppFormatter::valueText(row.text, "SFProDisplay-Bold", 56, 20,
                                              AppFormatter::Scaling::fixed, 812);
    EXPECT_DOUBLE_EQ(text.attributes(row.digit).font->pointSize(), 56) << row.locale;
    // This is the digit after the separator: in "12.5" the digits 1 and 2 are at 0 and 1, the
    // separator at 2 and the 5 at 3. Every character in the table takes one UTF-16 unit, so the
    // same offsets hold in each script.
    EXPECT_DOUBLE_EQ(text.attributes(row.digit + 3).font->pointSize(), 56) << row.locale;
    // Index 4 comes straight after the last digit, so this also catches a value run that reaches
    // one character too far.
    EXPECT_DOUBLE_EQ(text.attributes(row.unit).font->pointSize(), 20) << row.locale;
  }
}

// Two tabs are needed to show that hiding the bar changes the insets of the selected controller
// and leaves the other alone.
class TabBarHidingTest : public ::testing::Test {
 protected:
  // The member initialisers have run before this body, so the controllers and the device already
  // exist when they are joined here.
  TabBarHidingTest() {
    tabs->setViewControllers({first, second});
    device.show(tabs);
    // The log belongs to the main animator and not to this fixture, so entries left by earlier
    // work would upset the counts.
    platform::Animator::main().clearLog();
  }
  testing::TestDevice device{DeviceProfile::phoneClassic()};
  std::shared_ptr<platform::ViewController> first = std::make_shared<platform::ViewController>();
  std::shared_ptr<platform::ViewController> second = std::make_shared<platform::ViewController>();
  std::shared_ptr<platform::TabBarController> tabs = std::make_shared<platform::TabBarController>();
};

TEST_F(TabBarHidingTest, HidingTwiceAnimatesOnce) {
  // Copied before anything moves; the hidden and the restored position are both measured from it.
  const Rect shown = tabs->tabBar()->frame();
  setTabBarHidden(*tabs, true, Animated::yes);
  // The bar is already hidden, so this call must neither add an animation nor move the bar down a
  // second time.
  setTabBarHidden(*tabs, true, Animated::yes);
  ASSERT_EQ(platform::Animator::main().log().size(), 1u);
  EXPECT_EQ(platform::Animator::main().log()[0].duration, 0.3);
  EXPECT_EQ(tabs->tabBar()->frame(), shown.offsetBy(0, shown.height()));
  EXPECT_FALSE(tabs->tabBar()->frame().intersects(tabs->view()->frame()));
  // The negative inset gives back the room at the bottom that the bar took up, so the selected
  // tab's content can use the full height.
  EXPECT_EQ(first->additionalSafeAreaInsets().bottom, -shown.height());
  EXPECT_EQ(second->additionalSafeAreaInsets().bottom, 0);  // only the selected tab

  setTabBarHidden(*tabs, false, Animated::no);
  // Animated::no still passes through the animator, with a duration of 0, so the log grows to two
  // entries.
  EXPECT_EQ(platform::Animator::main().log().size(), 2u);
  EXPECT_EQ(platform::Animator::main().log()[1].duration, 0);
  EXPECT_EQ(tabs->tabBar()->frame(), shown);
  EXPECT_EQ(first->additionalSafeAreaInsets().bottom, 0);
}

// The form without an Animated argument bypasses the animator, so it leaves no log entry, not even
// one of zero duration, and it does not touch the safe area insets.
TEST_F(TabBarHidingTest, TheImmediateFormMovesOnlyTheBar) {
  const Rect shown = tabs->tabBar()->frame();
  setTabBarHidden(*tabs, false);  // already shown: nothing
  EXPECT_EQ(tabs->tabBar()->frame(), shown);
  setTabBarHidden(*tabs, true);
  EXPECT_EQ(tabs->tabBar()->frame(), shown.offsetBy(0, shown.height()));
  EXPECT_TRUE(platform::Animator::main().log().empty());
  EXPECT_EQ(first->additionalSafeAreaInsets().bottom, 0);
}

TEST(ViewExtensionsTest, PinningAndHiding) {
  platform::testing::TaskEnvironment env;
  auto container = std::make_shared<platform::View>(Rect::make(0, 0, 100, 100));
  auto child = std::make_shared<platform::View>();
  // The constraints come back in a fixed order, leading, trailing, top, bottom, and already
  // active, so a caller can pick one by its index to adjust it later.
  const auto constraints = pinSubview(*container, child);
  ASSERT_EQ(constraints.size(), 4u);
  const platform::LayoutAttribute order[] = {
      platform::LayoutAttribute::leading, platform::LayoutAttribute::trailing,
      platform::LayoutAttribute::top, platform::LayoutAttribute::bottom};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(constraints[i]->firstAnchor().attribute(), order[i]);
    EXPECT_EQ(constraints[i]->secondItem(), container);
    EXPECT_TRUE(constraints[i]->isActive());
  }
  // If the mask were still translated, the child's own frame would become constraints as well and
  // conflict with the four that pin it.
  EXPECT_FALSE(child->translatesAutoresizingMaskIntoConstraints());
  EXPECT_EQ(child->superview(), container);

  // pinSubview has already added the child, so it stands at index 0 and these two land at 1 and 2.
  container->addSubview(std::make_shared<platform::View>());
  container->addSubview(std::make_shared<platform::View>());
  hideSubviewsExceptFirst(*container);
  EXPECT_FALSE(container->subviews()[0]->isHidden());
  EXPECT_TRUE(container->subviews()[1]->isHidden());
  EXPECT_TRUE(container->subviews()[2]->isHidden());
}

TEST(DecoratorsTest, TheNavigationBarGetsAStretchedGradientOnAPhone) {
  testing::TestDevice device(DeviceProfile::phone());
  platform::NavigationBar bar(Rect::make(0, 0, 390, 44));
  const NavigationBarStyle style = makeNavigationBarStyle(platform::UserInterfaceIdiom::phone);
  EXPECT_EQ(style.titleFont.pointSize(), 16);
  EXPECT_EQ(makeNavigationBarStyle(platform::UserInterfaceIdiom::pad).titleFont.pointSize(), 24);
  const platform::Screen screen(DeviceProfile::phone());
  NavigationDecorator::decorate(bar, style, screen);
  const auto& standard = bar.standardAppearance();
  // An assertion rather than an expectation, since the lines below dereference the image.
  ASSERT_NE(standard.backgroundImage, nullptr);
  EXPECT_EQ(standard.backgroundImage->resizingMode(), platform::ResizingMode::stretch);
  EXPECT_EQ(standard.backgroundImage->size(), (platform::Size{390, 44}));
  EXPECT_EQ(standard.backgroundImage->scale(), 3) << "drawn at the screen's scale";
  EXPECT_FALSE(standard.hasBackgroundEffect);
  ASSERT_TRUE(bar.scrollEdgeAppearance());
  // Pointers are compared here: both appearances share one image object instead of drawing the
  // gradient twice.
  EXPECT_EQ(bar.scrollEdgeAppearance()->backgroundImage, standard.backgroundImage);
  EXPECT_EQ(standard.titleTextAttributes.font->pointSize(), 16);
  EXPECT_EQ(standard.largeTitleTextAttributes.font->pointSize(), 28);
  EXPECT_TRUE(bar.prefersLargeTitles());
  EXPECT_EQ(bar.tintColor(), style.tintColor.light);
  EXPECT_EQ(standard.titleColor, color(NamedColor::kvLightGray));

  // The gradient: dark at both ends, lighter just left of the middle.
  const auto& image = *standard.backgroundImage;
  // Pixel positions, not points: 390 points at scale 3 make 1170 pixels, so 0.48 of the width is
  // column 561 and the last column is 1169.
  const platform::Color left = image.pixel(0, 10);
  const platform::Color middle = image.pixel(static_cast<int>(image.pixelWidth() * 0.48), 10);
  const platform::Color right = image.pixel(image.pixelWidth() - 1, 10);
  EXPECT_NEAR(left.red, 0.11, 0.01);
  EXPECT_NEAR(middle.blue, 0.141, 0.01);
  EXPECT_NEAR(right.red, 0.11, 0.01);

  // Other devices: no background image.
  platform::NavigationBar plain(Rect::make(0, 0, 390, 44));
  // The bar's size and the screen are the same as before, so the style made for the pad is what
  // leaves the image out.
  NavigationDecorator::decorate(plain, makeNavigationBarStyle(platform::UserInterfaceIdiom::pad),
                                screen);
  EXPECT_EQ(plain.standardAppearance().backgroundImage, nullptr);
}

TEST(DecoratorsTest, SwitchAndIndicatorTakeTheirStyles) {
  testing::TestDevice device(DeviceProfile::phone());
  platform::Switch control;
  // The fields are filled by position, so their order in SwitchStyle matters. The five colours all
  // differ, so two of them swapped would show up in the checks below.
  const SwitchStyle style{1,
                          16,
                          platform::Color::white(),
                          platform::Color{0, 0, 1, 1},
                          platform::Color{1, 0, 0, 1},
                          platform::Color::black(),
                          platform::Color{0, 1, 0, 1}};
  SwitchDecorator::decorate(control, style);
  EXPECT_EQ(control.layer()->borderWidth(), 1);
  EXPECT_EQ(control.layer()->cornerRadius(), 16);
  EXPECT_EQ(control.onTintColor(), style.onTintColor);
  EXPECT_EQ(control.thumbTintColor(), style.thumbTintColor);
  EXPECT_EQ(control.backgroundColor(), style.backgroundColor);

  platform::ActivityIndicatorView indicator;
  indicator.setFrame(Rect::make(5, 6, 20, 20));
  ActivityIndicatorDecorator::decorate(
      indicator, ActivityIndicatorStyle{platform::ActivityIndicatorStyle::large, 80, 60,
                                        platform::Color::black(), 10, false});
  // The style sets a size only: the origin stays at (5, 6) while 20 x 20 becomes 80 x 60.
  EXPECT_EQ(indicator.frame(), Rect::make(5, 6, 80, 60));
  EXPECT_EQ(indicator.style(), platform::ActivityIndicatorStyle::large);
  EXPECT_FALSE(indicator.hidesWhenStopped());
  EXPECT_EQ(indicator.layer()->cornerRadius(), 10);
  // A zero size keeps the frame.
  ActivityIndicatorDecorator::decorate(indicator, ActivityIndicatorStyle{});
  // The 80 x 60 is left from the decoration before, not from the frame set at the start.
  EXPECT_EQ(indicator.frame().size, (platform::Size{80, 60}));
}

TEST(SharedStylesTest, TabBarStyleAndSheetRadius) {
  testing::TestDevice device(DeviceProfile::phone());
  const TabBarStyle style = makeTabBarStyle();
  ASSERT_NE(style.backgroundImage, nullptr);
  EXPECT_EQ(style.topLineColor, platform::Color::white().withAlpha(0.05));
  // The tablet's tab bars differ only in a stronger top line.
  const TabBarStyle pad = makePadTabBarStyle();
  EXPECT_EQ(pad.topLineColor, platform::Color::white().withAlpha(0.1));
  EXPECT_EQ(pad.tintColor, style.tintColor);
  EXPECT_EQ(pad.unselectedItemTintColor, style.unselectedItemTintColor);
  // The same image object again: making the tablet's style does not draw a second background.
  EXPECT_EQ(pad.backgroundImage, style.backgroundImage);
  // The flag and the device family lead to the same radii: true and phone give 11, false and pad
  // give 15.
  EXPECT_EQ(makeActionSheetCornerRadius(true), 11);
  EXPECT_EQ(makeActionSheetCornerRadius(false), 15);
  EXPECT_EQ(actionSheetCornerRadius(platform::UserInterfaceIdiom::phone), 11);
  EXPECT_EQ(actionSheetCornerRadius(platform::UserInterfaceIdiom::pad), 15);
  // Each device family's shared navigation bar style is made once and kept.
  EXPECT_EQ(&sharedNavigationBarStyle(platform::UserInterfaceIdiom::pad),
            &sharedNavigationBarStyle(platform::UserInterfaceIdiom::pad));
  EXPECT_EQ(sharedNavigationBarStyle(platform::UserInterfaceIdiom::pad).titleFont.pointSize(), 24);
  EXPECT_EQ(sharedNavigationBarStyle(platform::UserInterfaceIdiom::phone).titleFont.pointSize(),
            16);
}

TEST(ScreenScaleTest, TheLongerSideOverTheSmallestPhones) {
  // Unlike the scaling of value texts, this factor is not held at 1: the phone gives 844 / 568,
  // about 1.49, and the tablet about 2.08.
  struct Row {
    DeviceProfile profile;
    double scale;
  };
  for (const Row& row :
       {Row{DeviceProfile::phone(), 844 / 568.0}, Row{DeviceProfile::phoneClassic(), 667 / 568.0},
        Row{DeviceProfile::tablet(), 1180 / 568.0}}) {
    platform::Screen screen(row.profile);
    EXPECT_DOUBLE_EQ(AppFormatter::screenScale(screen), row.scale) << row.profile.name;
    // Turned, the longer side is the same.
    screen.setInterfaceOrientation(platform::InterfaceOrientation::landscapeLeft);
    EXPECT_DOUBLE_EQ(AppFormatter::screenScale(screen), row.scale) << row.profile.name;
  }
}

}  // namespace
}  // namespace korvane
