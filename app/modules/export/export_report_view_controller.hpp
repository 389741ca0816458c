#pragma once

// ExportReportViewController: the period of a CSV trip report. Choosing a period keeps the trips
// created at or after its start (in the order given, newest first), reverses them so the report
// runs oldest first, has the ReportExporter write it in a fresh private folder of the temporary
// folder on a background queue, and shares the file with the report's text; a completed share
// closes the screen. See ExportListViewController for the states.
//
// Invariants:
//   1. The background job works on copies of the chosen trips' headers, taken on the main thread
//      when the period is chosen: a rename or deletion meanwhile cannot race with it, and the
//      report lists what was chosen.
//   2. The job holds the screen weakly: a screen closed before the report is ready does nothing
//      more when the job ends.
//   3. No trips at all: the no-data alert as soon as the screen has appeared, whose OK closes it.
//      No trips in the chosen period: the same alert, and the screen stays.

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/kit/operator_data.hpp"
#include "app/modules/export/export_list_view_controller.hpp"
#include "app/modules/export/export_report_operator.hpp"
#include "platform/foundation/calendar.hpp"
#include "tracking/route.hpp"

namespace trellium {
class IUnitsProvider;
class ILogWriter;
}  // namespace trellium

namespace korvane {

class IUserSettings;

/// What the report screen uses: the settings and units of its figures and the log of what could
/// not be written.
struct ExportReportServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<trellium::ILogWriter> log;
  /// Where the sheet is shown.
  ScreenEnvironment environment;
};

class ExportReportViewController final : public ExportListViewController {
 public:
  static constexpr std::string_view typeName = "ExportReportViewController";
  /// Runs a job off the main thread.
  using BackgroundExecutor = std::function<void(std::function<void()>)>;

  static void registerScene();
  /// The screen from the "TripLog" storyboard for the saved trips, newest first.
  static std::shared_ptr<ExportReportViewController> make(ExportReportServices services,
                                                          std::vector<trellium::RoutePtr> routes,
                                                          std::function<void()> onClose);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  /// A period was chosen (the table's selection).
  void choose(const ExportReportOption& option);
  /// The trips of the period, in the order of routes().
  std::vector<trellium::RoutePtr> routesOf(const ExportReportOption& option) const;

  const std::vector<trellium::RoutePtr>& routes() const { return routes_; }

  /// Where report folders are made: the app's temporary folder unless set.
  std::filesystem::path temporaryFolder;
  /// The calendar of the periods: the device's unless set.
  std::optional<platform::Calendar> calendar;
  /// Where the report is written: the default global queue unless set.
  BackgroundExecutor runInBackground;

 private:
  void generate(std::vector<trellium::RoutePtr> chosen, const ExportReportOption& option);
  void showNoDataAlert(std::function<void()> onOK);

  ExportReportServices services_;
  std::vector<trellium::RoutePtr> routes_;
};

}  // namespace korvane
