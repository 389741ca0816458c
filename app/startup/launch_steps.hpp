#pragma once

// The ordered start-up steps the application delegate runs at launch, each an
// ILaunchConfigurable with one configure() call. Order matters: LaunchCounter runs before
// SKAdNetworkLaunch, so ad-network registration happens exactly on the first launch of a fresh
// installation; LogsCleaner (and ReportsCleaner after it) run before the log writer exists, so
// it reports to stdout.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/application.hpp"

namespace platform {
class BundleInfo;
class IAnalyticsService;
}  // namespace platform

namespace korvane {

class IDefaultsStorage;

class ILaunchConfigurable {
 public:
  virtual ~ILaunchConfigurable() = default;
  virtual void configure(platform::Application& application,
                         const platform::LaunchOptions& launchOptions) = 0;
};

/// Moves the stored current version to the previous one and stores the bundle's short version.
class AppVersionVozudor final : public ILaunchConfigurable {
 public:
  AppVersionVozudor(std::shared_ptr<IDefaultsStorage> defaults,
                    std::optional<std::string> bundleShortVersion)
      : defaults_(std::move(defaults)), bundleShortVersion_(std::move(bundleShortVersion)) {}
  void configure(platform::Application&, const platform::LaunchOptions&) override;

 private:
  std::shared_ptr<IDefaultsStorage> defaults_;
  std::optional<std::string> bundleShortVersion_;
};

struct LogsCleanerPolicy {
  std::int64_t maxFileSize = 0;  // bytes; a file larger than this is deleted
};
inline constexpr std::int64_t kMaxLogFileSize = 15'728'640;  // 15 MiB

/// Deletes the log file when it is larger than the policy's limit (a file of exactly the limit
/// stays). Failures print "LogsCleaner failed with <reason>" to `report` (stdout by default).
class LogsCleaner final : public ILaunchConfigurable {
 public:
  LogsCleaner(std::optional<std::filesystem::path> url, LogsCleanerPolicy policy,
              std::function<void(const std::string&)> report = {});
  void configure(platform::Application&, const platform::LaunchOptions&) override;

 private:
  std::optional<std::filesystem::path> url_;
  LogsCleanerPolicy policy_;
  std::function<void(const std::string&)> report_;
};

/// Removes the report folders older than a day from `folder` (the temporary folder): each CSV
/// report goes into a private folder of its own, and nothing else removes them once shared.
class ReportsCleaner final : public ILaunchConfigurable {
 public:
  explicit ReportsCleaner(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void configure(platform::Application&, const platform::LaunchOptions&) override;

 private:
  std::filesystem::path folder_;
};

/// Starts the analytics and crash-report service.
class AnalyticsLaunch final : public ILaunchConfigurable {
 public:
  explicit AnalyticsLaunch(std::shared_ptr<platform::IAnalyticsService> service)
      : service_(std::move(service)) {}
  void configure(platform::Application&, const platform::LaunchOptions&) override;

 private:
  std::shared_ptr<platform::IAnalyticsService> service_;
};

/// Adds one to the stored launch count.
class LaunchCounter final : public ILaunchConfigurable {
 public:
  explicit LaunchCounter(std::shared_ptr<IDefaultsStorage> defaults)
      : defaults_(std::move(defaults)) {}
  void configure(platform::Application&, const platform::LaunchOptions&) override;

 private:
  std::shared_ptr<IDefaultsStorage> defaults_;
};

/// Registers for ad-network attribution when the launch count is exactly 1.
class SKAdNetworkLaunch final : public ILaunchConfigurable {
 public:
  SKAdNetworkLaunch(std::shared_ptr<IDefaultsStorage> defaults,
                    std::function<void()> registerForAttribution)
      : defaults_(std::move(defaults)), register_(std::move(registerForAttribution)) {}
  void configure(platform::Application&, const platform::LaunchOptions&) override;

 private:
  std::shared_ptr<IDefaultsStorage> defaults_;
  std::function<void()> register_;
};

/// Turns on device-orientation notifications and keeps the screen from dimming.
class CommonLaunch final : public ILaunchConfigurable {
 public:
  void configure(platform::Application& application, const platform::LaunchOptions&) override;
};

}  // namespace korvane
