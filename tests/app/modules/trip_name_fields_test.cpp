// Every field that names a trip keeps the trip name's limit, typed, pasted and mended.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"
#include "app/modules/active_trip/phone/paused_data_view.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/text_field.hpp"

namespace korvane {
namespace {

/// A name field as its screen sets it up, editing; `owner` keeps its delegate alive.
struct NameField {
  std::shared_ptr<void> owner;
  std::shared_ptr<platform::TextField> field;
};

NameField pausedSheetField() {
  auto view = PausedDataView::create(platform::Rect::make(0, 0, 358, 560));
  view->editActionTapped();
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
  auto screen = std::make_shared<Screen>();
  auto field = std::make_shared<platform::TextField>();
  field->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(screen));
  field->becomeFirstResponder();
  return {screen, field};
}

TEST(TripNameFields, EveryFieldRefusesThe51stCharacterAndLongPastesAndLetsALongNameShrink) {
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
    const NameField name = row.make();
    platform::TextField& field = *name.field;
    ASSERT_TRUE(field.isEditing());

    field.setText(std::string(49, 'a'));
    EXPECT_TRUE(field.insertText("b")) << "the 50th character";
    EXPECT_FALSE(field.insertText("c")) << "the 51st character";
    EXPECT_EQ(field.text(), std::string(49, 'a') + "b");

    field.setText(std::string(45, 'a'));
    EXPECT_FALSE(field.insertText("pasted")) << "a paste that would end at 51";
    EXPECT_EQ(field.text(), std::string(45, 'a')) << "refused whole, nothing cut";
    EXPECT_TRUE(field.insertText("paste"));

    field.setText(std::string(60, 'a'));  // stored by an earlier build
    EXPECT_TRUE(field.deleteBackward());
    EXPECT_EQ(field.text(), std::string(59, 'a'));
    EXPECT_FALSE(field.insertText("b")) << "mended only towards the limit";
  }
}

}  // namespace
}  // namespace korvane
