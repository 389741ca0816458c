/*
 * Turns a command line into one run of list, render, serve or tap and gives back its exit code.
 * Help and parse errors are answered before a QuilletSession exists, so they need no data folder.
 * The session then supplies the widget host, the requested kinds are resolved against it, and one
 * command function does the work. Serve and tap meet through files: serve leaves a sidecar beside
 * each picture, and a later tap reads it to find what the point opens.
 */
#include "programs/quillet/quillet_command.hpp"

#include <pthread.h>

#include <csignal>
#include <thread>

#include "app/bridge/shared/app_group.hpp"
#include "extensions/quillet/widgets.hpp"
#include "platform/foundation/app_opener.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/resources.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "programs/quillet/quillet_options.hpp"
#include "programs/quillet/widget_files.hpp"
#include "programs/quillet/widget_server.hpp"

namespace quillet {

namespace {

using platform::widgets::WidgetConfiguration;
using platform::widgets::WidgetHost;

/// What every command works with: the data folder, the bundle over its suite, the host.
struct QuilletSession {
  // The message callback keeps a reference to `err`, so that stream must outlive the session.
  QuilletSession(const QuilletOptions& options,
                 const std::function<const char*(const char*)>& environment, std::ostream& err)
      : sandbox(options.dataDir ? *options.dataDir
                                : platform::Sandbox::dataDirectoryFrom(environment)),
        widgets(sandbox, platform::SystemVersion::current(environment), clock),
        resources(platform::widgets::ResourceBundle::load(platform::resourcePath("quillet"),
                                                          platform::resourcePath("fonts.json"))),
        host(widgets, resources, options.device, options.scale, *clock,
             [&err](std::string_view message) { err << "quillet: " << message << "\n"; }) {}

  std::filesystem::path groupContainer() const {
    return sandbox.groupContainer(std::string(korvane::kAppGroupIdentifier));
  }

  // The order of these members matters, since they are built from top to bottom: the widgets take
  // the sandbox and the clock, and the host takes the widgets, the resources and the clock. Moving
  // the clock below the widgets would hand them a pointer not yet set.
  platform::Sandbox sandbox;
  std::shared_ptr<platform::SystemClock> clock = std::make_shared<platform::SystemClock>();
  Widgets widgets;
  std::shared_ptr<const platform::widgets::ResourceBundle> resources;
  WidgetHost host;
};

/// The configuration of each instance, offering its family; usage errors otherwise.
platform::Result<std::vector<const WidgetConfiguration*>, std::string> placedConfigurations(
    const WidgetHost& host, const QuilletOptions& options) {
  // Filled in the order of options.instances, and empty when there are none. The first bad
  // instance ends the check. The pointers come from the host, so use them only while the session
  // lives.
  std::vector<const WidgetConfiguration*> configurations;
  for (const WidgetInstance& instance : options.instances) {
    const WidgetConfiguration* configuration = host.configuration(instance.kind);
    if (!configuration) return "no widget of kind '" + instance.kind + "'";
    if (!options.anyFamily && !configuration->supports(instance.family)) {
      return configuration->kind() + " is not offered in " +
             std::string(platform::widgets::name(instance.family)) +
             " (--any-family draws it all the same)";
    }
    configurations.push_back(configuration);
  }
  return configurations;
}

int list(const QuilletSession& session, std::ostream& out) {
  const platform::widgets::ResourceBundle& texts = *session.resources;
  for (const WidgetConfiguration& configuration : session.host.configurations()) {
    out << configuration.kind() << "\n  families:";
    for (const auto family : configuration.families())
      out << " " << platform::widgets::name(family);
    out << "\n  name: " << texts.localized(configuration.displayNameKey())
        << "\n  description: " << texts.localized(configuration.descriptionKey())
        << "\n  content margins: " << (configuration.marginsDisabled() ? "disabled" : "default")
        << "\n";
  }
  return kQuilletExitDone;
}

int render(const QuilletSession& session, const QuilletOptions& options,
           const WidgetConfiguration& configuration, std::ostream& out, std::ostream& err) {
  // The parser refuses render without --out, so `out` holds a path here.
  const auto result = renderToFiles(session.host, configuration, options.render, *options.out);
  if (!result.ok()) {
    err << "quillet: " << result.error() << "\n";
    return kQuilletExitFailed;
  }
  // Printed once both files are written, so a failed render prints nothing to `out`.
  if (options.printDisplayList) {
    out << result->displayList.describe();
  }
  return kQuilletExitDone;
}

/// Blocks SIGINT and SIGTERM in this thread and those it starts; one thread of its own waits
/// for either and stops the loop (a handler could not call into the loop safely).
class StopOnSignal {
 public:
  explicit StopOnSignal(platform::RunLoop& loop) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);  // the destructor's own wake-up
    // Must come before the thread starts, since a thread inherits its creator's mask. If SIGINT or
    // SIGTERM were left unblocked, its default action could end the process before sigwait took
    // it.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    waiter_ = std::thread([this, &loop] {
      int signal = 0;
      sigwait(&signals_, &signal);
      // SIGUSR1 means the destructor is ending the wait, so the loop is left alone.
      if (signal != SIGUSR1) loop.stop();
    });
  }
  ~StopOnSignal() {
    // Ends the wait so that join returns even when no signal came, as when the server fails to
    // start.
    pthread_kill(waiter_.native_handle(), SIGUSR1);
    waiter_.join();
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  sigset_t signals_;
  std::thread waiter_;
};

int serve(const QuilletSession& session, const QuilletOptions& options, std::ostream& out,
          std::ostream& err) {
  platform::RunLoop& loop = platform::RunLoop::main();
  // Made before the server so that threads started from here on inherit the blocked signals, and
  // destroyed after it, as locals go in reverse order.
  StopOnSignal stopOnSignal(loop);
  WidgetServer server(session.host, options.instances, options.render,
                      options.out.value_or(session.sandbox.caches() / "Quillet"),
                      session.groupContainer(), loop, out, err);
  // This fails when a reload file cannot be watched; a widget that does not render is reported and
  // serving goes on.
  if (!server.start()) return kQuilletExitFailed;
  loop.run();
  return kQuilletExitDone;
}

int tap(const QuilletSession& session, const QuilletOptions& options,
        const WidgetConfiguration& configuration,
        const std::function<const char*(const char*)>& environment, std::ostream& out,
        std::ostream& err) {
  const WidgetInstance& instance = options.instances.front();
  // The same default as serve's. If serve was given --out, the same folder has to be given here as
  // --in.
  const auto folder = options.in.value_or(session.sandbox.caches() / "Quillet");
  // Built from the configuration's own kind, as serve does, so a --kind given as a suffix still
  // finds the file. Kind a.b.clock in systemSmall gives clock-systemSmall.links.json in the
  // folder.
  const auto sidecar =
      sidecarPath(instancePicturePath(folder, configuration.kind(), instance.family));
  const std::optional<std::string> json = platform::files::read(sidecar, kMaxSidecarBytes);
  if (!json) {
    err << "quillet: no rendering to tap at " << sidecar.string() << "\n";
    return kQuilletExitFailed;
  }
  // A sidecar that does not decode is reported, and the tap opens the app plainly.
  const auto tapped = platform::widgets::tapTarget(*json, platform::Point{options.x, options.y});
  if (!tapped) err << "quillet: " << sidecar.string() << ": " << tapped.error() << "\n";
  // Empty both when the sidecar did not decode and when it gave no target for the point; the
  // request then carries the app's plain URL.
  const std::optional<std::string> target = tapped ? *tapped : std::nullopt;

  platform::AppOpenerOptions opener;
  if (options.socket) opener.socketPath = *options.socket;
  // An empty KORVANE_LAUNCH counts as unset. --launch is applied after it and so wins.
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    opener.launchCommand = launch;
  }
  if (options.launch) opener.launchCommand = *options.launch;
  if (options.timeoutMilliseconds) {
    opener.timeout = std::chrono::milliseconds(*options.timeoutMilliseconds);
  }
  const platform::LocalRequest request{platform::LocalRequest::Kind::openURL,
                                       target.value_or(std::string(korvane::kAppOpenURL))};
  const platform::AppOpenResult result = platform::AppOpener(opener).open(request);
  switch (result.outcome) {
    case platform::AppOpenOutcome::delivered:
    case platform::AppOpenOutcome::launched:
      out << "opened " << (target ? *target : "app") << "\n";
      return kQuilletExitDone;
    case platform::AppOpenOutcome::refused:
      err << "quillet: the app refused " << request.value << ": " << result.detail << "\n";
      return kQuilletExitRefused;
    case platform::AppOpenOutcome::notRunning:
    case platform::AppOpenOutcome::unreachable:
      // Both cases share the message and exit code 3 after the switch.
      break;
  }
  err << "quillet: " << result.detail << "\n";
  return kQuilletExitNoApp;
}

}  // namespace

int runQuilletCommand(const std::vector<std::string>& arguments,
                      const std::function<const char*(const char*)>& environment, std::ostream& out,
                      std::ostream& err) {
  auto parsed = parseQuilletOptions(arguments);
  if (!parsed.ok()) {
    err << "quillet: " << parsed.error() << "\n" << quilletUsage();
    return kQuilletExitUsage;
  }
  const QuilletOptions& options = parsed.value();
  if (options.command == QuilletOptions::Command::help) {
    out << quilletUsage();
    return kQuilletExitDone;
  }
  const QuilletSession session(options, environment, err);
  // Serve needs this check too, although it does not use the result: WidgetServer looks the kinds
  // up again and relies on finding them.
  const auto configurations = placedConfigurations(session.host, options);
  if (!configurations.ok()) {
    err << "quillet: " << configurations.error() << "\n";
    return kQuilletExitUsage;
  }
  const auto& placed = configurations.value();
  switch (options.command) {
    case QuilletOptions::Command::list:
      return list(session, out);
    case QuilletOptions::Command::render:
      // front() is valid because the parser gives render and tap exactly one instance.
      return render(session, options, *placed.front(), out, err);
    case QuilletOptions::Command::serve:
      return serve(session, options, out, err);
    case QuilletOptions::Command::tap:
      return tap(session, options, *placed.front(), environment, out, err);
    case QuilletOptions::Command::help:
      break;  // answered before the session was made
  }
  return kQuilletExitUsage;
}

}  // namespace quillet
