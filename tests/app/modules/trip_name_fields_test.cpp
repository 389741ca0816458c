// Every field that names a trip keeps the trip name's limit, typed, pasted and mended, and shows
// a long name readable and whole where it stands: on one line within its field or bar, in light
// and dark, showing that it goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/kit/decorators.hpp"
#include "app/kit/styles.hpp"
#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"
#include "app/modules/active_trip/phone/paused_data_view.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/color_contrast.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/text_field.hpp"
#include "tests/app/modules/saved_trip/saved_trip_fixture.hpp"
#include "tests/support/render_folder.hpp"

namespace korvane {
namespace {

/// A name field as its screen sets it up, editing; `owner` keeps its delegate alive.
struct NameField {
  // Type-erased so that one struct can hold a view or a screen; shared_ptr<void> still destroys
  // the object through its real type.
  std::shared_ptr<void> owner;
  std::shared_ptr<platform::TextField> field;
};

NameField pausedSheetField() {
  auto view = PausedDataView::create(platform::Rect::make(0, 0, 358, 560));
  // Starts the renaming. The test asserts that the field is editing before it types anything.
  view->editActionTapped();
  // The view holds the field only weakly here, so lock() hands out a shared pointer, and `view`
  // goes along as the owner.
  return {view, view->routeNameTextField.lock()};
}

NameField tabletTripField() {
  auto panel = TripSpeedometerView::create(platform::Rect::make(0, 0, 380, 700));
  panel->editNameAction();
  return {panel, panel->accessoryTextField()};
}

/// The rename alert's field: the screen is its delegate.
template <typename Screen>
NameField renameField() {
  // No alert is shown: a bare text field gets the screen as its delegate, which is enough to run
  // the screen's own check on typed text. The cast picks the delegate base out of the screen type.
  auto screen = std::make_shared<Screen>();
  auto field = std::make_shared<platform::TextField>();
  field->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(screen));
  field->becomeFirstResponder();
  return {screen, field};
}

// Runs the same edits on each field: one character at a time up to the limit, pastes that end just
// over and just at it, and a deletion from a name already too long. insertText() and
// deleteBackward() report whether the edit was taken, and text() shows that a refused edit left
// nothing behind.
TEST(TripNameFields, EveryFieldRefusesThe51stCharacterAndLongPastesAndLetsALongNameShrink) {
  // Declared first, so it outlives the views and screens made in the loop.
  platform::testing::TaskEnvironment env;
  struct Row {
    const char* field;
    std::function<NameField()> make;
  };
  const Row rows[] = {
      {"the paused sheet's name", pausedSheetField},
      {"the tablet trip screen's name", tabletTripField},
      {"the saved trip's rename", renameField<SavedTripInfoViewController>},
      {"the tablet saved trip's rename", renameField<SavedTripInfoPadViewController>},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    // Held for the whole round: dropping `owner` would take the delegate away, and with it the
    // limit under test.
    const NameField name = row.make();
    platform::TextField& field = *name.field;
    ASSERT_TRUE(field.isEditing());

    // setText() puts text in without asking for the limit, as the 60 characters further down rely
    // on; only the edits after it are checked.
    field.setText(std::string(49, 'a'));
    EXPECT_TRUE(field.insertText("b")) << "the 50th character";
    EXPECT_FALSE(field.insertText("c")) << "the 51st character";
    EXPECT_EQ(field.text(), std::string(49, 'a') + "b");

    field.setText(std::string(45, 'a'));
    // 45 + 6 = 51 is one too many, while "paste" below makes 45 + 5 = 50 and fits exactly.
    EXPECT_FALSE(field.insertText("pasted")) << "a paste that would end at 51";
    EXPECT_EQ(field.text(), std::string(45, 'a')) << "refused whole, nothing cut";
    EXPECT_TRUE(field.insertText("paste"));

    field.setText(std::string(60, 'a'));  // stored by an earlier build
    // 59 is still over 50, yet the deletion must pass; otherwise a name that is too long could
    // never be shortened. The insertion after it must fail, as it makes the name longer again.
    EXPECT_TRUE(field.deleteBackward());
    EXPECT_EQ(field.text(), std::string(59, 'a'));
    EXPECT_FALSE(field.insertText("b")) << "mended only towards the limit";
  }
}

// --- how a long name shows ---

/// Where a name shows.
enum class NameShown { tabletTripField, pausedSheet, renameAlert, tabletTitle };

std::string nameOf(NameShown shown) {
  switch (shown) {
    case NameShown::tabletTripField:
      return "TabletTripField";
    case NameShown::pausedSheet:
      return "PausedSheet";
    case NameShown::renameAlert:
      return "RenameAlert";
    case NameShown::tabletTitle:
      return "TabletTitle";
  }
  return "";
}

// Names as long as a trip's may be: one word, and words.
const char* const kLongNames[] = {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                                  "SONNTAGSFAHRT ÜBER DEN GOTTHARDPASS ZU OMA, TEIL 2"};

// Runs once for each place a name shows. The parameter picks the device in SetUp() and the branch
// in the test body; the helpers open a trip, draw the window and measure what was drawn.
class LongNameTest : public saved_trip_test::SavedTripTest,
                     public ::testing::WithParamInterface<NameShown> {
 protected:
  void SetUp() override {
    // Decided before openTripLog(), so that the log opens with the right device profile.
    const bool tablet =
        GetParam() == NameShown::tabletTripField || GetParam() == NameShown::tabletTitle;
    profile = tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone();
    openTripLog();
    NavigationDecorator::decorate(*navigation->navigationBar(),
                                  sharedNavigationBarStyle(screenEnvironment->idiom),
                                  *screenEnvironment->screen);
  }

  /// The saved-trip screen of a trip named `name`, opened from the log.
  std::shared_ptr<SavedTripInfoViewController> openTripNamed(const std::string& name) {
    trip_ = saved_trip_test::savedTrip(saved_trip_test::kSavedTripStart);
    // Named before it is saved, so the stored trip and the screen opened from it carry the long
    // name.
    trip_->setName(name);
    save({trip_});
    return details(headerOf(trip_));
  }
  /// Back to the log, and the trip opened last deleted.
  void closeTrip() {
    // The screen leaves before its trip is deleted, and the wait lets the deletion finish, so the
    // next name or style starts without this trip. Needs an openTripNamed() before it, which sets
    // `trip_`.
    navigation->popToRootViewController(false);
    routesService->remove(trip_);
    waitForStore();
  }

  /// The window drawn as it stands now, kept in the render folder as `name`.
  std::shared_ptr<const platform::Image> shoot(const std::string& name) {
    // Pending work runs first, as it may still change the layout; only then is the window laid out
    // and drawn.
    settle();
    window->layoutIfNeeded();
    auto shot = platform::Renderer::render(*window);
    EXPECT_TRUE(shot->writePNG(renders.path() / (name + ".png"))) << name;
    return shot;
  }

  /// The contrast of the text drawn in `area` of `view` against its ground: the ground is the
  /// commonest pixel there, the text the pixel that stands out most from it.
  double textContrast(const platform::Image& shot, const platform::View& view,
                      const platform::Rect& area) const {
    std::map<std::tuple<double, double, double>, int> counts;
    std::vector<platform::Color> pixels;
    const double scale = shot.scale();
    // The shot is of the whole window in pixels, so the area is moved to window coordinates and
    // multiplied by the scale.
    const platform::Rect onWindow = view.convert(area, window.get());
    // Pixels the area covers only partly are counted too: at scale 3, an edge from 10.5 to 20.5
    // gives 31.5 to 61.5, so rows 31 to 61 are read.
    for (int y = static_cast<int>(onWindow.minY() * scale); y < onWindow.maxY() * scale; ++y) {
      for (int x = static_cast<int>(onWindow.minX() * scale); x < onWindow.maxX() * scale; ++x) {
        const platform::Color c = shot.pixel(x, y);
        pixels.push_back(c);
        ++counts[{c.red, c.green, c.blue}];
      }
    }
    // Contrast ratios start at 1, so 0 marks an area without pixels; max_element would have
    // nothing to return for it.
    if (pixels.empty()) return 0;
    const auto commonest =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto& [r, g, b] = commonest->first;
    const platform::Color ground{r, g, b, 1};
    double strongest = 1;
    // The strongest pixel counts, not the average, because smoothed glyph edges blend into the
    // ground and would pull the figure down.
    for (const auto& c : pixels)
      strongest = std::max(strongest, platform::contrastRatio(c, ground));
    return strongest;
  }

  /// A field showing `name`: on one line within its bounds, readable, with the caret in view
  /// after the last character while editing, and cut with an ellipsis otherwise.
  void expectWholeLine(const platform::TextField& field, const std::string& shotName) {
    auto shot = shoot(shotName);
    const platform::Rect b = field.bounds();
    const platform::TextField::ShownLine line = field.shownLine();
    EXPECT_EQ(line.layout.lineCount(), 1);
    // Must not be 0: `length - 1` below is unsigned and would wrap around. For a 50-character name
    // the last character is the range {49, 1}.
    const std::size_t length = line.layout.text().length();
    // The presence of a caret tells the two states apart, so callers choose the check by starting
    // the editing or not.
    if (const auto caret = field.caretRect()) {
      EXPECT_TRUE(b.contains(caret->center())) << "the caret in view";
      // The layout measures from its own origin; adding the line's origin gives field coordinates,
      // which also accounts for a line shifted to keep its end in view.
      const platform::Rect last =
          line.layout.boundingRect({length - 1, 1}).offsetBy(line.origin.x, line.origin.y);
      EXPECT_GE(last.minX(), b.minX());
      EXPECT_LE(last.maxX(), b.maxX()) << "the last character typed shows";
    } else {
      EXPECT_TRUE(line.layout.isTruncated()) << "ends with an ellipsis";
      const platform::Rect used = line.layout.usedRect().offsetBy(line.origin.x, line.origin.y);
      EXPECT_GE(used.minX(), b.minX());
      EXPECT_LE(used.maxX(), b.maxX());
    }
    // A line being edited may run out of the field, so only the part inside the bounds is sampled.
    // With no overlap the rect is empty and holds no text to pass the contrast check.
    const platform::Rect inked = line.layout.usedRect()
                                     .offsetBy(line.origin.x, line.origin.y)
                                     .intersection(b)
                                     .value_or(platform::Rect::zero());
    EXPECT_GE(textContrast(*shot, field, inked), platform::kReadableTextContrast) << "readable";
  }

  testing_support::RenderFolder renders{"long-names"};
  trellium::RoutePtr trip_;
};

TEST_P(LongNameTest, StaysOnOneLineWithinItsPlaceReadableAndShowsThatItGoesOn) {
  for (const std::string name : kLongNames) {
    // Counted in UTF-16 units, not bytes: the Ü takes two bytes in UTF-8, so the second name is 51
    // bytes long but 50 units.
    ASSERT_EQ(platform::utf16FromUtf8(name).size(), 50u);
    for (const auto style :
         {platform::UserInterfaceStyle::light, platform::UserInterfaceStyle::dark}) {
      const std::string look = style == platform::UserInterfaceStyle::dark ? "dark" : "light";
      SCOPED_TRACE(name + ", " + look);
      // Set before the branch below builds its views, so they are created in the style being
      // tested.
      screenEnvironment->setStyle(style);
      // The second byte tells the names apart: 'W' in the first, 'O' in the second. A file is then
      // called, for example, long-name-PausedSheet-ws-dark-editing.png.
      const std::string shot =
          "long-name-" + nameOf(GetParam()) + "-" + (name[1] == 'W' ? "ws" : "words") + "-" + look;
      switch (GetParam()) {
        case NameShown::tabletTripField: {
          // Renamed while paused: the field stands over the name row as the user types.
          auto panel = TripSpeedometerView::create(platform::Rect::make(20, 80, 380, 700));
          window->addSubview(panel);
          panel->layoutIfNeeded();
          panel->editNameAction();
          auto field = panel->accessoryTextField();
          // Emptied and then inserted in one go, so the name passes the limit check as a paste of
          // exactly 50 and the caret ends up after its last character.
          field->setText("");
          ASSERT_TRUE(field->insertText(name));
          expectWholeLine(*field, shot + "-editing");
          panel->removeFromSuperview();
          break;
        }
        case NameShown::pausedSheet: {
          auto sheet = platform::View::create(platform::Rect::make(0, 300, 390, 500));
          // The contrast is measured against the drawn ground, so the panel needs the sheet's
          // colour behind it.
          sheet->setBackgroundColor(PausedDataView::kSheetColor);
          auto panel = PausedDataView::create(platform::Rect::make(16, 20, 358, 420));
          sheet->addSubview(panel);
          window->addSubview(sheet);
          PausedDataView::Model model;
          model.name = name;
          panel->update(model, 844);
          auto field = panel->routeNameTextField.lock();
          // Shot before editing starts, when the ellipsis is expected; the second shot, after the
          // edit action, expects the caret instead.
          expectWholeLine(*field, shot);
          panel->editActionTapped();
          expectWholeLine(*field, shot + "-editing");
          sheet->removeFromSuperview();
          break;
        }
        case NameShown::renameAlert: {
          auto screen = openTripNamed(name);
          ASSERT_TRUE(screen);
          screen->showRenameAlert();
          settle();
          ASSERT_TRUE(alert());
          auto field = alert()->textFields().front();
          expectWholeLine(*field, shot);
          field->becomeFirstResponder();
          expectWholeLine(*field, shot + "-editing");
          // Cancelled, so the alert is answered before closeTrip() leaves the screen under it.
          answer("Action__Cancel");
          closeTrip();
          break;
        }
        case NameShown::tabletTitle: {
          auto screen = openTripNamed(name);
          ASSERT_TRUE(screen);
          auto image = shoot(shot);
          const auto& bar = *navigation->navigationBar();
          const platform::Rect title = bar.titleFrame();
          ASSERT_TRUE(bar.backButton());
          const auto more = screen->navigationItem()->rightBarButtonItem()->view();
          EXPECT_GE(title.minX(), bar.backButton()->frame().maxX()) << "right of ‹ Back";
          EXPECT_LE(title.maxX(), more->frame().minX()) << "left of the more button";
          // Compares the title's frame with the width the whole name would need in the same font;
          // a narrower frame means the name was shortened.
          EXPECT_LT(title.width(),
                    measureText(name, *bar.currentAppearance().titleTextAttributes.font).width)
              << "cut: it ends with an ellipsis";
          EXPECT_GE(textContrast(*image, bar, title), platform::kReadableTextContrast);
          closeTrip();
          break;
        }
      }
    }
  }
}

// The last argument names each case after its place, as in
// EveryNameField/LongNameTest.…/PausedSheet. GoogleTest wants these names unique and made of
// letters, digits and underscores, so nameOf() must keep to that.
INSTANTIATE_TEST_SUITE_P(EveryNameField, LongNameTest,
                         ::testing::Values(NameShown::tabletTripField, NameShown::pausedSheet,
                                           NameShown::renameAlert, NameShown::tabletTitle),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace korvane
