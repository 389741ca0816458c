#include "app/core/activity_donation.hpp"

#include "app/core/external_action.hpp"
#include "app/core/injected_values.hpp"

namespace korvane {

platform::UserActivity donateStartRecordingActivity() {
  platform::UserActivity activity = *userActivity(ExternalAction::startRecording);
  if (const auto donations = InjectedValues::activityDonations.get()) {
    activity.becomeCurrent(*donations);
  }
  return activity;
}

}  // namespace korvane
