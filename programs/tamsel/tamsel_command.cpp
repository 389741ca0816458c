/*
 * Runs one tamsel command from its arguments to an exit code. runTamselCommand parses the options,
 * prepares the locale, the shared suite, the texts and the nibs, puts a WidgetViewController into
 * a TodayHost, and then drives the two as the command asks. show, watch and tap do their work
 * between appear() and disappear(), while update talks to the widget directly. A stop request
 * reaches a running watch through one atomic flag, which checkTamselStop polls on the main run
 * loop.
 */
#include "programs/tamsel/tamsel_command.hpp"

#include <atomic>
#include <filesystem>
#include <optional>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/shared/open_report.hpp"
#include "extensions/tamsel/tamsel_bundle.hpp"
#include "extensions/tamsel/widget_view_controller.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/today/today_host.hpp"
#include "programs/tamsel/tamsel_options.hpp"

namespace korvane {

namespace {

/// Set by requestTamselStop(): `watch` leaves the run loop at its next check.
std::atomic<bool> tamselStopRequested{false};
// A flag built on a lock could deadlock when the signal interrupts the thread that holds that
// lock.
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");
constexpr double kTamselStopCheckSeconds = 0.05;

void printRows(WidgetViewController& widget, std::ostream& out) {
  for (const auto& row : widget.dataSource().rows()) {
    out << row->item().title << "\t" << row->item().value << "\n";
  }
  out.flush();
}

/// Writes the PNG beside its place and renames it there, so a reader never sees half of one.
bool writePNGAtomically(platform::today::TodayHost& host, const std::filesystem::path& path) {
  std::filesystem::path partial = path;
  // The suffix is appended, so out.png is first written as out.png.partial in the same folder and
  // the rename stays within one file system.
  partial += ".partial";
  if (!host.writePNG(partial)) return false;
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

// Each call either stops the main loop or schedules itself again 0.05 s later, so exactly one
// check is pending while watch waits. The handler itself only stores the flag and leaves the loop
// to this function.
void checkTamselStop() {
  if (tamselStopRequested.load()) {
    platform::RunLoop::main().stop();
    return;
  }
  platform::RunLoop::main().asyncAfter(kTamselStopCheckSeconds, checkTamselStop);
}

// Gives exit code 1 when the context recorded no open at all; otherwise the recorded result
// decides the code through reportAppOpenResult.
int reportTap(const platform::today::ExtensionContext& context, std::ostream& out,
              std::ostream& err) {
  const auto& result = context.lastOpenResult();
  if (!result) {
    err << "tamsel: the tap opened nothing\n";
    return kTamselExitFailed;
  }
  return reportAppOpenResult(*result, std::string(kAppOpenURL), "tamsel", out, err);
}

}  // namespace

void requestTamselStop() {
  tamselStopRequested.store(true);
}

int runTamselCommand(const std::vector<std::string>& arguments,
                     const std::function<const char*(const char*)>& environment, std::ostream& out,
                     std::ostream& err) {
  const auto parsed = parseTamselOptions(arguments, environment);
  if (!parsed.ok()) {
    err << "tamsel: " << parsed.error().message << "\n" << tamselUsageText();
    return kTamselExitUsage;
  }
  const auto& options = parsed.value();
  if (options.command == TamselCommand::help) {
    out << tamselUsageText();
    return kTamselExitDone;
  }
  // Set before the widget is made, so that nothing is formatted under the old locale.
  if (options.locale) platform::Locale::setCurrentOverride(*options.locale);

  const platform::Sandbox sandbox = options.dataDirectory
                                        ? platform::Sandbox(*options.dataDirectory)
                                        : platform::Sandbox::fromEnvironment();
  const auto suite = AppGroupDefaultsStorage::openSuite(sandbox);
  const auto texts = loadTamselTexts();
  registerTamselNibs();

  platform::today::TodayHostOptions hostOptions;
  hostOptions.device = options.device;
  hostOptions.style = options.appearance;
  hostOptions.scale = options.scale;
  hostOptions.widgetHeight = WidgetViewController::kLayoutHeight;
  // Only a tap without --no-context gets a context. It stays in hostOptions because reportTap
  // reads the open result from it after the tap.
  if (options.command == TamselCommand::tap && !options.noContext) {
    platform::AppOpenerOptions opener;
    opener.launchCommand = options.launchCommand;
    if (options.timeoutMilliseconds) {
      opener.timeout = std::chrono::milliseconds(*options.timeoutMilliseconds);
    }
    hostOptions.context = std::make_shared<platform::today::ExtensionContext>(opener);
  }
  // Declared outside the factory, which fills it by reference: the commands below need the same
  // widget that the host shows.
  std::shared_ptr<WidgetViewController> widget;
  platform::today::TodayHost host(
      [&] {
        widget = std::make_shared<WidgetViewController>(suite, texts);
        return widget;
      },
      hostOptions);

  switch (options.command) {
    case TamselCommand::show: {
      host.appear();
      // Without flags the rows are printed; with --png alone only the file is written; with --png
      // and --text both happen.
      if (options.text || !options.png) printRows(*widget, out);
      const bool written = !options.png || host.writePNG(*options.png);
      host.disappear();
      if (!written) {
        err << "tamsel: cannot write " << options.png->string() << "\n";
        return kTamselExitFailed;
      }
      return kTamselExitDone;
    }
    case TamselCommand::watch: {
      bool written = true;
      const auto show = [&] {
        printRows(*widget, out);
        if (options.png && !writePNGAtomically(host, *options.png)) {
          err << "tamsel: cannot write " << options.png->string() << "\n";
          written = false;
          platform::RunLoop::main().stop();
        }
      };
      // Installed before appear(), so that a reload during the first appearance is already printed
      // and written.
      widget->setDidReload(show);
      host.appear();
      checkTamselStop();
      // When the first write has already failed, the loop is not entered and watch ends with exit
      // code 1.
      if (written) platform::RunLoop::main().run();
      host.disappear();
      // The callback refers to locals of this case, so it must be gone before they are.
      widget->setDidReload({});
      return written ? kTamselExitDone : kTamselExitFailed;
    }
    case TamselCommand::update:
      widget->widgetPerformUpdate([&](platform::today::WidgetUpdateResult result) {
        out << platform::today::updateResultName(result) << "\n";
      });
      return kTamselExitDone;
    case TamselCommand::tap: {
      host.appear();
      host.tap();
      host.disappear();
      if (!hostOptions.context) return kTamselExitDone;
      return reportTap(*hostOptions.context, out, err);
    }
    case TamselCommand::help:
      break;  // answered before the widget was made
  }
  return kTamselExitUsage;
}

}  // namespace korvane
