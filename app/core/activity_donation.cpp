/*
 * Builds the user activity for startRecording, which must have one, and returns it whether or not
 * it was donated.
 */
#include "app/core/activity_donation.hpp"

#include "app/core/external_action.hpp"

namespace korvane {

platform::UserActivity donateStartRecordingActivity(
    const std::shared_ptr<platform::IActivityDonations>& donations) {
  platform::UserActivity activity = *userActivity(ExternalAction::startRecording);
  if (donations) {
    activity.becomeCurrent(*donations);
  }
  return activity;
}

}  // namespace korvane
