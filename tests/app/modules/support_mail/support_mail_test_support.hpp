#pragma once

// The pieces the support mail's tests share: real user settings over a scratch defaults file
// (which the tests also plant secrets in), the app's log, and trips with chosen figures.

#include <memory>
#include <vector>

#include "app/services/analytics_logger.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"
#include "tracking/route_additional_info.hpp"
#include "tracking/route_time_info.hpp"

namespace korvane::testing_support {

struct SupportMailSettings {
  platform::files::ScratchDirectory folder{"support-mail"};
  std::shared_ptr<platform::UserDefaults> standard =
      std::make_shared<platform::UserDefaults>(folder.path() / "standard.json");
  std::shared_ptr<DefaultsStorage> defaults = std::make_shared<DefaultsStorage>(standard);
  std::shared_ptr<RecordingLogWriter> log = std::make_shared<RecordingLogWriter>(false);
  std::shared_ptr<AppUserSettings> settings = std::make_shared<AppUserSettings>(
      defaults,
      std::make_shared<AnalyticsLogger>(defaults,
                                        std::make_shared<platform::RecordingAnalyticsService>()),
      log, platform::Locale("en_US"));
};

/// A trip header with these figures (metres, m/s, seconds) and no points.
inline trellium::RoutePtr tripWith(double distance, double maxSpeed, double allTime,
                                   double stoppedTime, double creationTime) {
  const trellium::RouteAdditionalInfo info(distance, 0, 0, 0, 0, 1.5, maxSpeed, 7, -2, 9, 0, 0);
  return std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), info,
      std::make_shared<trellium::RouteTimeInfo>(0, allTime, stoppedTime),
      std::vector<trellium::LocationPointPtr>{}, creationTime);
}

}  // namespace korvane::testing_support
