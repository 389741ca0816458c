/*
 * Checks the kit's buttons and segmented control by the layers, frames, colours and fonts they end
 * up with. The tests make a control in code, call awakeFromNib by hand where a nib would, set
 * properties and, where frames matter, force a layout before reading them. One test also renders
 * the control and reads a pixel, because a background showing through cannot be found from frames
 * alone.
 */
#include <gtest/gtest.h>

#include "app/kit/double_outline_button.hpp"
#include "app/kit/highlightable_button.hpp"
#include "app/kit/hud_button.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/rounded_segmented_control.hpp"
#include "kit_test_support.hpp"
#include "platform/ui/renderer.hpp"

namespace korvane {
namespace {

using platform::DeviceProfile;
using platform::Rect;

// The tests do not use device by name. It is built before each test and destroyed after it, so the
// controls are made while a phone is in place.
class ButtonsTest : public ::testing::Test {
 protected:
  testing::TestDevice device{DeviceProfile::phone()};
};

TEST_F(ButtonsTest, TheOverlayCoversTheBoundsLessTheInsets) {
  auto button = std::make_shared<HighlightableButton>(Rect::make(0, 0, 100, 50));
  // This call is what puts the overlay among the button's sublayers;
  // AButtonMadeInCodeShowsNoOverlay leaves it out.
  button->awakeFromNib();
  button->layoutIfNeeded();
  // The inset is 3 on each side unless set otherwise: 100 - 2 * 3 = 94 and 50 - 2 * 3 = 44.
  EXPECT_EQ(button->highlightedLayer()->frame(), Rect::make(3, 3, 94, 44));
  EXPECT_EQ(button->layer()->sublayers().back(), button->highlightedLayer());  // on top
  EXPECT_FALSE(button->adjustsImageWhenHighlighted());
  // Only layoutIfNeeded follows, so the setter itself has to mark the button as needing layout for
  // the new inset to take effect.
  button->setHighlightableAreaInset({});
  button->layoutIfNeeded();
  EXPECT_EQ(button->highlightedLayer()->frame(), Rect::make(0, 0, 100, 50));
}

TEST_F(ButtonsTest, TheOverlayShowsWhilePressedAndWhileDisabled) {
  auto button = std::make_shared<HighlightableButton>(Rect::make(0, 0, 100, 50));
  button->awakeFromNib();
  const auto& overlay = button->highlightedLayer();
  EXPECT_TRUE(overlay->isHidden());
  button->setHighlighted(true);
  EXPECT_FALSE(overlay->isHidden());
  button->setEnabled(false);  // disabled: dimmed
  EXPECT_FALSE(overlay->isHidden());
  // Pressing and disabling drive the same overlay. With the press set again here, enabling has to
  // hide the overlay even though the button was last told that it is highlighted.
  button->setHighlighted(true);
  button->setEnabled(true);  // enabled again hides it, finger still down
  EXPECT_TRUE(overlay->isHidden());
  button->setCornerRadius(10);
  button->setHighlightedColor(platform::Color{1, 0, 0, 0.5});
  EXPECT_EQ(overlay->cornerRadius(), 10);
  EXPECT_EQ(overlay->backgroundColor(), (platform::Color{1, 0, 0, 0.5}));
}

// Without awakeFromNib the overlay is not in the layer tree, so highlighting has nothing to show.
TEST_F(ButtonsTest, AButtonMadeInCodeShowsNoOverlay) {
  auto button = std::make_shared<HighlightableButton>(Rect::make(0, 0, 100, 50));
  button->setHighlighted(true);
  const auto& sublayers = button->layer()->sublayers();
  EXPECT_EQ(std::find(sublayers.begin(), sublayers.end(), button->highlightedLayer()),
            sublayers.end());
}

TEST_F(ButtonsTest, DoubleOutlineKeepsTheOuterRadiusWhenTheInnerOneChanges) {
  auto button = DoubleOutlineButton::create(Rect::make(0, 0, 120, 60));
  button->awakeFromNib();
  button->setCornerRadius(12);  // as the nib's inspectable setting does
  button->setTopColor(platform::Color{1, 0, 0, 1});
  button->layoutIfNeeded();
  EXPECT_EQ(button->topView()->layer()->cornerRadius(), 12);
  EXPECT_EQ(button->highlightedLayer()->cornerRadius(), 12);
  // The back view and the button's own layer share the outer radius, which stays at 9 while the
  // top view and the overlay go to 12.
  EXPECT_EQ(button->backView()->layer()->cornerRadius(), 9);
  EXPECT_EQ(button->layer()->cornerRadius(), 9);
  // The top view is inset by 4 (120 - 8 = 112, 60 - 8 = 52) and the back view by 1 (118 and 58),
  // which leaves a ring 3 wide between their edges.
  EXPECT_EQ(button->topView()->frame(), Rect::make(4, 4, 112, 52));
  EXPECT_EQ(button->backView()->frame(), Rect::make(1, 1, 118, 58));
  EXPECT_EQ(button->topView()->backgroundColor(), (platform::Color{1, 0, 0, 1}));
  // Both outlines sit below everything else, the back one lowest.
  EXPECT_EQ(button->subviews()[0], button->backView());
  EXPECT_EQ(button->subviews()[1], button->topView());
  // The top view covers most of the button, so if it took touches they would land on it instead of
  // the button.
  EXPECT_FALSE(button->topView()->isUserInteractionEnabled());
  // The top view is held by constraints, so its frame is right only after a layout.
  EXPECT_EQ(button->topView()->constraintsAffecting().size(), 4u);
}

TEST_F(ButtonsTest, TheSegmentedControlIsACapsuleWithARoundedPill) {
  auto control = std::make_shared<RoundedUISegmentedControl>(std::vector<std::string>{"km", "mi"});
  control->setFrame(Rect::make(0, 0, 200, 32));
  control->setSelectedSegmentIndex(0);
  control->awakeFromNib();
  control->setItemsBorderWidth(2);
  control->setControlBorderWidth(1);
  control->setNeedsLayout();
  control->layoutIfNeeded();
  // Half the height of 32, which rounds the ends fully.
  EXPECT_EQ(control->layer()->cornerRadius(), 16);
  EXPECT_EQ(control->layer()->borderWidth(), 1);
  const auto& pill = control->selectionIndicatorView();
  // The platform leaves 2 above and below the pill, and the kit's control takes off 12 more in
  // all. A segment 32 high would give 28, and then a pill of 16.
  const double platformHeight = control->segmentFrame(0).height() - 4;  // placed 2 inside
  EXPECT_EQ(pill->bounds().height(), platformHeight - 12);
  EXPECT_EQ(pill->layer()->cornerRadius(), pill->bounds().height() / 2);
  EXPECT_EQ(pill->layer()->borderWidth(), 2);
  EXPECT_EQ(pill->image(), image(ImageKeys::segmentedControlItemBackground));
  // Another layout insets again from the platform's placement, not from the last result.
  control->setNeedsLayout();
  // The height has to be the same after a second pass; insetting the last result would take off 24
  // in all instead of 12.
  control->layoutIfNeeded();
  EXPECT_EQ(pill->bounds().height(), platformHeight - 12);
  const auto attributes = control->titleTextAttributes(platform::ControlState::selected);
  EXPECT_EQ(attributes.font->name(), "SFProDisplay-Regular");
  EXPECT_EQ(attributes.font->pointSize(), 14);
  EXPECT_TRUE(control->clipsToBounds());
}

TEST_F(ButtonsTest, ThePillHoldsItsWholeTitleAndHidesItsBackground) {
  // As a settings row lays it out: segments as wide as their titles ask.
  auto control = std::make_shared<RoundedUISegmentedControl>(
      std::vector<std::string>{"Overall", "While Moving"});
  control->awakeFromNib();
  // Sizing by content gives the short and the long title segments of different widths, and the
  // loop below selects each in turn.
  control->setApportionsSegmentWidthsByContent(true);
  control->segmentLabels();
  // The control gets exactly the width it asks for, so there is no spare room to hide a pill that
  // is too narrow for its title.
  control->setFrame(Rect::make(0, 0, control->intrinsicContentSize().width, 32));
  for (int selected : {0, 1}) {
    SCOPED_TRACE(selected);
    control->setSelectedSegmentIndex(selected);
    control->setNeedsLayout();
    control->layoutIfNeeded();
    const auto& pill = control->selectionIndicatorView();
    const auto& title = control->segmentLabels()[static_cast<std::size_t>(selected)];
    const Rect pillFrame = pill->frame();
    EXPECT_GE(pillFrame.width(),
              title->intrinsicContentSize().width + 2 * RoundedUISegmentedControl::kPillTitleMargin)
        << title->text();
    // The title's span is worked out from its centre and its intrinsic width, since the label's
    // frame need not be as wide as its text.
    EXPECT_LE(pillFrame.minX(), title->frame().midX() - title->intrinsicContentSize().width / 2);
    EXPECT_GE(pillFrame.maxX(), title->frame().midX() + title->intrinsicContentSize().width / 2);
    EXPECT_TRUE(control->segmentFrame(static_cast<std::size_t>(selected)).contains(pillFrame))
        << "the pill stays in its segment";
    // Near the pill's rounded end, off its centre line: the picture, not the white background.
    const double scale = 3;
    const auto shot = platform::Renderer::render(*control, scale);
    // Points are turned into pixels by the scale, so the probe sits 2.4 points in from the pill's
    // left edge and 3.2 below its top.
    const auto probe = shot->pixel(static_cast<int>((pillFrame.minX() + 2.4) * scale),
                                   static_cast<int>((pillFrame.minY() + 3.2) * scale));
    // White would add up to 3 over the three channels, so a sum under 1.5 means the pixel is
    // clearly darker than the white background.
    EXPECT_LT(probe.red + probe.green + probe.blue, 1.5) << "a white crescent at the pill's end";
  }
}

TEST_F(ButtonsTest, TheHUDButtonTakesItsTitleAndBorderFromTheNib) {
  auto button = std::make_shared<HUDButton>(Rect::make(0, 0, 80, 40));
  // The test sets no title, border or font itself, so the values below have to be there once this
  // call is done.
  button->awakeFromNib();
  EXPECT_EQ(button->title(platform::ControlState::normal), "HUD");
  EXPECT_EQ(button->layer()->cornerRadius(), 12);
  EXPECT_EQ(button->layer()->borderWidth(), 2);
  EXPECT_EQ(button->layer()->borderColor(), platform::Color::white());
  EXPECT_EQ(button->titleLabel()->font().name(), "SFProRounded-Bold");
  // The radius of 12 is only a starting value: one set later replaces it on the layer at once,
  // without a layout.
  button->setCornerRadius(6);
  EXPECT_EQ(button->layer()->cornerRadius(), 6);
}

}  // namespace
}  // namespace korvane
