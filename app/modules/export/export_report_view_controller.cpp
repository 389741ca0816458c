/*
 * Carries a chosen period from the table to a shared report file. choose() filters the trips,
 * reverses them and copies their headers on the main thread; generate() hands the copies to a job,
 * which writes the report and posts the result to the main run loop, where the screen stops
 * loading and shares the file. The job reaches the screen and the popover's anchor only through
 * weak references. The services must be filled in before the view loads, since the set-up reads
 * the environment from them.
 */
#include "app/modules/export/export_report_view_controller.hpp"

#include <algorithm>

#include "app/kit/alert_presenting.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/services/export/report_exporter.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/ui/alert_controller.hpp"
#include "tracking/route_time_info.hpp"

namespace korvane {

namespace {

/// A header of `route` that shares nothing the main thread changes (invariant 1).
trellium::RoutePtr headerCopy(const trellium::Route& route) {
  // The time info is cloned rather than shared, and is dereferenced unchecked, so a route must
  // have one. The point list is left empty: the job gets no recorded points through these copies.
  auto copy = std::make_shared<trellium::Route>(
      route.pointCalculator(), route.additionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(*route.timeInfo()),
      std::vector<trellium::LocationPointPtr>{}, route.creationTime());
  copy->setName(route.name());
  return copy;
}

}  // namespace

void ExportReportViewController::registerScene() {
  registerListScene(typeName, [] { return std::make_shared<ExportReportViewController>(); });
}

std::shared_ptr<ExportReportViewController> ExportReportViewController::make(
    ExportReportServices services, std::vector<trellium::RoutePtr> routes,
    std::function<void()> onClose) {
  // The storyboard choice reads `services`, so it has to come before the move below.
  auto screen = instantiateByTypeName<ExportReportViewController>(
      Storyboards::tripLog(services.environment.idiom));
  screen->services_ = std::move(services);
  screen->routes_ = std::move(routes);
  screen->onClose = std::move(onClose);
  return screen;
}

void ExportReportViewController::viewDidLoad() {
  ExportListViewController::viewDidLoad();
  setUpList(LocalizationKey::exportReportTitle);
}

void ExportReportViewController::viewWillAppear(bool animated) {
  ExportListViewController::viewWillAppear(animated);
  // The first call builds the data source around its operator. On later appearances the new
  // operator is dropped and the existing source is reloaded.
  reloadOptions<ExportReportViewController, ExportReportOption>(
      std::make_shared<ExportReportOperator>(), &ExportReportViewController::choose);
}

void ExportReportViewController::viewDidAppear(bool animated) {
  ExportListViewController::viewDidAppear(animated);
  // Checked at every appearance, and not earlier, because the alert is presented from this screen,
  // which has to be up first.
  if (!routes_.empty()) return;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  showNoDataAlert([weak] {
    if (auto self = weak.lock())
      static_cast<ExportReportViewController&>(*self).cancelButtonAction();
  });
}

void ExportReportViewController::showNoDataAlert(std::function<void()> onOK) {
  presentAlert(*this, std::nullopt, localized(LocalizationKey::exportReportNoData),
               platform::AlertControllerStyle::alert,
               {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                              platform::AlertActionStyle::defaultStyle,
                                              [onOK = std::move(onOK)](platform::AlertAction&) {
                                                // choose() passes no handler, so its alert leaves
                                                // the list open; viewDidAppear passes one that
                                                // closes the screen.
                                                if (onOK) onOK();
                                              })});
}

std::vector<trellium::RoutePtr> ExportReportViewController::routesOf(
    const ExportReportOption& option) const {
  const platform::Calendar periods = calendar.value_or(platform::Calendar::current());
  const auto start = option.startDate(periods, platform::RunLoop::main().now());
  // No start means no lower limit, whether the option is all trips or the calendar could not
  // compute the date.
  if (!start) return routes_;
  std::vector<trellium::RoutePtr> kept;
  std::copy_if(routes_.begin(), routes_.end(), std::back_inserter(kept),
               [&](const trellium::RoutePtr& route) {
                 // The bound is inclusive and there is no upper one: a trip created exactly at the
                 // start is kept, and so is one dated later than now. The copy preserves the
                 // order, which choose() relies on when it reverses the list.
                 return route->creationTime() >= start->sinceReferenceDate;
               });
  return kept;
}

void ExportReportViewController::choose(const ExportReportOption& option) {
  // This is a vector of its own, so reversing it leaves routes_ as it was. The pointers in it
  // still refer to the shared routes, which is why the headers are copied before the job gets
  // them.
  auto chosen = routesOf(option);
  if (chosen.empty()) {
    showNoDataAlert({});
    return;
  }
  std::reverse(chosen.begin(), chosen.end());  // the report runs from the oldest trip
  std::vector<trellium::RoutePtr> copies;
  copies.reserve(chosen.size());
  for (const auto& route : chosen) copies.push_back(headerCopy(*route));
  generate(std::move(copies), option);
}

void ExportReportViewController::generate(std::vector<trellium::RoutePtr> chosen,
                                          const ExportReportOption& option) {
  auto anchor = selectedCellAnchor();
  // Loading ends only in the block that the job posts, so an executor that dropped the job would
  // leave the screen ignoring touches.
  startLoading();
  const std::filesystem::path folder =
      temporaryFolder.empty() ? platform::Sandbox::fromEnvironment().temporary() : temporaryFolder;
  // The services are read here, on the main thread; the job gets them and copies of the trips.
  auto units = services_.unitsProvider;
  auto settings = services_.settings;
  auto logger = services_.log;
  auto exporter = std::make_shared<ReportExporter>(
      units,
      [settings] {
        return settings->averageSpeedType() == SettingsAverageSpeedType::overall
                   ? ReportAverageSpeed::overall
                   : ReportAverageSpeed::moving;
      },
      platform::RunLoop::main().clock(), logger);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The table may let go of the cell while the report is being written; the anchor is then null
  // and the sheet has no source view.
  std::weak_ptr<platform::View> weakAnchor = anchor;
  // The job outlives this call, so it owns the trips, the label and the folder by value. It is
  // passed as a std::function, which must be copyable; sharing the exporter through a pointer
  // meets that whatever the exporter itself allows.
  auto job = [weak, weakAnchor, exporter, chosen = std::move(chosen), kind = option.kindLabel(),
              folder, logger] {
    auto result = exporter->exportReport(chosen, kind, folder);
    // The screen may be used only on the main thread, so the job does nothing to it and sends the
    // result back as a value.
    platform::RunLoop::main().post([weak, weakAnchor, result = std::move(result), kind, logger] {
      // Casting a null pointer gives null, so the check below covers a screen that has been
      // closed.
      auto self = std::static_pointer_cast<ExportReportViewController>(weak.lock());
      if (!self) return;
      // Comes before the result is checked, so that a failed report also returns the list to idle.
      self->stopLoading();
      if (!result.ok()) {
        logger->write(trellium::LogPriority::warning,
                      "The report screen shared nothing: the " + kind + " report failed");
        return;
      }
      const auto& report = result.value();
      self->shareFile(report.subject, report.file, report.text, weakAnchor.lock());
    });
  };
  // An executor may even run the job at once on the calling thread, since the outcome is still
  // posted to the main run loop.
  if (runInBackground) {
    runInBackground(std::move(job));
  } else {
    platform::DispatchQueue::global().async(std::move(job));
  }
}

}  // namespace korvane
