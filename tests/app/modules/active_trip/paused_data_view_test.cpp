/*
 * Tests the panel of a paused trip by itself, in a bare window and without the app around it. The
 * fixture fills it from a model of finished texts and collects the names it hands on. The tests
 * then change the row axis, the screen side, the edit or the number of hidden rows and read the
 * views back. Text sizes are read after a new update(), so a test that changes the axis has to
 * call it again.
 */
#include "app/modules/active_trip/phone/paused_data_view.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/localization_key.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace korvane {
namespace {

class PausedDataViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::Window::create(platform::Rect::make(0, 0, 390, 600));
    view = PausedDataView::create(platform::Rect::make(0, 0, 358, 560));
    window->addSubview(view);
    window->makeKeyAndVisible();
    // Connected before the first update(), so a name handed on by merely filling the panel would
    // be noticed too.
    view->nameUpdatedBlock = [this](const std::string& name) { names.push_back(name); };
    view->update(model, kPhoneSide);
  }
  // Takes the font of the first character, which belongs to the number.
  double valueSize(const std::weak_ptr<DataViewCell>& cell) {
    return cell.lock()->value().attributes(0).font->pointSize();
  }
  // Takes the font of the last character, which belongs to the unit: the m in 12.3km. The value
  // must not be empty, or there is no last character.
  double unitSize(const std::weak_ptr<DataViewCell>& cell) {
    const auto value = cell.lock()->value();
    return value.attributes(value.length() - 1).font->pointSize();
  }

  static constexpr double kPhoneSide = 844;  // points: the phone's longer side
  // Declared before the window and the view, so it is destroyed after them.
  platform::testing::TaskEnvironment env;
  // The second text is the default name, which the name field shows as its placeholder.
  PausedDataView::Model model{
      "Lake loop", "14 Dec 2026 Morning", "1h2m5s", "12.3km", "45.6km/h", "120.0m", "30.1km/h",
      "110.0m"};
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<PausedDataView> view;
  std::vector<std::string> names;
};

TEST_F(PausedDataViewTest, TitlesAndValues) {
  EXPECT_EQ(view->routeNameTitle.lock()->text(),
            localized(LocalizationKey::dataCellRouteNameTitle));
  EXPECT_EQ(view->maxAltitudeCell.lock()->title(),
            localized(LocalizationKey::dataCellMaxAltitudeTitle));
  EXPECT_EQ(view->routeNameTextField.lock()->text(), "Lake loop");
  EXPECT_EQ(view->routeNameTextField.lock()->placeholder(), "14 Dec 2026 Morning");
  EXPECT_EQ(view->distanceCell.lock()->value().string(), "12.3km");
  EXPECT_EQ(view->avgAltitudeCell.lock()->value().string(), "110.0m");
}

TEST_F(PausedDataViewTest, TheFirstRowIsLargerWhileItStandsVertically) {
  // Sizes pass through the screen scaling of the value texts (a 844-point phone keeps them).
  view->switchableAxisRow.lock()->setAxis(platform::LayoutAxis::vertical);
  view->update(model, kPhoneSide);
  EXPECT_DOUBLE_EQ(valueSize(view->timeSummaryCell), 38);
  EXPECT_DOUBLE_EQ(unitSize(view->distanceCell), 18);
  EXPECT_DOUBLE_EQ(valueSize(view->maxSpeedCell), 28);
  EXPECT_DOUBLE_EQ(unitSize(view->avgSpeedCell), 14);
  view->switchableAxisRow.lock()->setAxis(platform::LayoutAxis::horizontal);
  view->update(model, kPhoneSide);
  // Standing, the first row had 38 and 18; lying, it has the 28 and 14 that the other rows keep
  // throughout.
  EXPECT_DOUBLE_EQ(valueSize(view->timeSummaryCell), 28);
  EXPECT_DOUBLE_EQ(unitSize(view->distanceCell), 14);
  // On the classic phone's 667 points they shrink by 667 / 812.
  view->update(model, 667);
  // This makes 23 points, and 11.5 for the unit below. The scale never enlarges here: 844 is more
  // than 812, yet the sizes above stay at 28 and 14.
  EXPECT_DOUBLE_EQ(valueSize(view->timeSummaryCell), 28 * 667 / 812.0);
  EXPECT_DOUBLE_EQ(unitSize(view->distanceCell), 14 * 667 / 812.0);
}

TEST_F(PausedDataViewTest, ClearingTheNameAndReturningShowsTheDefaultName) {
  auto field = view->routeNameTextField.lock();
  view->editActionTapped();
  ASSERT_TRUE(field->isEditing());
  while (!field->text().empty()) field->deleteBackward();
  EXPECT_FALSE(view->shouldReturn(*field));
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(field->text(), "14 Dec 2026 Morning");
  // The field shows the default name again, but the callback gets the empty text, so the receiver
  // can tell a cleared name from a typed one.
  EXPECT_EQ(names, (std::vector<std::string>{""}));
  // An edit the user began reports once, also without a change.
  EXPECT_TRUE(view->endEditing(true));
  EXPECT_EQ(names, (std::vector<std::string>{""}));
  view->editActionTapped();
  EXPECT_TRUE(view->endEditing(true));
  // The second edit changed nothing and still reports, with the text the field was showing.
  EXPECT_EQ(names, (std::vector<std::string>{"", "14 Dec 2026 Morning"}));
}

// The sheet ends editing whenever it closes: a name the user did not edit stays where it is, or
// a trip brought back at launch, whose sheet was never filled, would lose its name.
TEST_F(PausedDataViewTest, EndingEditingTheUserDidNotBeginHandsNothingOn) {
  struct Row {
    const char* way;
    std::function<std::shared_ptr<PausedDataView>()> panel;
  };
  // The last row shows that filling the panel again drops an open edit: the typed words are not
  // handed on afterwards.
  const Row rows[] = {
      {"never filled, as at launch", [] { return PausedDataView::create(); }},
      {"filled", [this] { return view; }},
      {"typed in, then filled again",
       [this] {
         view->editActionTapped();
         view->routeNameTextField.lock()->insertText(" and back");
         view->update(model, kPhoneSide);
         return view;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    // Emptied before the panel is prepared, so a name handed on during the refill counts as a
    // failure as well.
    names.clear();
    auto panel = row.panel();
    panel->nameUpdatedBlock = [this](const std::string& name) { names.push_back(name); };
    EXPECT_TRUE(panel->endEditing(true));
    EXPECT_TRUE(names.empty());
  }
}

TEST_F(PausedDataViewTest, HidingTheLastRows) {
  const auto hidden = [this] {
    std::vector<bool> out;
    for (const auto& row : view->infoRows) out.push_back(row.lock()->isHidden());
    return out;
  };
  // The count sets the state of all three rows and does not add to the last call: 2 leaves the
  // first visible, 0 shows them all again, and 7, more than there are, hides the three.
  view->hideLastRows(2);
  EXPECT_EQ(hidden(), (std::vector<bool>{false, true, true}));
  view->hideLastRows(0);
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false}));
  view->hideLastRows(7);
  EXPECT_EQ(hidden(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace korvane
