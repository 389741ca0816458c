#include "programs/korvane/host_run.hpp"

#include <cxxabi.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "app/core/app_log_writer.hpp"
#include "app/core/injected_values.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/modules/welcome/welcome_view_controller.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "app/startup/app_delegate.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/analytics/analytics_service.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/local_request_server.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/localization.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/time_zone.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/location/replay_track.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/bundle_info.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"

namespace korvane::host {

namespace {

/// Set by SIGTERM or SIGINT: the run leaves the orderly way (store drained) at its next turn.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) {
  stopRequested = 1;
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

constexpr double kRealTick = 0.02;      // seconds of real time per step at a finite speed
constexpr double kMaxSpeedStep = 0.25;  // seconds of app time per step at --speed max
constexpr double kSettleAfterWork = 5;  // seconds of app time after the last replayed fix
constexpr double kIdleRunLength = 10;   // seconds of app time without a replay or requests

/// Prints every recorder state change, so a caller can follow the trip.
class StatePrinter final : public RouteRecorderObserver {
 public:
  explicit StatePrinter(std::ostream& out) : out_(out) {}
  /// Every ten recorded points: "points <count>".
  void didUpdate(const trellium::RoutePtr& route) override {
    const std::size_t count = route ? route->locationPointsArray().size() : 0;
    if (count / 10 != reported_ / 10) out_ << "points " << count << std::endl;
    reported_ = count;
  }
  void didChangeState() override {
    const auto recorder = InjectedValues::routeRecorder.get();
    out_ << "state " << static_cast<int>(recorder->state());
    if (recorder->route()) out_ << " route " << recorder->route()->routeID();
    out_ << std::endl;
  }

 private:
  std::ostream& out_;
  std::size_t reported_ = 0;
};

/// A controller's class name without its namespace ("OnboardingPageController").
std::string className(const platform::ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

/// The chain of controllers the user sees: the window's root, what it shows (a tab, a page) and
/// what is presented above, by type.
std::string visibleScreen(platform::Window& window) {
  std::string signature;
  auto controller = window.rootViewController();
  auto describe = [](const std::shared_ptr<platform::ViewController>& c) {
    std::string name = className(*c);
    for (const auto& child : c->children()) {
      if (child->isViewLoaded() && child->viewIfLoaded()->window()) {
        name += "[" + className(*child) + "]";
      }
    }
    return name;
  };
  while (controller) {
    if (!signature.empty()) signature += " > ";
    signature += describe(controller);
    controller = controller->presentedViewController();
  }
  return signature;
}

/// A short file-name word for the top controller.
std::string screenWord(platform::Window& window) {
  auto top = topMostPresented(window.rootViewController());
  if (!top) return "empty";
  return className(*top);
}

/// The alert or action sheet on screen: the top of the root's presentation chain, where every
/// presentation lands (a child's request goes to its root-most ancestor).
std::shared_ptr<platform::AlertController> shownAlert(
    const std::shared_ptr<platform::ViewController>& root) {
  return std::dynamic_pointer_cast<platform::AlertController>(topMostPresented(root));
}

bool answerAlert(platform::AlertController& alert, const std::string& answer) {
  for (const auto& action : alert.actions()) {
    if (action->title() == answer || action->title() == platform::localizedString(answer)) {
      return alert.answer(action->title());
    }
  }
  return false;
}

std::string describeAlert(const platform::AlertController& alert) {
  std::string text = "\"" + alert.alertTitle().value_or("") + "\" (" +
                     alert.message().value_or("") + ") with actions";
  for (const auto& title : alert.actionTitles()) text += " \"" + title + "\"";
  return text;
}

}  // namespace

int runHost(const HostOptions& options, std::ostream& out, std::ostream& err) {
  if (options.locale) platform::Locale::setCurrentOverride(*options.locale);
  if (options.timeZone) platform::TimeZone::setCurrentOverride(*options.timeZone);

  const platform::Sandbox sandbox =
      options.dataDir ? platform::Sandbox(*options.dataDir) : platform::Sandbox::fromEnvironment();
  {
    std::error_code error;
    std::filesystem::create_directories(sandbox.documents(), error);
    std::filesystem::create_directories(sandbox.preferences(), error);
    if (error) {
      err << "korvane: cannot use the data folder " << sandbox.dataDirectory() << ": "
          << error.message() << "\n";
      return kUnreadableFile;
    }
  }
  if (options.screenshots) {
    std::error_code error;
    std::filesystem::create_directories(*options.screenshots, error);
    if (error) {
      err << "korvane: cannot write screenshots to " << *options.screenshots << ": "
          << error.message() << "\n";
      return kUnreadableFile;
    }
  }

  // App time: a virtual clock that starts at the wall-clock time and moves only as the host
  // drives it, N times real time or from one due event to the next.
  auto clock = std::make_shared<platform::VirtualClock>(platform::SystemClock().now());
  auto& loop = platform::RunLoop::main();
  loop.useClock(clock);
  const platform::Date launchTime = clock->now();

  platform::ReplayOptions replayOptions;
  replayOptions.authorizationAnswer = options.denyLocation
                                          ? platform::AuthorizationStatus::denied
                                          : platform::AuthorizationStatus::authorizedAlways;
  platform::ReplayFileContents replay;
  try {
    if (options.replay) replay = platform::readReplayFile(*options.replay);
  } catch (const std::exception& e) {
    err << "korvane: cannot replay " << e.what() << "\n";  // the message names the file
    return kUnreadableFile;
  }
  if (!replay.leftOut.empty()) {
    err << "korvane: " << options.replay->string() << ": left out " << replay.leftOut << "\n";
  }
  auto source =
      platform::ReplayLocationSource::create(std::move(replay.locations), loop, replayOptions);

  const auto profile = platform::DeviceProfile::named(options.device);
  auto application = platform::Application::create(*profile);

  auto environment = std::make_shared<ShellEnvironment>(sandbox);
  environment->analytics = std::make_shared<platform::AnalyticsService>(
      platform::AnalyticsService::defaultFile(sandbox), clock);
  environment->locationManager =
      platform::LocationManager::create(source, {replayOptions.authorizationAnswer, true});
  environment->bundleShortVersion = platform::BundleInfo::main().shortVersion();
  environment->logToConsole = options.verbose;
  int adRegistrations = 0;
  environment->registerForAdNetworkAttribution = [&] { ++adRegistrations; };
  AppDelegate::registerWith(environment);

  if (!application->launch(AppDelegate::kName)) {
    // Only a launch by the quick action answers false; nothing to report.
  }
  auto delegate = std::dynamic_pointer_cast<AppDelegate>(application->delegate());
  auto window = delegate->window();
  std::string lastScreen;
  auto printer = std::make_shared<StatePrinter>(out);
  InjectedValues::routeRecorder.get()->addObserver(printer);
  out << "launched " << options.device << (adRegistrations ? " first-launch" : "") << std::endl;
  printer->didChangeState();  // the state launch left (a recovered recording, say)

  std::vector<OutsideRequest> pending = options.requests;
  std::size_t nextAnswer = 0;
  int status = kSuccess;
  int screenshotIndex = 0;
  auto screenshot = [&](const std::string& name) {
    if (!options.screenshots) return;
    window->layoutIfNeeded();
    std::ostringstream file;
    file << std::setw(3) << std::setfill('0') << screenshotIndex++ << "-" << name << ".png";
    const auto path = *options.screenshots / file.str();
    if (platform::Renderer::writePNG(*window, path)) {
      out << "screenshot " << path.string() << std::endl;
    } else {
      err << "korvane: could not write " << path << "\n";
    }
  };
  auto deliver = [&](const OutsideRequest& request) {
    switch (request.kind) {
      // Delivered first, printed after: the app's own lines (a state change) come in between.
      case OutsideRequest::Kind::openURL: {
        const bool accepted = application->deliverOpenURL(request.value);
        out << "open-url " << request.value << " " << (accepted ? "accepted" : "refused")
            << std::endl;
        break;
      }
      case OutsideRequest::Kind::userActivity: {
        const bool accepted = application->deliverUserActivity(request.value);
        out << "user-activity " << request.value << " " << (accepted ? "accepted" : "refused")
            << std::endl;
        break;
      }
      case OutsideRequest::Kind::quickAction: {
        const auto handled = application->deliverShortcutItem({request.value, request.value});
        out << "quick-action " << request.value << " "
            << (handled.value_or(false) ? "handled" : "held or refused") << std::endl;
        break;
      }
    }
  };
  // The launch screen, before the launch flow goes on at the next turn of the loop.
  lastScreen = visibleScreen(*window);
  screenshot("launch");

  // Requests without a time come right after launch, in order.
  for (auto it = pending.begin(); it != pending.end();) {
    if (!it->at) {
      deliver(*it);
      it = pending.erase(it);
    } else {
      ++it;
    }
  }

  // Requests from the extensions: the server's worker posts them to the main loop, so they are
  // delivered as the loop drains, between the host's own steps, like the command line's.
  std::unique_ptr<platform::LocalRequestServer> requestServer;
  if (options.listen) {
    auto started = platform::LocalRequestServer::start(
        platform::defaultLocalRequestSocketPath(),
        [&deliver](const platform::LocalRequest& request) {
          deliver({request.kind == platform::LocalRequest::Kind::openURL
                       ? OutsideRequest::Kind::openURL
                       : OutsideRequest::Kind::userActivity,
                   request.value, std::nullopt});
        },
        loop);
    if (!started.ok()) {
      err << "korvane: cannot listen for requests: " << started.error() << "\n";
      status = kListenFailed;  // the app was launched: still leave it the orderly way
    } else {
      requestServer = std::move(started).value();
      out << "listening " << requestServer->socketPath().string() << std::endl;
    }
  }

  double lastActivity = 0;  // app seconds since launch when the replay last played a fix
  std::size_t lastPlayed = source->playedCount();
  installStopHandlers();
  while (status == kSuccess && !stopRequested) {
    loop.runUntilIdle();
    const double elapsed = clock->now().timeIntervalSince(launchTime);
    const auto shown = shownAlert(window->rootViewController());
    const std::string screen = visibleScreen(*window) + (shown ? " " + describeAlert(*shown) : "");
    if (screen != lastScreen) {
      lastScreen = screen;
      screenshot(shown ? "AlertController" : screenWord(*window));
    }

    // The consenting user ticks the box and continues on the welcome page.
    if (auto top = topMostPresented(window->rootViewController()); top && options.consent) {
      if (auto pages = std::dynamic_pointer_cast<platform::PageViewController>(top)) {
        for (const auto& page : pages->viewControllers()) {
          if (auto welcome = std::dynamic_pointer_cast<WelcomeViewController>(page)) {
            if (!welcome->isCheckboxSelected())
              welcome->checkboxButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
            welcome->continueButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
          }
        }
      }
    }
    // Alerts: the next answer, if the alert offers it; an alert that does not fails the run.
    if (auto alert = shownAlert(window->rootViewController());
        alert && alert->appearanceState() == platform::ViewController::AppearanceState::appeared &&
        nextAnswer < options.answers.size()) {
      const std::string& answer = options.answers[nextAnswer];
      if (answerAlert(*alert, answer)) {
        out << "answered " << answer << std::endl;
        ++nextAnswer;
        loop.runUntilIdle();
      } else {
        err << "korvane: the alert " << describeAlert(*alert) << " has no action \"" << answer
            << "\"\n";
        status = kUnansweredAlert;
        break;
      }
    }
    for (auto it = pending.begin(); it != pending.end();) {
      if (*it->at <= elapsed) {
        deliver(*it);
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    if (source->playedCount() != lastPlayed) {
      lastPlayed = source->playedCount();
      lastActivity = elapsed;
    }
    const bool replayDone = !options.replay || source->isFinished();
    double end = 0;
    if (options.runFor) {
      end = *options.runFor;
    } else if (!options.replay && options.requests.empty()) {
      end = kIdleRunLength;
    } else {
      double latestRequest = 0;
      for (const auto& r : options.requests)
        latestRequest = std::max(latestRequest, r.at.value_or(0));
      end = (replayDone && pending.empty())
                ? std::max(lastActivity, latestRequest) + kSettleAfterWork
                : elapsed + 1;
    }
    if (elapsed >= end) break;
    if (options.speed) {
      std::this_thread::sleep_for(std::chrono::duration<double>(kRealTick));
      loop.advance(std::min(kRealTick * *options.speed, end - elapsed));
    } else {
      loop.advance(std::min(kMaxSpeedStep, end - elapsed));
    }
  }
  // No request after this point; those already answered "ok" are delivered before leaving.
  requestServer.reset();
  loop.runUntilIdle();
  screenshot("final");
  if (status == kSuccess && nextAnswer < options.answers.size()) {
    err << "korvane: note: " << options.answers.size() - nextAnswer
        << " answer(s) were not used (no alert asked)\n";
  }

  // Leaving: tell the app, then drain the store's write queue and whatever it posts back.
  const auto& services = delegate->services();
  application->terminate();
  for (int round = 0; round < 3; ++round) {
    loop.runUntilIdle();
    if (services.databaseProvider) services.databaseProvider->waitUntilWritesFinished();
  }
  loop.runUntilIdle();
  out << "saved " << InjectedValues::routesService.get()->routes().size() << " state "
      << static_cast<int>(InjectedValues::routeRecorder.get()->state()) << std::endl;
  if (services.logger) services.logger->flush();
  return status;
}

}  // namespace korvane::host
