/*
 * Covers alerts and action sheets from building to drawing. The tests add actions or text fields
 * first, present the controller on a stood-up profile, then either answer by title and look at
 * what the handler did, or render the window and sample its pixels. The same controller becomes a
 * card over a dimmed screen or, for an action sheet on a tablet, a popover beside its anchor,
 * whose placement has a test of its own.
 */
#include "platform/ui/alert_controller.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/popover_placement.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "presenting_fixture.hpp"

namespace platform {
namespace {

// Counts disappearances so the tests can show that an alert or popover laid over this controller
// leaves it on screen.
class Presenter : public ViewController {
 public:
  void viewWillDisappear(bool) override { ++disappearances; }
  int disappearances = 0;
};

using AlertControllerTest = PresentingFixture<Presenter>;

TEST_F(AlertControllerTest, AnsweringByTitleDismissesThenRunsThatHandler) {
  standUp(DeviceProfile::phone());
  std::vector<std::string> calls;
  auto alert = AlertController::create("Title", "Message", AlertControllerStyle::alert);
  // The handler looks at the presenter when it runs, so it records "still presented" if it is
  // called before the dismissal.
  alert->addAction(AlertAction::create("Delete", AlertActionStyle::destructive, [&](AlertAction&) {
    // The handler runs once the alert is gone, so it may present again.
    calls.push_back(presenter->presentedViewController() ? "still presented" : "delete");
  }));
  alert->addAction(AlertAction::create("Cancel", AlertActionStyle::cancel,
                                       [&](AlertAction&) { calls.push_back("cancel"); }));
  ASSERT_TRUE(presenter->present(alert, true));
  EXPECT_EQ(alert->actionTitles(), (std::vector<std::string>{"Delete", "Cancel"}));
  // An alert dims what is below without making it disappear.
  EXPECT_EQ(presenter->disappearances, 0);
  EXPECT_EQ(alert->view()->frame(), window->bounds());

  EXPECT_FALSE(alert->answer("Nope"));
  EXPECT_EQ(presenter->presentedViewController(), alert);
  // The checks that follow don't run the task environment, so both the dismissal and the handler
  // must be done when answer returns, even though the alert was presented animated.
  EXPECT_TRUE(alert->answer("Delete"));
  EXPECT_EQ(calls, (std::vector<std::string>{"delete"}));
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// The card and its texts follow the appearance: dark in a dark app, light in a light one.
TEST_F(AlertControllerTest, TheCardFollowsTheAppearance) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Each pass needs its own Application, and two can't be installed at once, so the old window
    // and app are released before standUp.
    presenter = std::make_shared<Presenter>();
    window.reset();
    app.reset();
    standUp(DeviceProfile::phone());
    app->setUserInterfaceStyle(dark ? UserInterfaceStyle::dark : UserInterfaceStyle::light);
    auto alert = AlertController::create("Title", "Message", AlertControllerStyle::alert);
    alert->addAction(AlertAction::create("OK", AlertActionStyle::defaultStyle, {}));
    ASSERT_TRUE(presenter->present(alert, false));
    env.runUntilIdle();
    const auto shot = Renderer::render(*window);
    const double s = shot->pixelWidth() / window->bounds().width();
    const auto& card = alert->view()->subviews().front();
    const Rect box = card->convert(card->bounds(), nullptr);
    const Color inside =
        shot->pixel(static_cast<int>((box.minX() + 4) * s), static_cast<int>((box.minY() + 8) * s));
    EXPECT_EQ(inside.red < 0.5, dark) << inside.red;
    // The title reads against the card.
    int ink = 0;
    // Walks one row of pixels, 26 points below the card's top, where the title's letters are
    // expected to cross it. Only a red difference above 0.4 counts, so faint text would fail.
    for (int x = static_cast<int>(box.minX() * s); x < static_cast<int>(box.maxX() * s); ++x) {
      const Color p = shot->pixel(x, static_cast<int>((box.minY() + 26) * s));
      if (std::abs(p.red - inside.red) > 0.4) ++ink;
    }
    EXPECT_GT(ink, 10);
  }
}

TEST_F(AlertControllerTest, DisabledActionsCannotBeChosen) {
  standUp(DeviceProfile::phone());
  auto alert = AlertController::create(std::nullopt, "m", AlertControllerStyle::alert);
  auto ok = AlertAction::create("OK", AlertActionStyle::defaultStyle);
  ok->setEnabled(false);
  alert->addAction(ok);
  presenter->present(alert, false);
  EXPECT_FALSE(alert->answer("OK"));
  EXPECT_EQ(presenter->presentedViewController(), alert);
}

TEST_F(AlertControllerTest, TextFieldsTakeTypedText) {
  standUp(DeviceProfile::phone());
  auto alert = AlertController::create("Name", std::nullopt, AlertControllerStyle::alert);
  alert->addTextField([](TextField& field) { field.setText("Trip"); });
  std::string typed;
  // Captured by reference, so the handler adds no owner to the alert; it must therefore run while
  // these locals exist.
  alert->addAction(AlertAction::create("Save", AlertActionStyle::defaultStyle, [&](AlertAction&) {
    typed = alert->textFields()[0]->text();
  }));
  presenter->present(alert, false);
  auto field = alert->textFields()[0];
  ASSERT_TRUE(field->becomeFirstResponder());
  // Typed at the end of the preset text: "Trip" plus " 2" gives the "Trip 2" that the Save handler
  // reads.
  field->insertText(" 2");
  alert->answer("Save");
  EXPECT_EQ(typed, "Trip 2");
  EXPECT_FALSE(field->isEditing());
}

TEST_F(AlertControllerTest, AnActionSheetOnATabletIsAPopoverAtItsAnchor) {
  standUp(DeviceProfile::tablet());
  // Spans x 700 to 740 and y 100 to 130 near the right edge of an 820-point window. A popover
  // centred on 720 has only 100 points to its right, so one wider than 200 has to be moved left.
  auto anchor = std::make_shared<View>(Rect::make(700, 100, 40, 30));
  presenter->view()->addSubview(anchor);
  auto sheet =
      AlertController::create(std::nullopt, std::nullopt, AlertControllerStyle::actionSheet);
  sheet->addAction(AlertAction::create("Export", AlertActionStyle::defaultStyle));
  sheet->addAction(AlertAction::create("Cancel", AlertActionStyle::cancel));
  sheet->popoverPresentationController().setSourceView(anchor);
  sheet->popoverPresentationController().setPermittedArrowDirections(PopoverArrowDirection::up);
  EXPECT_EQ(sheet->modalPresentationStyle(), ModalPresentationStyle::popover);
  presenter->present(sheet, true);
  const Rect frame = sheet->view()->frame();
  ASSERT_EQ(sheet->view()->subviews().size(), 1u);
  const Rect card = sheet->view()->subviews().front()->frame();
  EXPECT_EQ(card.width(), AlertController::sheetPopoverWidth);
  EXPECT_EQ(card.height(), 2 * AlertController::actionHeight);
  // The arrow stands above the card, its tip on the anchor's lower edge.
  EXPECT_EQ(frame.height(), card.height() + kPopoverArrowLength);
  EXPECT_EQ(card.minY(), kPopoverArrowLength);
  EXPECT_NEAR(frame.minY(), 130, 0.5);               // below the anchor: the arrow points up
  EXPECT_LE(frame.maxX(), window->bounds().maxX());  // kept on screen
  EXPECT_GT(sheet->view()->layer()->shadowOpacity(), 0) << "lifted off the screen";
  EXPECT_EQ(presenter->disappearances, 0);
  // Drawn: the arrow in the card's colour over the screen beneath.
  presenter->view()->setBackgroundColor(Color::white());
  auto image = Renderer::render(*window);
  const double scale = image->scale();
  // Both samples lie 9 points below the anchor's lower edge at 130. The first, at x 720, is under
  // the anchor's middle and hits the arrow; the second, at 500, is far enough left to show the
  // brighter screen.
  const Color tipArea = image->pixel(static_cast<int>(720 * scale), static_cast<int>(139 * scale));
  const Color beside = image->pixel(static_cast<int>(500 * scale), static_cast<int>(139 * scale));
  EXPECT_LT(tipArea.red, 0.99) << "the arrow's grey below the anchor";
  EXPECT_GT(beside.red, tipArea.red);
}

TEST_F(AlertControllerTest, AnActionSheetPresentedOnAPhonesWindowCoversItsScreen) {
  standUp(DeviceProfile::phone());
  auto sheet =
      AlertController::create(std::nullopt, std::nullopt, AlertControllerStyle::actionSheet);
  sheet->addAction(AlertAction::create("Export", AlertActionStyle::defaultStyle));
  sheet->popoverPresentationController().setSourceView(presenter->view());
  presenter->present(sheet, true);
  EXPECT_EQ(sheet->modalPresentationStyle(), ModalPresentationStyle::overFullScreen);
  EXPECT_FALSE(sheet->showsAsPopover());
  EXPECT_EQ(sheet->view()->frame(), window->bounds()) << "the dimmed screen under the card";
  ASSERT_EQ(sheet->view()->subviews().size(), 1u);
  // The card spans the screen between equal margins, wider than a tablet's popover.
  const Rect card = sheet->view()->subviews().front()->frame();
  EXPECT_GT(card.minX(), 0);
  EXPECT_DOUBLE_EQ(card.width(), window->bounds().width() - 2 * card.minX());
  EXPECT_GT(card.width(), AlertController::sheetPopoverWidth);
}

TEST_F(AlertControllerTest, PopoverPlacementFollowsThePermittedArrows) {
  standUp(DeviceProfile::tablet());
  auto anchor = std::make_shared<View>(Rect::make(400, 500, 20, 20));
  presenter->view()->addSubview(anchor);
  PopoverPresentationController popover;
  const Rect area = window->bounds();
  const Size size{100, 50};
  // Without an anchor the popover is centred.
  EXPECT_EQ(popover.frameFor(size, area).center(), area.center());
  popover.setSourceView(anchor);
  struct Case {
    PopoverArrowDirection arrows;
    Point origin;
  };
  // The anchor covers x 400 to 420 and y 500 to 520, so its centre is (410, 510), and the 100 x 50
  // popover keeps 13 points away. Below it: x = 410 - 50 = 360, y = 520 + 13 = 533. Above: y = 500
  // - 13 - 50 = 437. To the right: x = 420 + 13 = 433, y = 510 - 25 = 485. To the left: x = 400 -
  // 13 - 100 = 287.
  const Case cases[] = {
      {PopoverArrowDirection::up, {360, 533}},     // hangs below
      {PopoverArrowDirection::down, {360, 437}},   // sits above
      {PopoverArrowDirection::left, {433, 485}},   // to the right
      {PopoverArrowDirection::right, {287, 485}},  // to the left
  };
  for (const auto& c : cases) {
    popover.setPermittedArrowDirections(c.arrows);
    EXPECT_EQ(popover.frameFor(size, area).origin, c.origin) << static_cast<int>(c.arrows);
  }
  anchor.reset();
  // The anchor was added last, so back() is that view. With the test's own pointer already reset,
  // removing it drops the last owner.
  presenter->view()->subviews().back()->removeFromSuperview();
  EXPECT_FALSE(popover.hasAnchor());  // gone: held weakly
}

TEST_F(AlertControllerTest, RenderedAlertShowsItsCardOverTheDimmedScreen) {
  standUp(DeviceProfile::phoneClassic());
  // A white screen makes the dimming measurable: 1 * (1 - 0.4) = 0.6.
  presenter->view()->setBackgroundColor(Color::white());
  auto alert = AlertController::create("Hello", "World", AlertControllerStyle::alert);
  alert->addAction(AlertAction::create("OK", AlertActionStyle::defaultStyle));
  presenter->present(alert, false);
  auto image = Renderer::render(*window);
  ASSERT_NE(image, nullptr);
  const double scale = image->scale();
  // A corner: white dimmed by 40 % black.
  const Color corner = image->pixel(2, 2);
  EXPECT_NEAR(corner.red, 0.6, 0.02);
  // The card's centre band is light grey, brighter than the dimmed screen.
  const Point centre = window->bounds().center();
  const Rect card = alert->view()->subviews().front()->frame();
  const Color inCard =
      image->pixel(static_cast<int>((card.minX() + 4) * scale), static_cast<int>(centre.y * scale));
  EXPECT_GT(inCard.red, 0.9);
}

TEST(AlertControllerDeathTest, ASecondCancelActionStopsTheProgram) {
  auto alert = AlertController::create("t", "m", AlertControllerStyle::alert);
  alert->addAction(AlertAction::create("Cancel", AlertActionStyle::cancel));
  // The statement runs in a child process, so the abort doesn't end the test run; the text is
  // matched against what the child writes to stderr.
  EXPECT_DEATH(alert->addAction(AlertAction::create("Close", AlertActionStyle::cancel)),
               "one action with the cancel style");
}

}  // namespace
}  // namespace platform
