// Ending a paused trip in the running app, on the phone (the paused-trip sheet) and on the
// tablet (the trip screen): one flow, so each table runs on both devices. The store's file layer
// fails on demand, as a full disk does. The name the user gives a trip on either device stays
// with it when the app is stopped and launched again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/bridge/watch_session.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "platform/localization/localization.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "platform/ui/text_field.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace shell_test {
namespace {

using korvane::RouteManagerState;
using platform::ControlEvent;

enum class Device { phone, tablet };

struct EndCase {
  const char* name;
  int recordedSeconds;      // of the sample drive, before the pause
  bool storeRemovedMidway;  // the store's file is removed half way through the recording
  // Before the answer of that index: the disk fills, or the watch saves the trip (ending it
  // elsewhere while an alert of the flow is open).
  std::optional<std::size_t> diskFullBefore;
  std::optional<std::size_t> watchSavesBefore;
  std::vector<const char*> answers;  // given in turn, from the end actions on
  std::vector<const char*> alerts;   // the text of each alert answered; "" for the end actions
  RouteManagerState after;           // the recorder afterwards
  bool listed;                       // the saved list holds the trip
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}
void PrintTo(Device device, std::ostream* out) {
  *out << (device == Device::phone ? "phone" : "tablet");
}

const EndCase kCases[] = {
    {"enough points",
     30,
     false,
     {},
     {},
     {"Action__Save", "Action__OK"},
     {"", "Alert__SuccessfullySavedRoute"},
     RouteManagerState::readyToRecord,
     true},
    {"two points",
     0,
     false,
     {},
     {},
     {"Action__Save", "Action__Delete", "Action__Yes"},
     {"", "Alert__NotEnoughData", "Alert__DeleteRouteTitle"},
     RouteManagerState::readyToRecord,
     false},
    {"store failing",
     30,
     true,
     {},
     {},
     {"Action__Save", "Action__OK"},
     {"", "Alert__UnableSaveRoute"},
     RouteManagerState::suspended,
     false},
    // The store works when the user saves and fails as the trip is written: never "saved", and
    // the store's own alert (recording goes on in memory) is not said of a trip no longer
    // recorded.
    {"store failing as the trip is saved",
     30,
     false,
     0,
     {},
     {"Action__Save", "Action__OK"},
     {"", "Alert__UnableSaveRoute"},
     RouteManagerState::suspended,  // a save that fails keeps the trip paused
     false},
    {"trip ended elsewhere while the end actions are open",
     30,
     false,
     {},
     0,
     {"Action__Save"},
     {""},
     RouteManagerState::readyToRecord,
     true},
    {"trip ended elsewhere while the saved alert is open",
     30,
     false,
     {},
     1,
     {"Action__Save", "Action__OK"},
     {"", "Alert__SuccessfullySavedRoute"},
     RouteManagerState::readyToRecord,
     true},
};

using korvane::testing_support::FaultyDisk;

/// The app on one device, replaying the sample drive.
class EndTripOnDevice : public FaultyDisk, public ShellFixture {
 protected:
  explicit EndTripOnDevice(Device device) : device_(device) {
    if (device == Device::tablet) profile = platform::DeviceProfile::tablet();
    replay = platform::makeReplaySourceForFile(
        std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx", env.runLoop());
  }
  Device device() const { return device_; }

  std::shared_ptr<korvane::TripViewController> padScreen() {
    auto tabs = std::dynamic_pointer_cast<platform::TabBarController>(
        delegate->window()->rootViewController());
    for (const auto& tab : tabs->viewControllers()) {
      if (auto found = std::dynamic_pointer_cast<korvane::TripViewController>(tab)) return found;
    }
    return nullptr;
  }
  std::shared_ptr<korvane::PausedTripPulleyViewController> sheet() {
    return std::dynamic_pointer_cast<korvane::PausedTripPulleyViewController>(
        container()->pausedRoutePulley());
  }
  /// The start, pause and resume button of the device.
  void tapStartButton() {
    if (device() == Device::phone) {
      container()->bottomPanelDidTapStartButton();
    } else {
      padScreen()->speedometerView.lock()->startButton.lock()->sendActions(
          ControlEvent::touchUpInside);
    }
    settle();
  }
  /// The end button of the device: the sheet's on the phone, the panel's on the tablet.
  void tapEndButton() {
    const auto end = device() == Device::phone
                         ? sheet()->endButton.lock()
                         : padScreen()->speedometerView.lock()->endButton.lock();
    ASSERT_TRUE(end);
    ASSERT_FALSE(end->isHidden());
    end->sendActions(ControlEvent::touchUpInside);
    settle();
  }
  /// The device's name field of the paused trip, editing: the sheet's on the phone, the one over
  /// the panel's name row on the tablet.
  std::shared_ptr<platform::TextField> editName() {
    if (device() == Device::phone) {
      auto data = sheet()->dataView.lock();
      data->editActionTapped();
      return data->routeNameTextField.lock();
    }
    auto panel = padScreen()->speedometerView.lock();
    panel->editNameAction();
    return panel->accessoryTextField();
  }
  /// The name the paused trip's screen shows.
  std::string shownName() {
    return device() == Device::phone
               ? sheet()->dataView.lock()->routeNameTextField.lock()->text()
               : padScreen()->speedometerView.lock()->routeNameValueLabel.lock()->text();
  }
  /// What the store's write-failure alert says of a full disk.
  static std::optional<std::string> storeWriteFailedMessage() {
    platform::StoreError full;
    full.sqliteCode = SQLITE_FULL;
    return korvane::makeStoreWriteFailedAlert(full)->message();
  }
  /// Answers the store's alert of a failed write or of a file changed under the app, if one
  /// shows.
  void dismissStoreAlert() {
    const auto shown = alert();
    if (shown &&
        (shown->alertTitle() == platform::localizedString("Alert__StoreWriteFailedTitle") ||
         shown->alertTitle() == platform::localizedString("Alert__StoreDamagedTitle"))) {
      answer("Action__OK");
    }
  }
  bool isListed(std::uint64_t routeID) {
    finishWrites();
    const auto& routes = routesService()->routes();
    const auto n = std::count_if(routes.begin(), routes.end(),
                                 [&](const auto& route) { return route->routeID() == routeID; });
    EXPECT_LE(n, 1) << "listed once at most";
    return n > 0;
  }
  /// The text of the alert on screen ("" for an action sheet), or nothing.
  std::optional<std::string> shownText() {
    const auto shown = alert();
    if (!shown) return std::nullopt;
    return shown->preferredStyle() == platform::AlertControllerStyle::actionSheet
               ? ""
               : shown->message().value_or("(no message)");
  }
  /// The texts of `keys` as the alerts show them: "" is the end actions' sheet.
  static std::vector<std::string> alertTexts(const std::vector<const char*>& keys) {
    std::vector<std::string> texts;
    for (const std::string key : keys)
      texts.push_back(key.empty() ? "" : platform::localizedString(key));
    return texts;
  }

 private:
  Device device_;
};

class EndTripOnEachDeviceTest : public EndTripOnDevice,
                                public ::testing::WithParamInterface<std::tuple<Device, EndCase>> {
 protected:
  EndTripOnEachDeviceTest() : EndTripOnDevice(std::get<0>(GetParam())) {}
};

TEST_P(EndTripOnEachDeviceTest, TheAlertsTheRecorderAndTheSavedList) {
  const EndCase& c = std::get<1>(GetParam());
  launchToTabs();
  tapStartButton();
  ASSERT_EQ(recorder()->state(), RouteManagerState::recording);
  for (int second = 0; second < c.recordedSeconds; ++second) {
    if (c.storeRemovedMidway && second == c.recordedSeconds / 2) {
      finishWrites();  // the points so far are stored; the next write finds the file gone
      std::filesystem::remove(folder / "Documents" / "TrackedRoutes.sqlite");
    }
    env.advance(1);
  }
  finishWrites();
  dismissStoreAlert();
  tapStartButton();
  ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
  const std::uint64_t routeID = recorder()->route()->routeID();
  const std::size_t points = recorder()->route()->locationPointsArray().size();
  ASSERT_EQ(points > 2, c.recordedSeconds > 0) << points << " points";
  EXPECT_EQ(recorder()->isStoreFailing(), c.storeRemovedMidway);

  tapEndButton();
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < c.answers.size(); ++i) {
    if (i > 0) finishWrites();  // what the last answer wrote has been told
    if (i == c.diskFullBefore) disk.failWritesFromNow();
    if (i == c.watchSavesBefore) {
      watchSession()->handle(korvane::WatchCommunicatonMessage::stopRoute(false));
      settle();
    }
    const auto shown = shownText();
    ASSERT_TRUE(shown) << "no alert to answer with " << c.answers[i] << " after " << seen.size();
    seen.push_back(*shown);
    answer(c.answers[i]);
  }
  finishWrites();
  if (const auto left = alert()) ADD_FAILURE() << "an alert is left: " << *left->message();
  EXPECT_EQ(seen, alertTexts(c.alerts));
  EXPECT_EQ(recorder()->state(), c.after);
  // A store that still cannot be written is told as failing, whatever wrote nothing meanwhile.
  const bool storeFails = c.storeRemovedMidway || c.diskFullBefore.has_value();
  EXPECT_EQ(storeProvider()->hasUnresolvedWriteFailure(), storeFails);
  EXPECT_EQ(recorder()->isStoreFailing(), storeFails);
  if (c.after == RouteManagerState::suspended) {
    EXPECT_EQ(recorder()->route()->routeID(), routeID) << "the same trip, kept";
  }
  EXPECT_EQ(isListed(routeID), c.listed);
}

/// "Phone_" or "Tablet_" and the case's name in letters and digits.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<std::tuple<Device, Case>>& info) {
  std::string name = std::get<0>(info.param) == Device::phone ? "Phone_" : "Tablet_";
  for (const char* c = std::get<1>(info.param).name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, EndTripOnEachDeviceTest,
                         ::testing::Combine(::testing::Values(Device::phone, Device::tablet),
                                            ::testing::ValuesIn(kCases)),
                         caseName<EndCase>);

// Save stores the trip, then says what happened, one alert for one outcome; the run ends the way
// the host ends it (the app told it terminates, the store's writes run out, the store closes) and
// the app is launched again on the same folder with room on the disk.
/// When the disk fills, for the rest of the run.
enum class DiskFills {
  never,
  whileRecording,  // ten seconds before the pause
  atSave,          // as the user saves, before the store takes the trip
  onceStored,      // once the trip is stored, before its crash-recovery copy goes
};

struct SaveCase {
  const char* name;
  DiskFills diskFills;
  bool stoppedAfterSave;            // the run is stopped (SIGTERM) right after the answer
  std::vector<const char*> alerts;  // the text of each alert, in order, from the end actions on
  bool lost;                        // the run meant to store something it did not: exit 8
  bool saved;                       // the store holds the trip as saved, and the list shows it
  bool copyLeft;                    // the run leaves the trip's crash-recovery copy
  bool pausedAtNextLaunch;          // the trip comes back paused (else nothing comes back)
  bool whole;                       // with every point recorded (else what the disk took)
};

void PrintTo(const SaveCase& c, std::ostream* out) {
  *out << c.name;
}

const std::vector<const char*> kSaved = {"", "Alert__SuccessfullySavedRoute"};
const std::vector<const char*> kNotSaved = {"", "Alert__UnableSaveRoute"};

// name, disk fills, stopped after save, alerts, lost, saved, copy left, paused next, whole
const SaveCase kSaveCases[] = {
    // The trip comes back paused as it was left, with its pause mark.
    {"disk full while the saved alert would be up", DiskFills::atSave, false, kNotSaved, true,
     false, true, true, true},
    {"stopped after save", DiskFills::never, true, kSaved, false, true, false, false, true},
    {"disk full and stopped after save", DiskFills::atSave, true, kNotSaved, true, false, true,
     true, true},
    // The trip is saved; its copy stays on the full disk, is no loss, and is never offered again.
    {"disk full just after the trip is stored", DiskFills::onceStored, false, kSaved, false, true,
     true, false, true},
    // The store never took the pause's mark, nor the last points: the trip comes back paused
    // all the same, with what the disk took.
    {"disk full while recording, to the end", DiskFills::whileRecording, false, kNotSaved, true,
     false, true, true, false},
};

class SaveOnEachDeviceTest : public EndTripOnDevice,
                             public ::testing::WithParamInterface<std::tuple<Device, SaveCase>> {
 protected:
  SaveOnEachDeviceTest() : EndTripOnDevice(std::get<0>(GetParam())) {}
  /// Whether the saved trips' store holds `routeID`.
  bool savedInStore(std::uint64_t routeID) {
    const auto stored = services().savedStorage->fetchAllRoutes();
    EXPECT_TRUE(stored);
    return stored && std::any_of(stored->begin(), stored->end(),
                                 [&](const auto& route) { return route->routeID() == routeID; });
  }
};

TEST_P(SaveOnEachDeviceTest, TheStoreAnswersBeforeTheAppSaysSo) {
  const SaveCase& c = std::get<1>(GetParam());
  launchToTabs();
  tapStartButton();
  for (int second = 0; second < 30; ++second) {
    if (c.diskFills == DiskFills::whileRecording && second == 20) {
      finishWrites();
      disk.failWritesFromNow();
    }
    env.advance(1);
    // The first failure is told while the trip records, before the user pauses.
    if (c.diskFills == DiskFills::whileRecording && second == 20) finishWrites();
  }
  tapStartButton();
  finishWrites();
  if (c.diskFills == DiskFills::whileRecording) {
    // Told while the trip recorded; answered before the trip is ended.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), storeWriteFailedMessage());
    answer("Action__OK");
  }
  ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
  const std::uint64_t routeID = recorder()->route()->routeID();
  const std::size_t points = recorder()->route()->locationPointsArray().size();
  ASSERT_GT(points, 2u);

  tapEndButton();
  ASSERT_EQ(shownText(), "");
  std::vector<std::string> seen = {""};
  if (c.diskFills == DiskFills::atSave) disk.failWritesFromNow();
  ASSERT_TRUE(alert()->answer(platform::localizedString("Action__Save")));
  if (c.diskFills == DiskFills::onceStored) {
    storeProvider()->waitUntilWritesFinished();  // stored; the app has not heard it yet
    disk.failWritesFromNow();
  }
  if (c.stoppedAfterSave) app->terminate();  // the host's way out: the store's writes run out
  finishWrites();
  if (c.stoppedAfterSave) {
    // A stopped run answers nothing more: what the store holds now is what it leaves.
    EXPECT_EQ(savedInStore(routeID), c.saved);
  }
  while (const auto shown = shownText()) {
    seen.push_back(*shown);
    answer("Action__OK");
  }
  EXPECT_EQ(seen, alertTexts(c.alerts));
  if (!c.stoppedAfterSave) app->terminate();
  finishWrites();
  auto provider = storeProvider();
  EXPECT_EQ(provider->hasLostWrites() || korvane::registeredAs<korvane::RouteRecorder>(
                                             korvane::InjectedValues::routeRecorder)
                                             ->hasWritesWaiting(),
            c.lost);
  EXPECT_EQ(isListed(routeID), c.saved);
  EXPECT_EQ(savedInStore(routeID), c.saved);
  EXPECT_EQ(services().interruptedStorage->route(routeID, korvane::WithPoints::no) != nullptr,
            c.copyLeft)
      << "the crash-recovery copy goes once the trip is saved, where the disk lets it";
  provider->close();
  provider.reset();
  quit();

  disk.heal();  // room again
  launch();
  answer("Action__Accept");  // the head-up display warning
  finishWrites();
  EXPECT_FALSE(alert());
  EXPECT_EQ(recorder()->state(),
            c.pausedAtNextLaunch ? RouteManagerState::suspended : RouteManagerState::readyToRecord);
  EXPECT_EQ(isListed(routeID), c.saved);
  if (c.pausedAtNextLaunch) {
    ASSERT_TRUE(recorder()->route());
    EXPECT_EQ(recorder()->route()->routeID(), routeID);
    const auto& back = recorder()->route()->locationPointsArray();
    if (c.whole) {
      EXPECT_EQ(back.size(), points) << "whole";
    } else {
      EXPECT_LT(back.size(), points) << "what the full disk took";
    }
    ASSERT_FALSE(back.empty());
    EXPECT_TRUE(back.back()->pointType().isStartPause()) << "paused as it was left";
  }
  EXPECT_EQ(services().interruptedStorage->route(routeID, korvane::WithPoints::no) != nullptr,
            !c.saved)
      << "a copy left beside its saved trip is dropped";
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, SaveOnEachDeviceTest,
                         ::testing::Combine(::testing::Values(Device::phone, Device::tablet),
                                            ::testing::ValuesIn(kSaveCases)),
                         caseName<SaveCase>);

// The app is stopped while the trip records or while it is paused, after the user named it.
struct RelaunchCase {
  const char* name;
  bool recordingWhenStopped;
};

void PrintTo(const RelaunchCase& c, std::ostream* out) {
  *out << c.name;
}

const RelaunchCase kRelaunchCases[] = {{"stopped while recording", true},
                                       {"stopped while paused", false}};

class TripNameOverRelaunchTest
    : public EndTripOnDevice,
      public ::testing::WithParamInterface<std::tuple<Device, RelaunchCase>> {
 protected:
  TripNameOverRelaunchTest() : EndTripOnDevice(std::get<0>(GetParam())) {}
};

TEST_P(TripNameOverRelaunchTest, TheUsersNameSurvivesTheLaunchAPauseAndAResume) {
  const RelaunchCase& c = std::get<1>(GetParam());
  const std::string name = "Alps trip";
  launchToTabs();
  tapStartButton();
  env.advance(20);
  tapStartButton();
  ASSERT_EQ(recorder()->state(), RouteManagerState::suspended);
  auto field = editName();
  field->clear();
  ASSERT_TRUE(field->insertText(name));
  field->pressReturn();
  settle();
  ASSERT_EQ(recorder()->route()->name(), name);
  if (c.recordingWhenStopped) {
    tapStartButton();
    env.advance(5);
  }
  finishWrites();
  quit();

  launch();
  answer("Action__Accept");  // the head-up display warning
  finishWrites();
  ASSERT_TRUE(recorder()->route());
  EXPECT_EQ(recorder()->state(),
            c.recordingWhenStopped ? RouteManagerState::recording : RouteManagerState::suspended);
  EXPECT_EQ(recorder()->route()->name(), name) << "brought back with its name";
  // On through a pause and a resume (or a resume and a pause), the name stays and shows.
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    tapStartButton();
    env.advance(3);
    finishWrites();
    EXPECT_EQ(recorder()->route()->name(), name);
    if (recorder()->state() == RouteManagerState::suspended) {
      EXPECT_EQ(shownName(), name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, TripNameOverRelaunchTest,
                         ::testing::Combine(::testing::Values(Device::phone, Device::tablet),
                                            ::testing::ValuesIn(kRelaunchCases)),
                         caseName<RelaunchCase>);

}  // namespace
}  // namespace shell_test
