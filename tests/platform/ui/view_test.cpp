/*
 * Exercises the view tree on small hand-built trees: subview and layer order, geometry and
 * conversion, hit testing, layout, traits, safe areas, constraints, and the misuse that ends the
 * process. Each test builds its own views, and the fixture adds only a task environment. Where
 * layout is deferred, a test changes a view, checks that nothing ran yet, then drains the
 * environment or calls layoutIfNeeded. CountingView records the layout and trait callbacks for
 * those checks. Table-driven tests push several inputs through one body and print the case's text
 * on failure.
 */
#include "platform/ui/view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"
#include "tests/support/view_description.hpp"

namespace platform {
namespace {

using AM = AutoresizingMask;

class ViewTest : public ::testing::Test {
 protected:
  // A layout pass that a view has scheduled waits here until a test calls runUntilIdle, which is
  // how the tests tell "asked for" from "done".
  testing::TaskEnvironment env;
};

// Flattens the subviews to raw pointers so that a whole order can be compared in one expectation.
// The pointers own nothing and are good only while the views live.
std::vector<View*> order(const View& v) {
  std::vector<View*> out;
  for (const auto& s : v.subviews()) out.push_back(s.get());
  return out;
}

// The same for the layer tree, where layers that belong to no view show up as well. Comparing it
// with order() shows whether both lists moved together.
std::vector<Layer*> layerOrder(const View& v) {
  std::vector<Layer*> out;
  for (const auto& l : v.layer()->sublayers()) out.push_back(l.get());
  return out;
}

TEST_F(ViewTest, SubviewOrderCallsKeepLayersInStep) {
  auto parent = View::create(Rect::make(0, 0, 100, 100));
  auto a = View::create(), b = View::create(), c = View::create();
  parent->addSubview(a);
  parent->addSubview(b);
  auto extra = Layer::create();
  parent->layer()->addSublayer(extra);  // sits above a and b, below later subviews
  // Index 0 counts subviews, and the layer has to land at the matching place below a's layer: the
  // layers go from a, b, extra to c, a, b, extra.
  parent->insertSubview(c, 0);
  EXPECT_EQ(order(*parent), (std::vector<View*>{c.get(), a.get(), b.get()}));
  EXPECT_EQ(layerOrder(*parent), (std::vector<Layer*>{c->layer().get(), a->layer().get(),
                                                      b->layer().get(), extra.get()}));

  // To be in front, c's layer must also pass the plain layer, giving a, b, extra, c. Placing it
  // just after b's layer would leave it covered by extra.
  parent->bringSubviewToFront(c);
  EXPECT_EQ(order(*parent), (std::vector<View*>{a.get(), b.get(), c.get()}));
  EXPECT_EQ(parent->layer()->sublayers().back().get(), c->layer().get());

  parent->sendSubviewToBack(b);
  EXPECT_EQ(order(*parent), (std::vector<View*>{b.get(), a.get(), c.get()}));
  EXPECT_EQ(parent->layer()->sublayers().front().get(), b->layer().get());

  // Adding to another parent moves the view, layer and all.
  auto other = View::create();
  // There is no removeFromSuperview first: addSubview itself has to detach a from its old parent,
  // or the view would be listed in two trees.
  other->addSubview(a);
  EXPECT_EQ(order(*parent), (std::vector<View*>{b.get(), c.get()}));
  EXPECT_EQ(a->superview(), other);
  EXPECT_FALSE(parent->layer()->indexOfSublayer(a->layer().get()).has_value());

  c->removeFromSuperview();
  EXPECT_EQ(order(*parent), (std::vector<View*>{b.get()}));
  EXPECT_EQ(c->superview(), nullptr);
  EXPECT_EQ(c->layer()->superlayer(), nullptr);

  // A view cannot become its own ancestor's subview.
  b->addSubview(parent);
  // b is still inside parent here, so the call would have closed a loop. It is ignored, and parent
  // stays a root.
  EXPECT_EQ(parent->superview(), nullptr);
}

TEST_F(ViewTest, FrameBoundsCenterAndTransform) {
  auto v = View::create(Rect::make(10, 20, 100, 50));
  // The centre is the origin plus half the size: 10 + 100/2 = 60 and 20 + 50/2 = 45.
  EXPECT_EQ(v->center(), (Point{60, 45}));
  EXPECT_EQ(v->bounds(), Rect::make(0, 0, 100, 50));
  v->setTransform(AffineTransform::scale(2, 2));
  // The frame is derived from centre, bounds and transform. Doubling 100x50 gives 200x100 about
  // (60, 45), so the origin is 60 - 100 = -40 and 45 - 50 = -5.
  EXPECT_EQ(v->frame(), Rect::make(-40, -5, 200, 100));  // grown about its centre
  EXPECT_EQ(v->bounds().size, (Size{100, 50}));          // bounds are untouched by the transform
  v->setCenter(Point{0, 0});
  EXPECT_EQ(v->frame(), Rect::make(-100, -50, 200, 100));
}

TEST_F(ViewTest, AutoresizingMasksOnBoundsChange) {
  struct Case {
    const char* what;
    AM mask;
    Rect expected;  // subview frame after the parent grows from 200x100 to 300x200
  };
  // The parent grows by 100 on both axes, and the flexible parts of an axis divide that in
  // proportion to their old sizes. Top margin 20 and height 60 split it 25:75, giving y = 45 and
  // height = 135. The left and right margins are 50 each, so each gains 50 and x becomes 100.
  const Case cases[] = {
      {"no mask: frame stays", AM::none, Rect::make(50, 20, 100, 60)},
      {"flexible width takes the whole change", AM::flexibleWidth, Rect::make(50, 20, 200, 60)},
      {"flexible height", AM::flexibleHeight, Rect::make(50, 20, 100, 160)},
      {"flexible left margin: pinned to the right", AM::flexibleLeftMargin,
       Rect::make(150, 20, 100, 60)},
      {"both margins share in proportion (50:50)", AM::flexibleLeftMargin | AM::flexibleRightMargin,
       Rect::make(100, 20, 100, 60)},
      {"top margin and height share 20:60", AM::flexibleTopMargin | AM::flexibleHeight,
       Rect::make(50, 45, 100, 135)},
      {"width and height: fills as the parent does", AM::flexibleWidth | AM::flexibleHeight,
       Rect::make(50, 20, 200, 160)},
  };
  for (const auto& c : cases) {
    auto parent = View::create(Rect::make(0, 0, 200, 100));
    auto child = View::create(Rect::make(50, 20, 100, 60));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // The mask acts on the difference between old and new parent size, so the child has to be
    // attached before this call.
    parent->setFrame(Rect::make(0, 0, 300, 200));
    EXPECT_EQ(child->frame(), c.expected) << c.what;
  }
  // Turned off on the parent, nothing moves.
  auto parent = View::create(Rect::make(0, 0, 200, 100));
  auto child = View::create(Rect::make(0, 0, 200, 100));
  child->setAutoresizingMask(AM::flexibleWidth);
  parent->setAutoresizesSubviews(false);
  parent->addSubview(child);
  parent->setBounds(Rect::make(0, 0, 400, 100));
  // With resizing on, the flexible width would have followed the parent from 200 to 400.
  EXPECT_EQ(child->frame().width(), 200);
}

// Compares with a tolerance because the cosine of pi/2 is not exactly zero in floating point, so
// rotated coordinates miss whole numbers by a tiny amount.
void expectNear(Point actual, Point expected, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

TEST_F(ViewTest, ConvertThroughARotatedView) {
  auto root = View::create(Rect::make(0, 0, 400, 400));
  auto rotated = View::create(Rect::make(100, 100, 100, 50));              // centre (150, 125)
  rotated->setTransform(AffineTransform::rotation(std::numbers::pi / 2));  // quarter turn clockwise
  root->addSubview(rotated);
  auto inner = View::create(Rect::make(10, 5, 20, 20));
  rotated->addSubview(inner);

  // The top-left corner lies (-50, -25) from the centre; a quarter turn clockwise maps
  // (x, y) to (-y, x), so it lands at (150 + 25, 125 - 50).
  expectNear(rotated->convert(Point{0, 0}, root.get()), Point{175, 75}, "corner");
  // (50, 25) is the middle of the 100x50 bounds, the point the rotation turns about.
  expectNear(rotated->convert(Point{50, 25}, root.get()), Point{150, 125}, "centre stays");
  // A point of the inner view goes through both, and back.
  const Point inRoot = inner->convert(Point{0, 0}, root.get());
  // The inner origin is (10, 5) in the rotated view, which is (-40, -20) from its centre. The turn
  // makes that (20, -40), hence (150 + 20, 125 - 40).
  expectNear(inRoot, Point{170, 85}, "inner origin");
  expectNear(inner->convertFrom(inRoot, root.get()), Point{0, 0}, "round trip");
  // Between siblings in one tree.
  auto sibling = View::create(Rect::make(150, 50, 10, 10));
  root->addSubview(sibling);
  // Conversion goes up to the shared ancestor and down again: (170, 85) in the root less the
  // sibling's origin (150, 50) is (20, 35).
  expectNear(inner->convert(Point{0, 0}, sibling.get()), Point{20, 35}, "to a sibling");
  // Rects come back as the bounding box of the turned rect.
  const Rect r = rotated->convert(rotated->bounds(), root.get());
  EXPECT_NEAR(r.x(), 125, 1e-9);
  EXPECT_NEAR(r.y(), 75, 1e-9);
  EXPECT_NEAR(r.width(), 50, 1e-9);
  EXPECT_NEAR(r.height(), 100, 1e-9);
}

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndInertViews) {
  auto root = View::create(Rect::make(0, 0, 300, 300));
  auto back = View::create(Rect::make(0, 0, 300, 300));
  auto front = View::create(Rect::make(0, 0, 100, 100));
  auto nested = View::create(Rect::make(10, 10, 20, 20));
  // Spans 90 to 140 on both axes while its parent ends at 100, so (120, 120) lies inside this view
  // but outside front.
  auto outside = View::create(Rect::make(90, 90, 50, 50));  // sticks out of `front`
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(nested);
  front->addSubview(outside);

  struct Case {
    const char* what;
    // Changes the shared tree just before the hit test. The lambdas capture by reference, so they
    // act on the same front view that the loop resets.
    std::function<void()> setUp;
    Point point;
    View* expected;
  };
  const Case cases[] = {
      {"the front view wins", [] {}, {50, 50}, front.get()},
      {"the deepest view under the point", [] {}, {15, 15}, nested.get()},
      {"outside the front view, the back one", [] {}, {200, 200}, back.get()},
      {"a subview sticking out is not reached outside its parent", [] {}, {120, 120}, back.get()},
      {"hidden views take no touches", [&] { front->setHidden(true); }, {50, 50}, back.get()},
      {"alpha below 0.01 takes no touches", [&] { front->setAlpha(0.005); }, {50, 50}, back.get()},
      {"alpha of exactly 0.01 still does", [&] { front->setAlpha(0.01); }, {50, 50}, front.get()},
      {"interaction off takes no touches (nor its subviews)",
       [&] { front->setUserInteractionEnabled(false); },
       {15, 15},
       back.get()},
      {"a point outside the root hits nothing", [] {}, {-1, 10}, nullptr},
  };
  for (const auto& c : cases) {
    // All cases use one tree, so each starts from a visible, opaque, interactive front view.
    // Without the reset, the hidden case would also decide the ones after it.
    front->setHidden(false);
    front->setAlpha(1);
    front->setUserInteractionEnabled(true);
    c.setUp();
    EXPECT_EQ(root->hitTest(c.point, nullptr).get(), c.expected) << c.what;
  }
}

TEST_F(ViewTest, HitTestingFollowsTransforms) {
  auto root = View::create(Rect::make(0, 0, 300, 300));
  auto rotated = View::create(Rect::make(100, 100, 100, 20));  // a flat bar, centre (150, 110)
  rotated->setTransform(AffineTransform::rotation(std::numbers::pi / 2));  // now upright
  root->addSubview(rotated);
  // Upright, the bar covers x 140 to 160 and y 60 to 160, so this point sits on its upper edge and
  // edges at the minimum count as inside. The point is taken back through the inverse transform to
  // (0, 10) in the bar's own bounds.
  EXPECT_EQ(root->hitTest(Point{150, 60}, nullptr), rotated);  // inside the turned bar
  EXPECT_EQ(root->hitTest(Point{110, 110}, nullptr), root);  // inside the untransformed frame only
}

// Counts layout calls and keeps the trait collections it is handed. Those are the previous ones,
// so a test reads the new traits from the view itself.
class CountingView : public View {
 public:
  using View::View;
  int layouts = 0;
  std::vector<TraitCollection> traitChanges;
  void layoutSubviews() override { ++layouts; }
  void traitCollectionDidChange(const TraitCollection& previous) override {
    traitChanges.push_back(previous);
  }
};

TEST_F(ViewTest, LayoutIsInvalidatedNowAndRunLater) {
  auto window = Window::create(Rect::make(0, 0, 320, 480));
  auto view = std::make_shared<CountingView>(Rect::make(0, 0, 100, 100));
  window->addSubview(view);
  window->makeKeyAndVisible();
  // Taken as a baseline because showing the window may lay the view out more than once; later
  // checks count from here.
  const int afterShow = view->layouts;
  EXPECT_GE(afterShow, 1);

  view->setNeedsLayout();
  view->setNeedsLayout();
  EXPECT_EQ(view->layouts, afterShow);  // nothing yet
  EXPECT_TRUE(window->isLayoutPassScheduled());
  env.runUntilIdle();
  EXPECT_EQ(view->layouts, afterShow + 1);  // once, however often it was asked

  view->setFrame(Rect::make(0, 0, 200, 100));  // a size change asks for layout too
  // Runs the pending layout at once, without the task environment. The second call finds nothing
  // pending and leaves the count alone.
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, afterShow + 2);
  view->layoutIfNeeded();
  EXPECT_EQ(view->layouts, afterShow + 2);
}

TEST_F(ViewTest, ALayoutPassReachesOnlyWhatChanged) {
  // A window holding two panels, each with a counting view inside: what a pass lays out after
  // one change.
  struct Tree {
    // The views are made by member initialisers, so each case gets a fresh, unconnected set and no
    // pending layout carries over from the case before.
    std::shared_ptr<Window> window = Window::create(Rect::make(0, 0, 320, 480));
    std::shared_ptr<CountingView> left = std::make_shared<CountingView>(Rect::make(0, 0, 160, 480));
    std::shared_ptr<CountingView> right =
        std::make_shared<CountingView>(Rect::make(160, 0, 160, 480));
    std::shared_ptr<CountingView> leftInner =
        std::make_shared<CountingView>(Rect::make(0, 0, 100, 100));
    std::shared_ptr<CountingView> rightInner =
        std::make_shared<CountingView>(Rect::make(0, 0, 100, 100));
  };
  struct Case {
    const char* what;
    std::function<void(Tree&)> change;
    std::vector<int> layouts;  // left, right, leftInner, rightInner
  };
  // Layout does not spread by itself: a child that asks leaves its panel alone, and a resized
  // panel leaves its inner view alone because that view's own frame stays the same. The safe area
  // is different, since all four views start at the window's top edge, where the 47 inset applies.
  const Case cases[] = {
      {"nothing", [](Tree&) {}, {0, 0, 0, 0}},
      {"one view asks", [](Tree& t) { t.leftInner->setNeedsLayout(); }, {0, 0, 1, 0}},
      {"a panel resized",
       [](Tree& t) { t.right->setFrame(Rect::make(160, 0, 150, 480)); },
       {0, 1, 0, 0}},
      {"the window's safe area",
       [](Tree& t) {
         t.window->setSafeAreaOverride(EdgeInsets{47, 0, 34, 0});
       },
       {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    Tree t;
    t.window->addSubviews({t.left, t.right});
    t.left->addSubview(t.leftInner);
    t.right->addSubview(t.rightInner);
    t.window->makeKeyAndVisible();
    // Drains the passes caused by building and showing the tree, so that the counts taken next
    // include only what the change brings about.
    env.runUntilIdle();
    const std::vector<CountingView*> views{t.left.get(), t.right.get(), t.leftInner.get(),
                                           t.rightInner.get()};
    std::vector<int> before;
    for (const auto* v : views) before.push_back(v->layouts);
    c.change(t);
    t.window->layoutIfNeeded();
    std::vector<int> ran;
    for (std::size_t i = 0; i < views.size(); ++i) ran.push_back(views[i]->layouts - before[i]);
    EXPECT_EQ(ran, c.layouts) << c.what;
  }
}

TEST_F(ViewTest, TraitChangesReachEveryViewAndDynamicColours) {
  auto window = Window::create(Rect::make(0, 0, 320, 480));
  auto view = std::make_shared<CountingView>(Rect::make(0, 0, 100, 100));
  auto pinned = std::make_shared<CountingView>(Rect::make(0, 0, 10, 10));
  window->addSubview(view);
  view->addSubview(pinned);
  // Set before the window turns dark, so the change stops at this view although its parent passes
  // through it.
  pinned->setOverrideUserInterfaceStyle(UserInterfaceStyle::light);
  // Holds the light and the dark colour. The view keeps the pair, and backgroundColor() gives the
  // one for its current traits, which is why nobody sets the colour again below.
  const DynamicColor asset{Color::white(), Color::black()};
  view->setBackgroundColor(asset);
  EXPECT_EQ(view->backgroundColor(), Color::white());

  TraitCollection dark = window->windowTraits();
  dark.userInterfaceStyle = UserInterfaceStyle::dark;
  window->setWindowTraits(dark);
  // Stops the test on a mismatch, because the next line reads element 0.
  ASSERT_EQ(view->traitChanges.size(), 1u);
  EXPECT_EQ(view->traitChanges[0].userInterfaceStyle, UserInterfaceStyle::light);
  EXPECT_TRUE(view->traitCollection().isDark());
  EXPECT_EQ(view->backgroundColor(), Color::black());
  EXPECT_TRUE(pinned->traitChanges.empty());  // its override keeps it light
  EXPECT_FALSE(pinned->traitCollection().isDark());

  window->setWindowTraits(dark);  // no change, no call
  EXPECT_EQ(view->traitChanges.size(), 1u);
}

TEST_F(ViewTest, SafeAreaInsetsComeFromTheWindowAndAddUp) {
  auto window = Window::create(Rect::make(0, 0, 390, 844));
  window->setSafeAreaOverride(EdgeInsets{47, 0, 34, 0});
  auto full = View::create(Rect::make(0, 0, 390, 844));
  auto lower = View::create(Rect::make(0, 100, 390, 744));
  window->addSubview(full);
  window->addSubview(lower);
  EXPECT_EQ(full->safeAreaInsets(), (EdgeInsets{47, 0, 34, 0}));
  // The view starts at 100, past the 47 at the top, but ends at 100 + 744 = 844, the window's
  // bottom edge, so it keeps the whole 34. The extra 49 is then added to that: 34 + 49 = 83.
  EXPECT_EQ(lower->safeAreaInsets(), (EdgeInsets{0, 0, 34, 0}));  // below the top inset
  lower->setAdditionalSafeAreaInsets(EdgeInsets{0, 0, 49, 0});
  EXPECT_EQ(lower->safeAreaInsets(), (EdgeInsets{0, 0, 83, 0}));
}

TEST_F(ViewTest, SizeToFitUsesSizeThatFits) {
  class Fixed : public View {
   public:
    using View::View;
    Size sizeThatFits(Size) const override { return Size{42, 17}; }
  };
  auto v = std::make_shared<Fixed>(Rect::make(5, 6, 1, 1));
  v->sizeToFit();
  // Only the size is replaced; the origin (5, 6) stays.
  EXPECT_EQ(v->frame(), Rect::make(5, 6, 42, 17));
}

TEST_F(ViewTest, ConstraintsAreDataHeldByTheCommonAncestor) {
  auto root = View::create(Rect::make(0, 0, 100, 100));
  auto child = View::create();
  root->addSubview(child);
  auto top = child->topAnchor().constraint(root->topAnchor(), 8);
  auto height = child->heightAnchor().constraint(44.0);
  EXPECT_FALSE(top->isActive());
  LayoutConstraint::activate({top, height});
  // This constraint ties child to root, so the nearest view containing both holds it. The height
  // has one item and stays with that item.
  EXPECT_EQ(top->holder(), root);
  EXPECT_EQ(height->holder(), child);
  // Counts what involves the view, wherever it is held: the height in child itself and the top in
  // root.
  EXPECT_EQ(child->constraintsAffecting().size(), 2u);
  top->setPriority(LayoutPriority::defaultHigh);
  top->setConstant(12);
  EXPECT_EQ(top->priority(), 750);
  EXPECT_EQ(top->constant(), 12);
  // Deactivating takes the constraint out of its holder's list, while the test's own pointer keeps
  // the object alive for the last check.
  top->setActive(false);
  EXPECT_TRUE(root->constraints().empty());
  EXPECT_FALSE(top->isActive());
}

TEST_F(ViewTest, TreeDescriptionNamesTypesFramesAndFlags) {
  auto root = View::create(Rect::make(0, 0, 100, 50));
  auto child = std::make_shared<CountingView>(Rect::make(1.5, 2, 3, 4));
  child->setHidden(true);
  child->setAlpha(0.5);
  child->setAccessibilityIdentifier("speed");
  root->addSubview(child);
  // Each level is indented by two spaces, and the identifier, hidden and alpha parts appear only
  // where they were set, so the root's line ends after its frame.
  EXPECT_EQ(korvane::testing_support::recursiveDescription(*root),
            "platform::View frame=(0, 0, 100, 50)\n"
            "  platform::(anonymous namespace)::CountingView frame=(1.5, 2, 3, 4) id=speed hidden "
            "alpha=0.5\n");
}

TEST_F(ViewTest, AnchorsByName) {
  auto root = View::create();
  for (const char* name : {"left", "right", "top", "bottom", "leading", "trailing", "width",
                           "height", "centerX", "centerY"}) {
    const LayoutAnchor a = root->anchorNamed(name);
    // Goes from name to anchor and back to text, so a name mapped to the wrong attribute fails
    // here.
    EXPECT_EQ(toString(a.attribute()), name);
    EXPECT_EQ(a.item(), root);
  }
  EXPECT_TRUE(root->anchorNamed("width").isDimension());
  EXPECT_DEATH(root->anchorNamed("diagonal"), "diagonal");
}

TEST_F(ViewTest, ActivatingAConstraintWithoutCommonAncestorStops) {
  auto a = View::create();
  auto b = View::create();
  auto c = a->leadingAnchor().constraint(b->leadingAnchor());
  // Building the constraint between two detached views is allowed; it is activation that needs a
  // view to hold it.
  EXPECT_DEATH(c->setActive(true), "no common ancestor");
}

#ifndef NDEBUG
// The thread is started and joined inside the death statement, so it runs in the process that is
// expected to die, and the join keeps that process from ending before the call has been made.
TEST_F(ViewTest, DebugBuildsStopViewCallsOffTheMainThread) {
  auto view = View::create();
  EXPECT_DEATH(
      {
        std::thread worker([&] { view->setFrame(Rect::make(0, 0, 1, 1)); });
        worker.join();
      },
      "");
}
#endif

}  // namespace
}  // namespace platform
