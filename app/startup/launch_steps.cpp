/*
 * Updates the stored version strings and launch count, clears old files from disk, and switches on
 * analytics and device behaviour at launch. The steps never call one another. Some share the
 * settings store, where a later step reads what an earlier one wrote, so the order in which the
 * caller runs them decides the result.
 */
#include "app/startup/launch_steps.hpp"

#include <chrono>
#include <iostream>
#include <system_error>

#include "app/services/export/report_exporter.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/analytics_service.hpp"

namespace korvane {

void AppVersionVozudor::configure(platform::Application&, const platform::LaunchOptions&) {
  // Copy before overwriting: with 1.1 stored and a 1.2 bundle this leaves 1.1 and 1.2; in reverse
  // order both would read 1.2.
  defaults_->setAppVersionAtPreviousLaunch(defaults_->appVersionAtCurrentLaunch());
  defaults_->setAppVersionAtCurrentLaunch(bundleShortVersion_);
}

LogsCleaner::LogsCleaner(std::optional<std::filesystem::path> url, LogsCleanerPolicy policy,
                         std::function<void(const std::string&)> report)
    : url_(std::move(url)), policy_(policy), report_(std::move(report)) {
  if (!report_) report_ = [](const std::string& line) { std::cout << line << std::endl; };
}

void LogsCleaner::configure(platform::Application&, const platform::LaunchOptions&) {
  if (!url_) return;
  std::error_code error;
  if (!std::filesystem::exists(*url_, error)) return;
  const std::uintmax_t size = std::filesystem::file_size(*url_, error);
  // A failed file_size returns the largest uintmax_t, which would pass the size test, so the error
  // is checked first.
  if (!error && size > static_cast<std::uintmax_t>(policy_.maxFileSize)) {
    std::filesystem::remove(*url_, error);
  }
  if (error) report_("LogsCleaner failed with " + error.message());
}

void ReportsCleaner::configure(platform::Application&, const platform::LaunchOptions&) {
  using namespace std::chrono_literals;
  ReportExporter::removeReportFolders(folder_, std::filesystem::file_time_type::clock::now() - 24h);
}

void AnalyticsLaunch::configure(platform::Application&, const platform::LaunchOptions&) {
  if (service_) service_->start();
}

void LaunchCounter::configure(platform::Application&, const platform::LaunchOptions&) {
  defaults_->setAppLaunches(defaults_->appLaunches() + 1);
}

void SKAdNetworkLaunch::configure(platform::Application&, const platform::LaunchOptions&) {
  // LaunchCounter has already turned a stored 0 into 1 here; the next launch reads 2 and skips
  // this.
  if (defaults_->appLaunches() == 1 && register_) register_();
}

void CommonLaunch::configure(platform::Application& application, const platform::LaunchOptions&) {
  application.device().beginGeneratingDeviceOrientationNotifications();
  application.setIdleTimerDisabled(true);
}

}  // namespace korvane
