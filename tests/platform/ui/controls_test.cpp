/*
 * Puts buttons, switches, segmented controls, pagers and stacks in a small window and checks them
 * through injected touches and layout passes. The fixture gives each test a fresh key window and a
 * task environment, whose clock the paging test moves by hand. Actions and delegates append to a
 * vector or raise a counter, so the order and number of events can be compared with what was
 * expected. Several tests make a change both by touch and from code, because a control reports
 * valueChanged only for the touch. Where frames are checked, a layout pass usually comes first,
 * since that is when they are worked out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/activity_indicator_view.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/page_control.hpp"
#include "platform/ui/scroll_view.hpp"
#include "platform/ui/segmented_control.hpp"
#include "platform/ui/stack_view.hpp"
#include "platform/ui/switch_control.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 400, 400));
    window->makeKeyAndVisible();
  }
  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
};

TEST_F(ControlsTest, InjectedTapsFireTargetActionsByEvent) {
  auto button = std::make_shared<Button>(Rect::make(100, 100, 80, 40));
  window->addSubview(button);
  std::vector<std::string> fired;
  // Serves only as a lifetime token, and its value is not read. The test is its sole owner, so the
  // button must hold it weakly or the reset further down would have no effect.
  auto target = std::make_shared<int>(0);
  button->addTarget(
      target, [&](Control&) { fired.push_back("down"); }, ControlEvent::touchDown);
  button->addTarget(
      target, [&](Control&) { fired.push_back("up inside"); }, ControlEvent::touchUpInside,
      "tapAction:");
  button->addAction([&](Control&) { fired.push_back("exit"); }, ControlEvent::touchDragExit);
  button->addAction([&](Control&) { fired.push_back("up outside"); }, ControlEvent::touchUpOutside);

  window->tap(Point{120, 120});
  EXPECT_EQ(fired, (std::vector<std::string>{"down", "up inside"}));
  EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
            (std::vector<std::string>{"tapAction:"}));
  EXPECT_FALSE(button->isHighlighted());

  // Dragged far away and lifted: drag exit and touch up outside, no touch up inside.
  fired.clear();
  auto touch = window->beginTouch(Point{120, 120});
  EXPECT_TRUE(button->isHighlighted());
  // This is 210 points right of the button's edge at 180 and 250 below its edge at 140, so the
  // touch has clearly left it.
  window->moveTouch(touch, Point{390, 390});
  EXPECT_FALSE(button->isHighlighted());
  window->endTouch(touch);
  EXPECT_EQ(fired, (std::vector<std::string>{"down", "exit", "up outside"}));

  // A gone target's actions do nothing; a disabled control sends nothing.
  fired.clear();
  target.reset();
  // The down and up inside actions both hang on the token, so even a tap that hits the button
  // records nothing.
  window->tap(Point{120, 120});
  EXPECT_TRUE(fired.empty());
  // This action has no target that could be gone, so silence after the next tap can only come from
  // the disabled state.
  button->addAction([&](Control&) { fired.push_back("tap"); }, ControlEvent::touchUpInside);
  button->setEnabled(false);
  window->tap(Point{120, 120});
  EXPECT_TRUE(fired.empty());
}

// A view wiring a member function of its own, with and without the sending control.
class TappableView : public View {
 public:
  void tapped() { taps.push_back("tapped"); }
  // Records the sender's identifier, so the test can tell that the button itself was passed in.
  void tappedBy(const Control& sender) { taps.push_back(sender.accessibilityIdentifier()); }
  std::vector<std::string> taps;
};

TEST_F(ControlsTest, MemberTargetsRunWhileTheirOwnerLives) {
  auto owner = std::make_shared<TappableView>();
  auto button = std::make_shared<Button>(Rect::make(100, 100, 80, 40));
  button->setAccessibilityIdentifier("the.button");
  window->addSubview(button);
  // The owner is passed by reference, yet its lifetime is still tracked. Both members listen to
  // the same event and run in the order they were added.
  button->addTarget(*owner, &TappableView::tapped, ControlEvent::touchUpInside, "tapped:");
  button->addTarget(*owner, &TappableView::tappedBy, ControlEvent::touchUpInside, "tappedBy:");

  window->tap(Point{120, 120});
  EXPECT_EQ(owner->taps, (std::vector<std::string>{"tapped", "the.button"}));
  EXPECT_EQ(button->actionNames(ControlEvent::touchUpInside),
            (std::vector<std::string>{"tapped:", "tappedBy:"}));

  // The button does not keep its owner, and a tap after the owner is gone reaches nothing (the
  // sanitizer build would see a call into a freed owner).
  std::weak_ptr<TappableView> gone = owner;
  owner.reset();
  EXPECT_TRUE(gone.expired());
  window->tap(Point{120, 120});
}

TEST_F(ControlsTest, AButtonInATappablePanelStillGetsItsTap) {
  auto panel = View::create(Rect::make(0, 0, 400, 400));
  window->addSubview(panel);
  int panelTaps = 0, buttonTaps = 0;
  panel->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++panelTaps; }));
  auto button = std::make_shared<Button>(Rect::make(10, 10, 50, 50));
  panel->addSubview(button);
  button->addAction([&](Control&) { ++buttonTaps; }, ControlEvent::touchUpInside);
  // The point is inside both the button and the panel behind it. The button takes the touch, and
  // the panel's recognizer must not fire as well. The second tap misses the button, which shows
  // that the recognizer does work.
  window->tap(Point{20, 20});
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_EQ(panelTaps, 0);
  window->tap(Point{200, 200});
  EXPECT_EQ(panelTaps, 1);
}

TEST_F(ControlsTest, ButtonStatesPickTitlesAndImagesWithFallback) {
  auto button = std::make_shared<Button>(Rect::make(0, 0, 200, 50));
  window->addSubview(button);
  auto normalImage = Image::blank(20, 20, 1);
  auto selectedImage = Image::blank(30, 30, 1);
  button->setTitle("Start");
  button->setTitle("Stop", ControlState::selected);
  button->setImage(normalImage);
  button->setImage(selectedImage, ControlState::selected);
  // Only the highlighted state gets a colour of its own. That makes it possible to tell below
  // whether a combined state wrongly borrows from it.
  button->setTitleColor(Color{1, 0, 0, 1}, ControlState::highlighted);

  EXPECT_EQ(button->titleLabel()->text(), "Start");
  EXPECT_EQ(button->imageView()->image(), normalImage);
  button->setSelected(true);
  EXPECT_EQ(button->titleLabel()->text(), "Stop");
  EXPECT_EQ(button->imageView()->image(), selectedImage);
  button->setHighlighted(true);  // selected + highlighted falls back to selected, then normal
  EXPECT_EQ(button->currentTitle(), "Stop");
  // The red set for highlighted is not used here: the combined state has no colour and neither
  // does selected, so the lookup ends at normal. std::get throws if the label's colour is held as
  // some other type.
  EXPECT_EQ(std::get<Color>(button->titleLabel()->textColor()), Color::white());
  button->setSelected(false);  // highlighted alone has its own colour
  EXPECT_EQ(std::get<Color>(button->titleLabel()->textColor()), (Color{1, 0, 0, 1}));
  button->setHighlighted(false);
  EXPECT_EQ(button->currentTitle(), "Start");
  EXPECT_EQ(std::get<Color>(button->titleLabel()->textColor()), Color::white());
}

TEST_F(ControlsTest, ButtonLayoutCentresImageAndTitleAndHonoursInsets) {
  auto button = std::make_shared<Button>(Rect::make(0, 0, 200, 60));
  window->addSubview(button);
  button->setImage(Image::blank(20, 20, 1));
  button->layoutIfNeeded();
  // The spare space is halved on each side: (200 - 20) / 2 = 90 across and (60 - 20) / 2 = 20
  // down.
  EXPECT_EQ(button->imageView()->frame(), Rect::make(90, 20, 20, 20));  // image alone: centred
  // Left and right add up to 0, so the image moves without changing size.
  button->setImageEdgeInsets(EdgeInsets{0, 10, 0, -10});
  button->layoutIfNeeded();
  EXPECT_EQ(button->imageView()->frame(), Rect::make(100, 20, 20, 20));  // moved right by 10
  button->setTitle("Go");
  button->layoutIfNeeded();
  const Rect image = button->imageView()->frame();
  const Rect title = button->titleLabel()->frame();
  EXPECT_GT(title.width(), 0);
  // The title's width depends on the font, so the checks compare positions instead of fixed
  // numbers. Taking 10 off the image's edges undoes the inset, which moves the image alone and not
  // the title.
  EXPECT_NEAR(image.maxX() - 10, title.minX(), 1e-9);              // side by side before the shift
  EXPECT_NEAR((image.minX() - 10 + title.maxX()) / 2, 100, 1e-9);  // the pair is centred
}

TEST_F(ControlsTest, SwitchFlipsOnTapOnlyAndSendsValueChanged) {
  auto toggle = std::make_shared<Switch>(Rect::make(10, 10, 100, 100));
  // The size asked for, 100 by 100, is ignored; only the origin is kept.
  EXPECT_EQ(toggle->frame().size, Switch::fixedSize);
  window->addSubview(toggle);
  int changes = 0;
  toggle->addAction([&](Control&) { ++changes; }, ControlEvent::valueChanged);
  toggle->setOn(true);  // from code: no event
  EXPECT_EQ(changes, 0);
  // The switch was turned on from code just before, so this tap turns it off. The counter at 1
  // shows that only the tap was reported.
  window->tap(Point{20, 20});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, SegmentedControlSelectsByTapAndExposesItsIndicator) {
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"km/h", "mph"});
  segments->setFrame(Rect::make(0, 0, 200, 32));
  window->addSubview(segments);
  // Index 2 equals the current count, so this appends. Adding a segment does not select one.
  segments->insertSegment("knots", 2);
  EXPECT_EQ(segments->numberOfSegments(), 3u);
  EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::noSegment);
  int changes = 0;
  segments->addAction([&](Control&) { ++changes; }, ControlEvent::valueChanged);

  window->layoutIfNeeded();
  auto indicator = segments->selectionIndicatorView();
  EXPECT_TRUE(indicator->isHidden());
  // Three segments share 200 points, about 66.7 each, so x 100 falls in the second, which runs
  // from 66.7 to 133.3.
  window->tap(Point{100, 16});  // the middle segment
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(indicator->isHidden());
  // The indicator sits 2 points inside its segment: 66.7 + 2 = 68.7.
  EXPECT_NEAR(indicator->frame().x(), 200.0 / 3 + 2, 1e-9);
  EXPECT_EQ(segments->subviews().front(), indicator);  // under the titles
  window->tap(Point{100, 16});                         // the same segment again: no change
  EXPECT_EQ(changes, 1);
  segments->setSelectedSegmentIndex(0);  // from code: no event
  EXPECT_EQ(changes, 1);
  // With no segments left the old index 0 would point at nothing, so the selection goes back to
  // noSegment.
  segments->removeAllSegments();
  EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::noSegment);
}

TEST_F(ControlsTest, ApportionedSegmentsGiveALongTitleItsRoom) {
  auto segments =
      std::make_shared<SegmentedControl>(std::vector<std::string>{"While Moving", "All"});
  window->addSubview(segments);
  segments->setApportionsSegmentWidthsByContent(true);
  segments->setFrame(Rect::make(0, 0, 200, 32));
  window->layoutIfNeeded();
  const auto& labels = segments->segmentLabels();
  const double longTitle = labels[0]->intrinsicContentSize().width;
  const double shortTitle = labels[1]->intrinsicContentSize().width;
  // The 48 is 24 points of padding for each of the two titles, and the sum is rounded up to a
  // whole point.
  EXPECT_NEAR(segments->intrinsicContentSize().width, std::ceil(longTitle + shortTitle + 48), 1e-9)
      << "each title with its padding";
  const Rect first = segments->segmentFrame(0);
  const Rect second = segments->segmentFrame(1);
  EXPECT_GE(first.width(), longTitle) << "the long title fits its segment";
  EXPECT_NEAR(first.maxX(), second.x(), 1e-9);
  // The segments fill the frame of 200 whatever their natural total is, with no gap between them
  // or at the end.
  EXPECT_NEAR(second.maxX(), 200, 1e-9);

  // A tap selects the segment under it, by the apportioned frames.
  window->tap(Point{first.maxX() - 2, 16});
  EXPECT_EQ(segments->selectedSegmentIndex(), 0);
  // The two taps lie 2 points either side of the shared border. If hit testing still used equal
  // halves, a border at 120, say, would send the tap at 118 to the second segment.
  window->tap(Point{first.maxX() + 2, 16});
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  EXPECT_NEAR(segments->selectionIndicatorView()->frame().x(), second.x() + 2, 1e-9);
}

TEST_F(ControlsTest, ActivityIndicatorHidesWhenStopped) {
  ActivityIndicatorView spinner(ActivityIndicatorStyle::large);
  EXPECT_EQ(spinner.frame().size, (Size{37, 37}));
  // A new spinner is not animating and hides when stopped by default, so it starts out hidden.
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  // Switched off while the spinner still runs, so the stop that follows leaves it visible though
  // no longer animating.
  spinner.setHidesWhenStopped(false);
  spinner.stopAnimating();
  EXPECT_FALSE(spinner.isHidden());
  EXPECT_FALSE(spinner.isAnimating());
}

class PagerDelegate : public ScrollViewDelegate {
 public:
  std::vector<std::string> calls;
  void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
  // The flag is written into the entry, so a test can tell a drag that goes on to settle from one
  // that ends at once.
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
};

TEST_F(ControlsTest, PagingScrollViewSettlesOnAPageWhenTheClockPasses) {
  auto scroll = std::make_shared<ScrollView>(Rect::make(0, 0, 300, 200));
  // Three pages of 300 points, so the resting offsets are 0, 300 and 600.
  scroll->setContentSize(Size{900, 200});
  scroll->setPagingEnabled(true);
  auto delegate = std::make_shared<PagerDelegate>();
  scroll->setDelegate(delegate);
  window->addSubview(scroll);
  auto pages = std::make_shared<PageControl>(Rect::make(0, 200, 300, 26));
  pages->setNumberOfPages(3);
  window->addSubview(pages);

  // Drag left by 100 points, slowly: the nearest page is still the first... then far enough.
  window->pan({{250, 100}, {200, 100}, {150, 100}}, 2.0);
  // The drag covered 100 points, less than half a page of 300, so the view goes back to where it
  // began.
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
  // The finger travels 170 points in a tenth of the time, enough to go on to the second page.
  window->pan({{250, 100}, {200, 100}, {80, 100}}, 0.2);  // fast flick to the left
  EXPECT_EQ(scroll->contentOffset(), (Point{300, 0}));
  EXPECT_EQ(delegate->calls.back(), "didEndDragging(decelerate)");
  // The offset already holds its final value, but the end of deceleration is reported only once
  // the clock has moved on by this duration.
  env.advance(ScrollView::decelerationDuration);
  EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
  // 300 / 300 gives page 1. The cast cuts off fractions, so this is right only once the view rests
  // on a page.
  pages->setCurrentPage(static_cast<int>(scroll->contentOffset().x / scroll->bounds().width()));
  EXPECT_EQ(pages->currentPage(), 1);

  // Content never goes past its end.
  window->pan({{250, 100}, {50, 100}, {0, 100}, {-300, 100}}, 0.1);
  // The finger moves 550 points from offset 300, which would give 850. The limit is the content
  // width less the view width, 900 - 300 = 600.
  EXPECT_EQ(scroll->contentOffset(), (Point{600, 0}));
}

TEST_F(ControlsTest, APagerOfZeroWidthStaysWhereItIs) {
  auto scroll = std::make_shared<ScrollView>(Rect::make(0, 0, 0, 200));
  scroll->setContentSize(Size{900, 200});
  scroll->setPagingEnabled(true);
  scroll->setAlwaysBounceHorizontal(true);
  window->addSubview(scroll);
  // The page size is the view's width, so with a width of 0 there is no page to round to and the
  // offset has to stay as given.
  scroll->setContentOffset(Point{120, 0});
  EXPECT_EQ(scroll->clampedOffset(Point{120, 0}).x, 120);
  window->pan({{0, 100}, {0, 150}}, 0.2);  // a touch on a zero-width view hits nothing
  EXPECT_EQ(scroll->contentOffset(), (Point{120, 0}));
}

TEST_F(ControlsTest, PageControlClampsAndStepsByTap) {
  auto pages = std::make_shared<PageControl>(Rect::make(0, 0, 200, 30));
  window->addSubview(pages);
  pages->setNumberOfPages(3);
  // Pages count from 0, so with three of them 7 is cut to 2.
  pages->setCurrentPage(7);
  EXPECT_EQ(pages->currentPage(), 2);
  int changes = 0;
  pages->addAction([&](Control&) { ++changes; }, ControlEvent::valueChanged);
  window->tap(Point{20, 15});  // left half: back one
  EXPECT_EQ(pages->currentPage(), 1);
  EXPECT_EQ(changes, 1);
  pages->setHidesForSinglePage(true);
  // The current page was 1, which no longer exists with a single page. The control hides because
  // hiding for one page was turned on just before.
  pages->setNumberOfPages(1);
  EXPECT_TRUE(pages->isHidden());
}

// Reports a fixed natural size, so the stack's arithmetic can be checked with exact numbers that
// do not depend on a font.
class Sized : public View {
 public:
  explicit Sized(Size size) : size_(size) {}
  Size intrinsicContentSize() const override { return size_; }

 private:
  Size size_;
};

TEST_F(ControlsTest, StackViewArrangesAndSkipsHiddenViews) {
  auto stack = std::make_shared<StackView>(Rect::make(0, 0, 300, 40));
  window->addSubview(stack);
  auto a = std::make_shared<Sized>(Size{50, 10});
  auto b = std::make_shared<Sized>(Size{70, 10});
  auto c = std::make_shared<Sized>(Size{30, 20});
  stack->addArrangedSubview(a);
  stack->addArrangedSubview(b);
  stack->addArrangedSubview(c);
  stack->setSpacing(10);
  stack->setDistribution(StackView::Distribution::fillEqually);
  stack->layoutIfNeeded();
  // Two gaps of 10 leave 280 points for three views. The default alignment stretches each to the
  // full height of 40, whatever its natural height.
  EXPECT_EQ(a->frame(), Rect::make(0, 0, 280.0 / 3, 40));
  EXPECT_NEAR(c->frame().maxX(), 300, 1e-9);

  b->setHidden(true);  // takes no space and no spacing
  // layoutIfNeeded acts only when a layout is pending, so the stack is marked first.
  stack->setNeedsLayout();
  stack->layoutIfNeeded();
  // One gap is left, so each visible view gets (300 - 10) / 2 = 145, and the second starts at 145
  // + 10 = 155.
  EXPECT_EQ(a->frame().width(), 145);
  EXPECT_EQ(c->frame().x(), 155);

  // A column at natural sizes, centred across; the last view takes what is left.
  stack->setAxis(LayoutAxis::vertical);
  stack->setDistribution(StackView::Distribution::fill);
  stack->setAlignment(StackView::Alignment::center);
  stack->setFrame(Rect::make(0, 0, 100, 200));
  stack->layoutIfNeeded();
  EXPECT_EQ(a->frame(), Rect::make(25, 0, 50, 10));
  // The first view ends at 10 and the gap puts this one at 20, leaving 200 - 20 = 180 of height.
  // Across, (100 - 30) / 2 = 35.
  EXPECT_EQ(c->frame(), Rect::make(35, 20, 30, 180));
  // Built from natural sizes, not the stretched ones: the widest visible view is 50, and the
  // heights with one gap are 10 + 10 + 20 = 40.
  EXPECT_EQ(stack->intrinsicContentSize(), (Size{50, 40}));

  c->removeFromSuperview();  // leaves the arrangement too
  // The two left are the first view and the hidden one, which takes no space but still counts as
  // arranged.
  EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
}

TEST_F(ControlsTest, AStackMakesRoomForALabelWhoseTextGrows) {
  auto outer = std::make_shared<StackView>(Rect::make(0, 0, 300, 100));
  auto inner = std::make_shared<StackView>();
  inner->setAxis(LayoutAxis::vertical);
  inner->setAlignment(StackView::Alignment::trailing);
  auto label = std::make_shared<Label>();
  inner->addArrangedSubview(label);
  outer->addArrangedSubview(inner);
  outer->setAxis(LayoutAxis::vertical);
  // If the outer stack stretched its child to 300, the inner width would say nothing about the
  // label.
  outer->setAlignment(StackView::Alignment::leading);  // the inner stack as wide as it asks
  window->addSubview(outer);
  window->layoutIfNeeded();
  EXPECT_EQ(label->frame().width(), 0) << "no text yet";

  // Nothing here marks a stack for layout by hand. The new text has to make the label and both
  // stacks around it measure again at the next pass.
  label->setText("1h02m05s");
  window->layoutIfNeeded();
  EXPECT_GT(label->frame().width(), 0);
  EXPECT_DOUBLE_EQ(label->frame().width(), label->intrinsicContentSize().width);
  EXPECT_DOUBLE_EQ(inner->frame().width(), label->intrinsicContentSize().width)
      << "the stack around it grew too";
}

}  // namespace
}  // namespace platform
