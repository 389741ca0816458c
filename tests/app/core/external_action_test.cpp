/*
 * Checks how text from outside, either a widget deep link or an activity type string, becomes an
 * ExternalAction, and how an action becomes a user activity in return. Deep links run through one
 * table in which std::nullopt marks a link that must be refused. The other tests pin down locale
 * independence, the hash and the fields of the activity.
 */
#include "app/core/external_action.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <unordered_set>

namespace korvane {
namespace {

TEST(ExternalActionTest, DeepLinkTable) {
  struct Row {
    const char* url;
    std::optional<ExternalAction> expected;
  };
  const Row rows[] = {
      // every host of the table
      {"widget://startRecording", ExternalAction::startRecording},
      {"widget://pauseRecording", ExternalAction::pauseRecording},
      {"widget://resumeRecording", ExternalAction::resumeRecording},
      {"widget://endRecording", ExternalAction::endRecording},
      {"widget://lastTripInfo", ExternalAction::showLastTripInfo},
      {"widget://lastTripMap", ExternalAction::showLastTripMap},
      {"widget://lastTripSpeedGraph", ExternalAction::showLastTripSpeedGraph},
      // the scheme ignores case
      {"WIDGET://startRecording", ExternalAction::startRecording},
      {"Widget://startRecording", ExternalAction::startRecording},
      // the host does not
      {"widget://StartRecording", std::nullopt},
      {"widget://STARTRECORDING", std::nullopt},
      // path, query and fragment are not looked at
      {"widget://lastTripMap/some/path?x=1&y=2#frag", ExternalAction::showLastTripMap},
      {"widget://lastTripInfo?id=3", ExternalAction::showLastTripInfo},
      // no host, another scheme, the app's own scheme, not an URL at all
      {"widget://", std::nullopt},
      {"widget:startRecording", std::nullopt},
      {"https://startRecording", std::nullopt},
      {"orrashi-korvane://", std::nullopt},
      {"widgets://startRecording", std::nullopt},
      {"startRecording", std::nullopt},
      {"", std::nullopt},
      {"://startRecording", std::nullopt},
      // an unknown host
      {"widget://openSettings", std::nullopt},
  };
  for (const Row& row : rows) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed URL
    // tells which row failed.
    EXPECT_EQ(externalAction(row.url), row.expected) << row.url;
  }
}

TEST(ExternalActionTest, SchemeComparisonDoesNotDependOnTheLocale) {
  // Under a Turkish locale a locale-aware fold turns "I" into dotless i; ours must not care.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The pointer from setlocale may be overwritten by the next setlocale call, so the name is
  // copied before the locale changes.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be missing; the check holds either way
  EXPECT_EQ(externalAction("WIDGET://startRecording"), ExternalAction::startRecording);
  EXPECT_TRUE(equalsIgnoringASCIICase("WIDGET", "widget"));
  // The accented letter takes two bytes in UTF-8, so this compares seven bytes with six. Folding
  // covers ASCII letters and must not treat an accented letter as its plain one.
  EXPECT_FALSE(equalsIgnoringASCIICase("widgét", "widget"));
  // The locale belongs to the whole process, so it is put back for the tests that run later.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ExternalActionTest, ActivityTypes) {
  EXPECT_EQ(externalActionFromActivityType("com.Korvane.SiriShortcut.StartRecording"),
            ExternalAction::startRecording);
  EXPECT_EQ(externalActionFromActivityType("INStartWorkoutIntent"), ExternalAction::startRecording);
  // The ending is the same as in the accepted string above, so matching on a suffix would wrongly
  // pass this one.
  EXPECT_EQ(externalActionFromActivityType("com.Korvane.QuickShortcut.StartRecording"),
            std::nullopt);
  EXPECT_EQ(externalActionFromActivityType(""), std::nullopt);
}

TEST(ExternalActionTest, EqualActionsHashAlikeAndASetHoldsOne) {
  std::unordered_set<ExternalAction> set{ExternalAction::startRecording,
                                         ExternalAction::startRecording,
                                         ExternalAction::showLastTripMap};
  EXPECT_EQ(set.size(), 2u);
  // Pins the exact hash value, so a hash that merely differs between actions is not enough.
  EXPECT_EQ(std::hash<ExternalAction>{}(ExternalAction::showLastTripSpeedGraph), 6u);
}

TEST(ExternalActionTest, StartRecordingUserActivity) {
  const auto activity = userActivity(ExternalAction::startRecording);
  // ASSERT ends the test here when there is no activity, before the lines below dereference it.
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->activityType, "com.Korvane.SiriShortcut.StartRecording");
  EXPECT_EQ(activity->title, "Start Route Tracking");
  EXPECT_EQ(activity->suggestedInvocationPhrase, "Start My Track");
  EXPECT_TRUE(activity->isEligibleForPrediction);
  EXPECT_FALSE(userActivity(ExternalAction::pauseRecording));
}

}  // namespace
}  // namespace korvane
