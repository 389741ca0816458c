#include <gtest/gtest.h>

#include <utility>

#include "app/kit/localization_key.hpp"
#include "tests/app/modules/active_trip/paused_trip_test_support.hpp"

namespace korvane {
namespace {

using K = LocalizationKey;
using testing::pausedTrip;

class EndTripFlowTest : public ::testing::Test, public testing::PausedSheetHarness {
 protected:
  void pause(int points) {
    recorder->hold(pausedTrip(points), RouteManagerState::suspended);
    sheet->update(*recorder->route());
    sheet->setState(PulleyState::open, Animated::no);
    recorder->calls.clear();
  }
  std::vector<std::string> titles() const { return alert()->actionTitles(); }
  static std::vector<std::string> texts(std::initializer_list<K> keys) {
    std::vector<std::string> out;
    for (K key : keys) out.push_back(localized(key));
    return out;
  }
  // The recorder's calls other than renames, which follow the name field, not the store.
  std::vector<std::string> recorderCalls() const {
    std::vector<std::string> out;
    for (const auto& call : recorder->calls) {
      if (!call.starts_with("rename(")) out.push_back(call);
    }
    return out;
  }
};

TEST_F(EndTripFlowTest, EachPathEndsAsItShould) {
  struct Case {
    const char* path;
    int points;
    std::vector<K> answers;             // answered in turn, from the end actions on
    std::vector<std::string> recorder;  // the recorder calls that follow, in order
    PulleyState sheetAfter;
    std::vector<std::string> events;
  };
  // The user did not touch the name: neither the end nor closing the sheet hands it on (a name
  // being typed is committed before the recorder stops, as the next test shows).
  const Case cases[] = {
      {"save with three points, OK",
       3,
       {K::actionSave, K::actionOK},
       {"stop(keep)"},
       PulleyState::closed,
       {"route_recorded"}},
      {"save with two points, resume",
       2,
       {K::actionSave, K::actionResume},
       {"resume"},
       PulleyState::closed,
       {"alert_no_data_impression", "alert_no_data_resume"}},
      {"save with two points, delete, yes",
       2,
       {K::actionSave, K::actionDelete, K::actionYes},
       {"stop(remove)"},
       PulleyState::closed,
       {"alert_no_data_impression", "alert_no_data_delete", "route_discarded"}},
      {"delete, yes",
       3,
       {K::actionDelete, K::actionYes},
       {"stop(remove)"},
       PulleyState::closed,
       {"route_discarded"}},
      {"cancel the end actions", 3, {K::actionCancel}, {}, PulleyState::open, {}},
      {"save with two points, cancel",
       2,
       {K::actionSave, K::actionCancel},
       {},
       PulleyState::open,
       {"alert_no_data_impression"}},
      {"delete, cancel", 3, {K::actionDelete, K::actionCancel}, {}, PulleyState::open, {}},
      {"save with no points, delete, cancel",
       0,
       {K::actionSave, K::actionDelete, K::actionCancel},
       {},
       PulleyState::open,
       {"alert_no_data_impression", "alert_no_data_delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    analyticsService->clearCalls();
    pause(c.points);
    sheet->showEndActions();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->preferredStyle(), platform::AlertControllerStyle::actionSheet);
    EXPECT_EQ(titles(), texts({K::actionSave, K::actionDelete, K::actionCancel}));
    for (K answer : c.answers) this->answer(answer);
    EXPECT_EQ(alert(), nullptr) << "an alert is left";
    EXPECT_EQ(recorder->calls, c.recorder);
    EXPECT_EQ(sheet->state(), c.sheetAfter);
    EXPECT_EQ(events(), c.events);
    for (const auto& e : analyticsService->events()) {
      if (e.name.rfind("route_", 0) == 0) {
        ASSERT_TRUE(e.parameters.has_value());
        EXPECT_EQ(e.parameters->at("watch"), "off");
      } else {
        EXPECT_FALSE(e.parameters.has_value()) << e.name;
      }
    }
    // A path that changed nothing leaves the trip paused; the next row starts afresh.
    if (c.sheetAfter == PulleyState::open) {
      EXPECT_EQ(recorder->state(), RouteManagerState::suspended);
    }
    recorder->hold(nullptr, RouteManagerState::readyToRecord);
    sheet->setState(PulleyState::closed, Animated::no);
  }
}

TEST_F(EndTripFlowTest, ANameBeingTypedIsSavedWithTheTrip) {
  pause(3);
  auto data = sheet->dataView.lock();
  auto field = data->routeNameTextField.lock();
  data->editActionTapped();
  ASSERT_TRUE(field->isEditing());
  field->insertText(" to the lake");
  sheet->showEndActions();
  answer(K::actionSave);
  answer(K::actionOK);
  ASSERT_GE(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[0], "rename(Morning ride to the lake)");
  EXPECT_EQ(recorder->calls[1], "stop(keep)");
  EXPECT_FALSE(field->isEditing());
}

// Save stores the trip first; what the user reads follows the store's answer.
TEST_F(EndTripFlowTest, SavedIsSaidOnlyOnceTheStoreTookTheTrip) {
  struct Case {
    bool stored;  // the store's answer
    K said;
  };
  for (const Case& c :
       {Case{true, K::alertSuccessfullySavedRoute}, Case{false, K::alertUnableSaveRoute}}) {
    SCOPED_TRACE(c.stored ? "stored" : "refused");
    analyticsService->clearCalls();
    pause(3);
    recorder->storeAnswersLater = true;
    sheet->showEndActions();
    answer(K::actionSave);
    EXPECT_EQ(recorderCalls(), (std::vector<std::string>{"stop(keep)"}));
    EXPECT_EQ(alert(), nullptr) << "nothing is said before the store answered";
    EXPECT_EQ(events(), (std::vector<std::string>{"route_recorded"}));
    ASSERT_TRUE(recorder->unansweredSave);
    std::exchange(recorder->unansweredSave, nullptr)(c.stored);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), localized(c.said));
    EXPECT_EQ(titles(), texts({K::actionOK}));
    answer(K::actionOK);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(recorderCalls(), (std::vector<std::string>{"stop(keep)"})) << "OK only dismisses";
  }
}

TEST_F(EndTripFlowTest, ASaveTheStoreCannotTakeIsNeverReportedAsSaved) {
  // The store fails already: the save says so at once and the trip stays paused.
  pause(3);
  recorder->storeFailing = true;
  sheet->showEndActions();
  answer(K::actionSave);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->message(), localized(K::alertUnableSaveRoute));
  answer(K::actionOK);
  EXPECT_TRUE(recorderCalls().empty());
  EXPECT_EQ(recorder->state(), RouteManagerState::suspended);

  // The store fails as the trip is written: that is said, and never "saved".
  recorder->storeFailing = false;
  recorder->savesSucceed = false;
  sheet->showEndActions();
  answer(K::actionSave);
  EXPECT_EQ(recorderCalls(), (std::vector<std::string>{"stop(keep)"}));
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->message(), localized(K::alertUnableSaveRoute));
}

TEST_F(EndTripFlowTest, TheDeleteConfirmationListsCancelFirst) {
  pause(3);
  sheet->showEndActions();
  answer(K::actionDelete);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->message(), localized(K::alertDeleteRouteTitle));
  EXPECT_EQ(titles(), texts({K::actionCancel, K::actionYes}));
  EXPECT_EQ(alert()->actions()[0]->style(), platform::AlertActionStyle::cancel);
}

TEST_F(EndTripFlowTest, AStaleConfirmationChangesNothing) {
  struct Case {
    const char* what;
    int points;             // of the paused trip
    std::vector<K> before;  // answers given while the trip is still paused
    K confirm;              // the answer given after the trip was ended elsewhere
    bool replaced;          // a new trip is paused by then (else none is left)
  };
  const Case cases[] = {
      {"not-enough-data alert after the trip ended", 2, {K::actionSave}, K::actionResume, false},
      {"delete confirmation after the trip ended", 3, {K::actionDelete}, K::actionYes, false},
      {"delete confirmation after another trip was paused",
       3,
       {K::actionDelete},
       K::actionYes,
       true},
      {"end actions after the trip ended", 3, {}, K::actionDelete, false},
      {"save after another trip was paused", 3, {}, K::actionSave, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pause(c.points);
    sheet->showEndActions();
    for (K answer : c.before) this->answer(answer);
    // The watch ends the trip (and, in one row, a new one is started and paused).
    recorder->hold(c.replaced ? pausedTrip(5, 800000100) : nullptr,
                   c.replaced ? RouteManagerState::suspended : RouteManagerState::readyToRecord);
    recorder->calls.clear();
    analyticsService->clearCalls();
    answer(c.confirm);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(sheet->state(), PulleyState::open);
    sheet->setState(PulleyState::closed, Animated::no);
  }
}

TEST_F(EndTripFlowTest, NoEndActionsWithoutAPausedTrip) {
  recorder->hold(pausedTrip(3), RouteManagerState::recording);
  sheet->showEndActions();
  EXPECT_EQ(alert(), nullptr);
  recorder->hold(nullptr, RouteManagerState::readyToRecord);
  sheet->showEndActions();
  EXPECT_EQ(alert(), nullptr);
}

}  // namespace
}  // namespace korvane
