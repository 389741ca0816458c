// The phone's paused sheet in the running app, upright and turned to either side, on the phone
// and the small phone, at rest and while the user edits a long name: the open sheet covers the
// screen under it up to the window's edges (no control of the trip pages shows cut in half
// beside it), and its name field is laid out for the row it stands in after the turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/control.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/text_field.hpp"
#include "tests/app/modules/active_trip/phone_trip_tab_fixture.hpp"

namespace shell_test {
namespace {

using platform::DeviceOrientation;
using platform::Rect;

constexpr double kSheetTolerance = 0.5;  // points of rounding

// Fifty characters, as long as a trip's name may be, of the widest letter: wider than the name
// row of every phone, upright or turned.
const std::string kLongName(50, 'W');

struct SheetCase {
  const char* device;
  platform::DeviceProfile (*profile)();
  DeviceOrientation side;
  bool editing;
};

std::string caseName(const SheetCase& c) {
  const char* side = c.side == DeviceOrientation::portrait        ? "Upright"
                     : c.side == DeviceOrientation::landscapeLeft ? "Left"
                                                                  : "Right";
  return std::string(c.device) + side + (c.editing ? "Editing" : "AtRest");
}

void PrintTo(const SheetCase& c, std::ostream* out) {
  *out << caseName(c);
}

std::vector<SheetCase> sheetCases() {
  std::vector<SheetCase> cases;
  for (const auto& [device, profile] :
       {std::pair{"phone", &platform::DeviceProfile::phone},
        std::pair{"smallPhone", &platform::DeviceProfile::phoneClassic}}) {
    for (const auto side : {DeviceOrientation::portrait, DeviceOrientation::landscapeLeft,
                            DeviceOrientation::landscapeRight}) {
      for (const bool editing : {false, true}) cases.push_back({device, profile, side, editing});
    }
  }
  return cases;
}

class PausedSheetTurnedTest : public PhoneTripTabTest,
                              public ::testing::WithParamInterface<SheetCase> {
 protected:
  /// Launches on the case's device, records, pauses, and types the long name through the ✎.
  void pauseAndName() {
    profile = GetParam().profile();
    launchToTabs();
    coordinator()->handle(korvane::ExternalAction::startRecording);
    settle();
    env.advance(40);
    settle();
    coordinator()->handle(korvane::ExternalAction::pauseRecording);
    settle();
    ASSERT_EQ(recorder()->state(), korvane::RouteManagerState::suspended);
    ASSERT_TRUE(sheet());
    ASSERT_EQ(sheet()->state(), korvane::PulleyState::open);
    auto data = sheet()->dataView.lock();
    auto edit = data->editButton.lock();
    ASSERT_TRUE(edit);
    tapCentre(*edit);
    auto field = data->routeNameTextField.lock();
    ASSERT_TRUE(field->isEditing()) << "the ✎ starts editing the name";
    while (!field->text().empty()) ASSERT_TRUE(field->deleteBackward());
    ASSERT_TRUE(field->insertText(kLongName));
    if (!GetParam().editing) {
      field->pressReturn();
      settle();
      ASSERT_FALSE(field->isEditing());
      ASSERT_EQ(recorder()->route()->name(), kLongName);
    }
  }
  void turn(DeviceOrientation orientation) {
    app->device().setOrientation(orientation);
    app->attemptRotationToDeviceOrientation();
    settle();
    delegate->window()->layoutIfNeeded();
  }
  std::shared_ptr<korvane::PausedTripPulleyViewController> sheet() {
    return std::dynamic_pointer_cast<korvane::PausedTripPulleyViewController>(
        container()->pausedRoutePulley());
  }
  Rect inWindow(const platform::View& view) {
    return view.convert(view.bounds(), delegate->window().get());
  }
  void tapCentre(const platform::View& view) {
    delegate->window()->tap(inWindow(view).center());
    settle();
  }
  /// The band the open sheet may leave above it: the status bar's, upright only.
  double statusBand() {
    const Rect w = delegate->window()->bounds();
    return w.width() < w.height() ? delegate->window()->safeAreaInsets().top : 0;
  }
  /// Every control and label of the trip tab under the sheet that is visible in the window.
  void visibleLeaves(const platform::View& view, std::vector<const platform::View*>& out) {
    if (view.isHidden() || view.alpha() <= 0) return;
    if (dynamic_cast<const platform::Control*>(&view) ||
        dynamic_cast<const platform::Label*>(&view)) {
      out.push_back(&view);
      return;
    }
    for (const auto& child : view.subviews()) visibleLeaves(*child, out);
  }
};

// The open sheet against the window: edge to edge, leaving upright only the status bar's band,
// and no control or text of the screen under it cut by its edge.
TEST_P(PausedSheetTurnedTest, TheOpenSheetCoversTheScreenUnderItEdgeToEdge) {
  const SheetCase& c = GetParam();
  pauseAndName();
  if (c.side != DeviceOrientation::portrait) turn(c.side);
  const Rect window = delegate->window()->bounds();
  ASSERT_EQ(window.width() > window.height(), c.side != DeviceOrientation::portrait)
      << "the window did not turn";
  auto root = sheet()->view();
  const Rect shown = inWindow(*root);
  EXPECT_NEAR(shown.minX(), window.minX(), kSheetTolerance) << "a strip at the left";
  EXPECT_NEAR(shown.maxX(), window.maxX(), kSheetTolerance) << "a strip at the right";
  EXPECT_NEAR(shown.minY(), window.minY() + statusBand(), kSheetTolerance) << "at the top";
  EXPECT_GE(shown.maxY(), window.maxY() - kSheetTolerance) << "a strip at the foot";

  std::vector<const platform::View*> under;
  for (const auto& view : container()->view()->subviews()) {
    if (view != root) visibleLeaves(*view, under);
  }
  ASSERT_FALSE(under.empty());
  for (const platform::View* view : under) {
    const platform::View& leaf = *view;
    const auto cut = inWindow(leaf).intersection(window);
    if (!cut || cut->width() < 1 || cut->height() < 1) continue;  // off screen
    const auto covered = cut->intersection(shown);
    const bool whole = !covered || covered->width() < kSheetTolerance ||
                       covered->height() < kSheetTolerance ||
                       (std::abs(covered->width() - cut->width()) < kSheetTolerance &&
                        std::abs(covered->height() - cut->height()) < kSheetTolerance);
    EXPECT_TRUE(whole) << typeid(leaf).name() << " at " << cut->x() << "," << cut->y() << " "
                       << cut->width() << "x" << cut->height() << " shows cut by the sheet";
  }

  // Its content keeps clear of the inset on the side the sheet's top edge faces (upright the
  // status bar, turned the sensor housing's side), where the sheet now reaches the edge.
  const Rect inside = inWindow(*sheet()->contentView.lock());
  EXPECT_TRUE(window.insetBy(-kSheetTolerance, -kSheetTolerance).contains(inside));
  const platform::EdgeInsets insets = delegate->window()->safeAreaInsets();
  const platform::Point top =
      root->convert(platform::Point{root->bounds().midX(), 0}, delegate->window().get());
  const struct {
    double distance;   // from the sheet's top edge to this side of the window
    double clearance;  // from the content to this side
    double inset;
  } sides[] = {{top.y - window.minY(), inside.minY() - window.minY(), insets.top},
               {top.x - window.minX(), inside.minX() - window.minX(), insets.left},
               {window.maxX() - top.x, window.maxX() - inside.maxX(), insets.right}};
  const auto faced = std::min_element(
      std::begin(sides), std::end(sides),
      [](const auto& a, const auto& b) { return std::abs(a.distance) < std::abs(b.distance); });
  EXPECT_GE(faced->clearance, faced->inset - kSheetTolerance) << "content under the safe inset";
}

// The name field against its row: as wide as the row but for the ✎ at the row's end, the name
// ending "…" at the row's end at rest and scrolled to the caret within the field while editing.
TEST_P(PausedSheetTurnedTest, TheNameFieldIsLaidOutForItsRowAfterTheTurn) {
  const SheetCase& c = GetParam();
  pauseAndName();
  if (c.side != DeviceOrientation::portrait) turn(c.side);
  auto data = sheet()->dataView.lock();
  auto row = data->routeNameRow.lock();
  auto field = data->routeNameTextField.lock();
  auto edit = data->editButton.lock();
  ASSERT_EQ(field->isEditing(), c.editing) << "the turn kept the editing as it was";
  EXPECT_NEAR(row->bounds().width(), data->bounds().width(), kSheetTolerance)
      << "the row spans the summary";
  const Rect f = field->frame();
  const Rect e = edit->frame();
  EXPECT_NEAR(f.minX(), 0, kSheetTolerance);
  EXPECT_NEAR(e.maxX(), row->bounds().width(), kSheetTolerance) << "the ✎ at the row's end";
  EXPECT_LE(f.maxX(), e.minX() + kSheetTolerance) << "the field runs under the ✎";
  EXPECT_GE(f.width(), row->bounds().width() - e.width() - 8 - kSheetTolerance)
      << "the field keeps a narrower width than its row";

  // The drawn line ends near the ✎, whether with the caret or with "…": within one letter.
  const double letter = 32;  // points: a W at the field's size, and the padding
  const platform::TextField::ShownLine line = field->shownLine();
  ASSERT_EQ(line.layout.lineCount(), 1);
  const Rect b = field->bounds();
  const Rect used = line.layout.usedRect().offsetBy(line.origin.x, line.origin.y);
  if (const auto caret = field->caretRect()) {
    EXPECT_TRUE(b.contains(caret->center())) << "the caret in view";
    EXPECT_GE(field->convert(*caret, row.get()).maxX(), e.minX() - letter)
        << "scrolled to the caret short of the row's end";
  } else {
    EXPECT_TRUE(line.layout.isTruncated()) << "a 50-character name ends with \"…\"";
    EXPECT_LE(used.maxX(), b.maxX() + kSheetTolerance);
    EXPECT_GE(field->convert(used, row.get()).maxX(), e.minX() - letter)
        << "the \"…\" stands short of the row's end";
  }
}

INSTANTIATE_TEST_SUITE_P(DevicesSidesAndEditing, PausedSheetTurnedTest,
                         ::testing::ValuesIn(sheetCases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
}  // namespace shell_test
