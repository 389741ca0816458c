/*
 * Tests the kit's small views by reading their properties after layout, by sampling pixels of
 * images rendered at scale 2, and by moving virtual time past delayed work. TestDevice supplies
 * the clock, the window and the notification centre, and changing the style on its screen
 * environment sends new traits through that window. Views that should follow the appearance are
 * therefore put in the window first, while the pixel tests render views that belong to no window.
 * At scale 2 a point coordinate is doubled to find its pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/kit/bordered_view.hpp"
#include "app/kit/bottom_bar_rotated_button.hpp"
#include "app/kit/data_view_cell.hpp"
#include "app/kit/gradient_label.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/pages_view.hpp"
#include "app/kit/status_bar_placeholder_view.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/foundation/files.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/kit/kit_test_support.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::DeviceOrientation;
using platform::DeviceProfile;
using platform::Rect;

TEST(BorderedViewTest, TheBorderIsRoundedAndCentredOnTheOutline) {
  testing::TestDevice device(DeviceProfile::phone());
  auto view = BorderedView::create(Rect::make(10, 10, 100, 40));
  // Gives the border something to lie behind, so that the check on the front of the subviews means
  // something.
  view->addSubview(std::make_shared<platform::View>());
  view->setCornerRadius(8);
  view->setBorderColor(Color{1, 0, 0, 1});
  view->layoutIfNeeded();
  const auto& border = view->borderView();
  EXPECT_EQ(view->layer()->cornerRadius(), 8);
  // The view's own layer draws no line; the separate border view does, which lets the line sit
  // across the outline instead of wholly inside it.
  EXPECT_EQ(view->layer()->borderWidth(), 0);
  EXPECT_EQ(border->layer()->cornerRadius(), 8);
  EXPECT_EQ(border->layer()->borderWidth(), 1);
  EXPECT_EQ(border->layer()->borderColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(border->frame(), Rect::make(-0.5, -0.5, 101, 41));  // half in, half out
  EXPECT_EQ(view->subviews().front(), border);                  // behind the rest

  // Drawn: the border's red straddles the left edge at scale 2 (pixels 0 and 1 of the view,
  // the outer half clipped away by the view's bounds only if it clips, which it does not).
  auto host = std::make_shared<platform::View>(Rect::make(0, 0, 120, 60));
  host->setBackgroundColor(Color::white());
  host->addSubview(view);
  auto image = platform::Renderer::render(*host, 2);
  // In the host the line runs from 9.5 to 10.5 points, so pixel 20, which covers 10 to 10.5, lies
  // in its inner half. The row at 30 points is halfway down the view, away from the rounded
  // corners.
  const Color onEdge = image->pixel(20, 2 * 30);  // x = 10 points: the outline itself
  EXPECT_GT(onEdge.red, 0.9);
  EXPECT_LT(onEdge.green, 0.6);
  // Ten points in from the outline the host's white must remain, so the red is a line and not a
  // fill.
  const Color inside = image->pixel(2 * 20, 2 * 30);
  EXPECT_EQ(inside, Color::white());
}

TEST(GradientLabelTest, DefaultsToTheTextColourAndPaintsTopToBottom) {
  testing::TestDevice device(DeviceProfile::phoneClassic());
  auto label = std::make_shared<GradientUILabel>(Rect::make(0, 0, 200, 80));
  label->setTextColor(Color{0, 0, 1, 1});
  // Both gradient colours are read before either is set, because only then do they fall back to
  // the text colour.
  EXPECT_EQ(label->topGradientColor(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(label->bottomGradientColor(), (Color{0, 0, 1, 1}));
  label->setTopGradientColor(Color{1, 0, 0, 1});
  label->setBottomGradientColor(Color{0, 1, 0, 1});
  label->setFont(platform::Font::fallback(72));
  label->setText("\u2588\u2588");  // full blocks: solid ink from top to bottom of the glyphs
  label->setTextAlignment(platform::TextAlignment::center);

  const auto image = platform::Renderer::render(*label, 2);
  // The image goes through a PNG file and back, so the colours are checked as they survive
  // encoding.
  const auto dir = platform::files::makeTemporaryDirectory("korvane-gradient-label");
  ASSERT_TRUE(dir);
  ASSERT_TRUE(image->writePNG(*dir / "label.png"));
  const auto png = platform::Image::readPNG(*dir / "label.png", 2);
  // Removed before the null check, so a failed read does not leave the directory behind.
  platform::files::remove(*dir);
  ASSERT_NE(png, nullptr);
  // Down the middle column: the first inked pixel leans red, the last leans green.
  const int x = png->pixelWidth() / 2;
  std::optional<Color> first;
  Color last;
  for (int y = 0; y < png->pixelHeight(); ++y) {
    const Color c = png->pixel(x, y);
    // The label has no background here, so pixels outside the glyphs are see-through. The limit
    // also drops faint edge pixels, whose colour would be a poor sample of the gradient.
    if (c.alpha < 0.9) continue;
    if (!first) first = c;
    last = c;
  }
  ASSERT_TRUE(first);
  EXPECT_GT(first->red, first->green);
  EXPECT_GT(last.green, last.red);
}

// Wires up by hand what a nib would connect. The outlets are set before awakeFromNib, which stops
// the program when the scroll view is missing, and which must leave the pages view as the scroll
// view's delegate.
class PagesViewTest : public ::testing::Test {
 protected:
  PagesViewTest() {
    pages->setNumberOfPages(5);
    pagesView->addSubview(scroll);
    pagesView->addSubview(pages);
    pagesView->setScrollView(scroll);
    pagesView->setPageControl(pages);
    pagesView->awakeFromNib();
  }
  // Declared first, so it exists before the views are made and is destroyed after them.
  platform::testing::TaskEnvironment env;
  std::shared_ptr<PagesView> pagesView = std::make_shared<PagesView>(Rect::make(0, 0, 300, 200));
  std::shared_ptr<platform::ScrollView> scroll =
      std::make_shared<platform::ScrollView>(Rect::make(0, 0, 300, 200));
  std::shared_ptr<platform::PageControl> pages = std::make_shared<platform::PageControl>();
};

TEST_F(PagesViewTest, RestingScrollPicksTheNearestPage) {
  EXPECT_EQ(scroll->delegate().get(), pagesView.get());
  struct Row {
    double offset;  // points
    int page;
  };
  const Row rows[] = {
      {750, 3},  // two and a half pages: halves go away from zero
      {740, 2},  // just under the half
      {0, 0},
      {1200, 4},
  };
  for (const auto& row : rows) {
    scroll->setContentOffset({row.offset, 0});
    // The delegate method is called directly, as if a scroll had just come to rest. The page is
    // the offset over the width of 300, rounded: 750 / 300 = 2.5 gives 3, and 740 / 300 = 2.47
    // gives 2.
    pagesView->scrollViewDidEndDecelerating(*scroll);
    EXPECT_EQ(pages->currentPage(), row.page) << row.offset;
  }
  // No width: the page stays as it is.
  scroll->setFrame(Rect::make(0, 0, 0, 200));
  scroll->setContentOffset({0, 0});
  pagesView->scrollViewDidEndDecelerating(*scroll);
  // The 4 is left from the last row. Offset zero on a page of real width would have given 0, so an
  // unchanged 4 shows that nothing was computed from the zero width.
  EXPECT_EQ(pages->currentPage(), 4);
}

TEST_F(PagesViewTest, LayoutKeepsTheCurrentPageInPlace) {
  pages->setCurrentPage(2);
  pagesView->setFrame(Rect::make(0, 0, 400, 200));
  pagesView->layoutIfNeeded();
  // Page 2 at the new width of 400 starts at 800; at the old width it started at 600.
  EXPECT_EQ(scroll->contentOffset().x, 800);
}

TEST(PagesViewDeathTest, AMissingScrollViewOutletStopsTheProgram) {
  platform::testing::TaskEnvironment env;
  auto view = std::make_shared<PagesView>();
  // The statement runs in a child process, so its abort does not end the test run, and the message
  // is matched against what that process writes to stderr.
  EXPECT_DEATH(view->awakeFromNib(), "Outlet 'scrollView' is not connected");
}

class BottomBarButtonTest : public ::testing::Test {
 protected:
  BottomBarButtonTest() {
    button->setTitle("Map");
    button->setImage(platform::Image::blank(24, 24, 1));
  }
  // Turns the device and then lets exactly the rotation delay pass, so the image has its new
  // transform on return. Only the reported orientation changes and the notice is posted; the
  // interface itself does not rotate.
  void turn(DeviceOrientation orientation) {
    device.turn(orientation);
    device.env.advance(BottomBarRotatedButton::rotationDelay);
  }
  // The button is created from this device's environment, so the device has to be declared before
  // it.
  testing::TestDevice device{DeviceProfile::phone()};
  std::shared_ptr<BottomBarRotatedButton> button =
      BottomBarRotatedButton::create(device.environment(), Rect::make(0, 0, 80, 60));
};

TEST_F(BottomBarButtonTest, TurningToLandscapeAndBackRestoresTheTitle) {
  turn(DeviceOrientation::landscapeLeft);
  EXPECT_EQ(button->title(platform::ControlState::normal), std::nullopt);
  EXPECT_EQ(button->titleLabel()->text(), "");
  EXPECT_EQ(button->storedTitle(), "Map");
  // For a rotation, atan2 of the transform's b and a gives back the angle. The comparison allows a
  // small error because a and b come from a sine and a cosine.
  EXPECT_NEAR(std::atan2(button->imageView()->transform().b, button->imageView()->transform().a),
              BottomBarRotatedButton::quarterTurn, 1e-6);
  turn(DeviceOrientation::landscapeRight);  // still "Map", turned the other way
  // The visible title is already gone at this second landscape turn. Storing it again would
  // overwrite "Map" with nothing, and the turn to portrait could not restore it.
  EXPECT_EQ(button->storedTitle(), "Map");
  EXPECT_NEAR(std::atan2(button->imageView()->transform().b, button->imageView()->transform().a),
              -BottomBarRotatedButton::quarterTurn, 1e-6);
  turn(DeviceOrientation::portrait);
  EXPECT_EQ(button->title(platform::ControlState::normal), "Map");
  EXPECT_EQ(button->titleLabel()->text(), "Map");
  EXPECT_EQ(button->imageView()->transform(), platform::AffineTransform::identity());
}

TEST_F(BottomBarButtonTest, FaceUpLeavesTheButtonAsItWas) {
  // The main animator is shared by the tests in this process, so entries from earlier ones must go
  // before the log is checked.
  platform::Animator::main().clearLog();
  turn(DeviceOrientation::faceUp);
  EXPECT_EQ(button->title(platform::ControlState::normal), "Map");
  // Still unset, since no landscape turn has moved the title into storage.
  EXPECT_EQ(button->storedTitle(), std::nullopt);
  EXPECT_TRUE(platform::Animator::main().log().empty());
}

TEST_F(BottomBarButtonTest, TheImageTurnsAfterADelayInAShortAnimation) {
  platform::Animator::main().clearLog();
  device.turn(DeviceOrientation::landscapeLeft);
  // Stops just short of the delay, where the log must still be empty; the next step completes it
  // and must start exactly one animation.
  device.env.advance(BottomBarRotatedButton::rotationDelay - 0.01);
  EXPECT_TRUE(platform::Animator::main().log().empty());
  device.env.advance(0.01);
  ASSERT_EQ(platform::Animator::main().log().size(), 1u);
  EXPECT_EQ(platform::Animator::main().log()[0].duration, BottomBarRotatedButton::rotationDuration);
}

TEST_F(BottomBarButtonTest, ADelayedTurnForAButtonThatIsGoneDoesNothing) {
  std::weak_ptr<BottomBarRotatedButton> weak = button;
  device.turn(DeviceOrientation::landscapeLeft);
  // Dropped while the delayed block is still pending, so the block has to cope with a button that
  // no longer exists.
  button.reset();
  EXPECT_TRUE(weak.expired());  // neither the observer nor the delayed block keeps it
  device.env.advance(1);
  device.turn(DeviceOrientation::portrait);  // no observer left
}

TEST_F(BottomBarButtonTest, TheImageSitsAboveTheTitleWhileThereIsOne) {
  button->layoutIfNeeded();
  const auto title = button->titleLabel()->frame().size;
  // The title's size is known only after layout. The negative top inset lifts the image by the
  // title's height plus 4 points, and the negative right inset makes up for the title's width
  // beside it.
  EXPECT_EQ(button->imageEdgeInsets().top, -(title.height + 4));
  EXPECT_EQ(button->imageEdgeInsets().right, -title.width);
  EXPECT_EQ(button->titleEdgeInsets().top, 6);
  turn(DeviceOrientation::landscapeLeft);
  button->layoutIfNeeded();
  // With the title cleared there is nothing to make room for, so layout must put both insets back
  // to zero.
  EXPECT_EQ(button->imageEdgeInsets(), platform::EdgeInsets{});
  EXPECT_EQ(button->titleEdgeInsets(), platform::EdgeInsets{});
}

TEST(StatusBarPlaceholderTest, KeepsItsOptionsColourAcrossAppearanceChanges) {
  testing::TestDevice device(DeviceProfile::phone());
  auto root = std::make_shared<platform::ViewController>();
  device.show(root);
  auto placeholder = std::make_shared<StatusBarPlaceholderView>(Rect::make(0, 0, 390, 47));
  root->view()->addSubview(placeholder);
  // Applied only once. The later colours have to come from the view reacting to new traits, not
  // from a second call.
  placeholder->apply(StatusBarPlaceholderOption::other);
  const auto& other = statusBarPlaceholderColor(StatusBarPlaceholderOption::other);
  EXPECT_EQ(placeholder->backgroundColor(), other.light);
  device.screenEnvironment.setStyle(platform::UserInterfaceStyle::dark);
  EXPECT_EQ(placeholder->backgroundColor(), other.dark);
  device.screenEnvironment.setStyle(platform::UserInterfaceStyle::light);
  EXPECT_EQ(placeholder->backgroundColor(), other.light);
  EXPECT_EQ(placeholder->currentOption(), StatusBarPlaceholderOption::other);
  EXPECT_EQ(statusBarPlaceholderColor(StatusBarPlaceholderOption::standard),
            color(NamedColor::standardMapStatusBarPlaceholder));
}

TEST(DataViewCellAppearanceTest, TheValueColoursFollowTheAppearanceInEitherState) {
  testing::TestDevice device(DeviceProfile::phone());
  auto root = std::make_shared<platform::ViewController>();
  device.show(root);
  // Set before the cell exists, so the first colours cannot come from a change of appearance seen
  // by the cell.
  device.screenEnvironment.setStyle(platform::UserInterfaceStyle::dark);
  // A tile made and shown in dark: its value is in the dark gradient before any state change.
  auto cell = DataViewCell::create(Rect::make(0, 0, 160, 90));
  root->view()->addSubview(cell);
  // The cell refers to its label weakly; locking works here because the cell is held by the root
  // view.
  auto value = cell->valueLabel.lock();
  EXPECT_EQ(value->topGradientColor(), color(NamedColor::labelTopGradient).dark);
  EXPECT_EQ(value->bottomGradientColor(), color(NamedColor::labelBottomGradient).dark);
  device.screenEnvironment.setStyle(platform::UserInterfaceStyle::light);
  EXPECT_EQ(value->topGradientColor(), color(NamedColor::labelTopGradient).light);
  cell->setDisabled(true);
  device.screenEnvironment.setStyle(platform::UserInterfaceStyle::dark);
  EXPECT_EQ(value->topGradientColor(), color(NamedColor::kvDisabledValue).dark);
  EXPECT_EQ(value->bottomGradientColor(), color(NamedColor::kvDisabledValue).dark);
  // The one redraw belongs to setDisabled. The two style changes after the cell was added recolour
  // the label without adding to the count.
  EXPECT_EQ(cell->valueRedrawCount(), 1);  // appearance changes are not state changes
}

// WCAG's relative luminance of a colour's sRGB channels.
double luminance(const Color& c) {
  const auto linear = [](double v) {
    // Undoes the sRGB curve for a channel in the range 0 to 1, with a straight line near black and
    // a power curve above it.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white gives 1 and black gives 0. Alpha plays no part, so the
  // result describes opaque colours.
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrast(const Color& a, const Color& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. Black and white
  // give 1.05 / 0.05 = 21, and two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A disabled value (a paused trip's figures) reads as disabled, fainter than an enabled value on
// its plate, and stays legible at 3:1 on every background a data tile stands on.
TEST(DataViewCellAppearanceTest, DisabledValuesAreFainterThanEnabledOnesAndStillLegible) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto pick = [dark](NamedColor name) {
      const auto& both = color(name);
      return dark ? both.dark : both.light;
    };
    const Color disabled = pick(NamedColor::kvDisabledValue);
    for (NamedColor background : {NamedColor::plashBgColor, NamedColor::cellLightBgColor}) {
      const Color behind = pick(background);
      EXPECT_GE(contrast(disabled, behind), 3.0) << rawValue(background);
      for (NamedColor enabled : {NamedColor::labelTopGradient, NamedColor::labelBottomGradient}) {
        // The disabled colour must be fainter than both ends of the enabled gradient, on each
        // background and in each appearance.
        EXPECT_LT(contrast(disabled, behind), contrast(pick(enabled), behind))
            << rawValue(enabled) << " on " << rawValue(background);
      }
    }
  }
}

// Tiles laid edge to edge on a black page: each plate is rounded and inset, so the page shows as
// an even gap between the plates rather than as black stars where four rounded corners meet
// between plates that touch.
TEST(DataViewCellAppearanceTest, TilesSideBySideLeaveAnEvenGapBetweenTheirPlates) {
  testing::TestDevice device(DeviceProfile::phone());
  auto page = std::make_shared<platform::View>(Rect::make(0, 0, 200, 120));
  page->setBackgroundColor(Color::black());
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      // Frames touch without overlapping: the columns meet at x = 100 and the rows at y = 60.
      page->addSubview(DataViewCell::create(Rect::make(100 * column, 60 * row, 100, 60)));
    }
  }
  // The page is in no window, so each tile is laid out by hand before rendering.
  for (const auto& tile : page->subviews()) tile->layoutIfNeeded();
  const auto image = platform::Renderer::render(*page, 2);
  const Color plate = color(NamedColor::plashBgColor).light;
  const auto at = [&](double x, double y) {
    return image->pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
  };
  EXPECT_EQ(at(50, 30), plate);
  // Each point lies midway along a shared edge, far from the corners, so black there comes from
  // the insets and not from the rounding.
  for (const auto& [x, y] : {std::pair{100.0, 30.0}, {50.0, 60.0}, {150.0, 60.0}}) {
    EXPECT_EQ(at(x, y), Color::black()) << "a seam at " << x << "," << y;
  }
  // Half a point inside the plate: 102.5 points is pixel 205, and a plate inset by two points
  // starts at pixel 204.
  EXPECT_EQ(at(102.5, 30), plate) << "the next plate starts two points past the seam";
  EXPECT_EQ(at(50, 62.5), plate);
}

TEST(LabelShadowTest, TheShadowCoversTheWholeText) {
  platform::testing::TaskEnvironment env;
  platform::Label label;
  setAttributedText(label, platform::AttributedString("88 km/h"), Color::black(), {0, 2}, 4);
  platform::TextRange range;
  const auto attributes = label.attributedText().attributes(0, &range);
  // The range is the run over which the attributes at index 0 hold. "88 km/h" has 7 characters, so
  // 7 means that one run covers the whole text.
  EXPECT_EQ(range.length, 7u);
  ASSERT_TRUE(attributes.shadow);
  EXPECT_EQ(attributes.shadow->blurRadius, 4);
  EXPECT_EQ(attributes.shadow->offset, (platform::Size{0, 2}));
}

}  // namespace
}  // namespace korvane
