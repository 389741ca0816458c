#pragma once

// The period report export: the saved trips' statistics as one CSV file.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/services/export/export_failure.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// Which average speed the report shows (the user's average-speed setting).
enum class ReportAverageSpeed {
  moving,   // the trip's mean speed over its moving points
  overall,  // distance / all time (0 for no time)
};

/// The CSV period report: one line of formatted statistics per trip, cells joined by "; ".
///
///   Trip Name; Creation Date and Time; Distance; Time Summary; Travel Time; Stopped Time; ...
///   Home work; 3/13/23, 10:11 AM; 12.3 km; 01:02:05; 00:50:00; 00:12:05; 80.5 km/h; ...
///
/// Values are converted and written by the unit provider with their localised unit titles;
/// durations are HH:MM:SS with hours always shown. So that any spreadsheet reads the file as
/// it was meant:
///  - "; " in a name becomes one space; a name starting with "=", "+", "-" or "@" gets a "'" in
///    front, so it is never run as a formula;
///  - a cell holding a ";", a double quote or a line break is quoted, quotes doubled (RFC 4180);
///  - a statistic that no point set (an empty trip keeps its starting minimum of 1.79e308) or
///    that is not finite is written as an empty cell.
///
/// Each report is written into a new folder with an unpredictable name and mode 0700 inside the
/// given folder (the temporary folder), so no other user can read or replace it. Synchronous on
/// the caller's thread (a background queue); keeps no state between exports. Nothing removes a
/// report once it is shared, so the app removes the report folders older than a day at launch
/// (removeReportFolders).
class ReportExporter {
 public:
  /// The start of every report folder's name.
  static constexpr std::string_view kFolderPrefix = "korvane_report_";

  struct Report {
    std::string subject;  // "Korvane - 6month report 13 Mar 2023 10:11:12"
    std::string text;     // "Korvane\n6month report\n13 Mar 2023 10:11:12"
    std::filesystem::path file;
  };

  /// `averageSpeedType` is asked again for every trip. `locale` and `timeZone` write the dates
  /// (the device's by default); `clock` gives the report date.
  ReportExporter(std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                 std::function<ReportAverageSpeed()> averageSpeedType,
                 std::shared_ptr<const platform::Clock> clock,
                 std::shared_ptr<trellium::ILogWriter> logWriter = nullptr,
                 platform::Locale locale = platform::Locale::current(),
                 platform::TimeZone timeZone = platform::TimeZone::current());

  /// `kind` is the period label ("1month", "6month", "1year", "full"). The file is named
  /// korvane_<kind>report_<report date with spaces and colons as "_">.csv.
  platform::Result<Report, ExportFailure> exportReport(std::span<const trellium::RoutePtr> routes,
                                                       std::string_view kind,
                                                       const std::filesystem::path& folder) const;

  /// The whole CSV text of the report.
  std::string content(std::span<const trellium::RoutePtr> routes) const;

  /// Removes, with their files, the report folders in `folder` last changed before `cutoff`;
  /// anything else in `folder` stays. Returns how many were removed; failures are logged.
  static std::size_t removeReportFolders(const std::filesystem::path& folder,
                                         std::filesystem::file_time_type cutoff,
                                         trellium::ILogWriter* logWriter = nullptr);

 private:
  std::string line(const trellium::Route& route) const;

  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider_;
  std::function<ReportAverageSpeed()> averageSpeedType_;
  std::shared_ptr<const platform::Clock> clock_;
  std::shared_ptr<trellium::ILogWriter> logWriter_;
  platform::DateFormatter reportDateFormatter_;    // "dd MMM yyyy HH:mm:ss"
  platform::DateFormatter creationDateFormatter_;  // the locale's short date and time
};

}  // namespace korvane
