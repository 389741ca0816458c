/*
 * Keeps the watch in step with the phone's recorder and lets the watch control it. Incoming data,
 * messages and application contexts are decoded and meet in handle(), which queues, refuses or
 * runs each command with the help of isAllowed() and carryOut(). In the other direction, fixes and
 * recorder events end in send(), which builds a new snapshot with makeMessage(). The failure of a
 * live send returns through the main loop to sendFailed(). Objects come from create(), because
 * activate() needs an owning shared_ptr.
 */
#include "app/bridge/watch_session.hpp"

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/main_thread.hpp"
#include "tracking/statistics_calculator.hpp"

namespace korvane {

namespace pw = platform::watch;

namespace {

using WatchCommand = WatchCommunicatonMessage::Case;

}  // namespace

std::shared_ptr<WatchSession> WatchSession::create(
    Dependencies dependencies, std::shared_ptr<pw::WatchConnectivitySession> session,
    platform::RunLoop& mainLoop) {
  auto manager = std::make_shared<SessionManager>(std::move(session), mainLoop);
  auto watchSession =
      std::make_shared<WatchSession>(Passkey{}, std::move(dependencies), manager, mainLoop);
  // The delegate is set here and not in the constructor, because no shared_ptr to the service
  // exists until make_shared has returned.
  manager->setDelegate(watchSession);
  return watchSession;
}

WatchSession::WatchSession(Passkey, Dependencies dependencies,
                           std::shared_ptr<SessionManager> manager, platform::RunLoop& mainLoop)
    : dependencies_(std::move(dependencies)), manager_(std::move(manager)), mainLoop_(mainLoop) {}

void WatchSession::activate() {
  platform::assertMainThread();  // invariant 1
  manager_->activate();
  // A second activation replaces the subscriptions of the first.
  locationSubscription_ = dependencies_.locationService->locationObserver()->subscribe(
      [weak = weak_from_this()](const trellium::LocationPointObservingValue& value) {
        if (auto self = weak.lock()) self->didReceive(value);
      });
  // shared_from_this() throws std::bad_weak_ptr unless a shared_ptr owns the service. The location
  // callback above captures only a weak pointer, so it does not keep the service alive, and a fix
  // that comes after its end is ignored.
  recorderSubscription_ = dependencies_.routeRecorder->addObserver(shared_from_this());
}

void WatchSession::startHandlingMessages() {
  platform::assertMainThread();  // invariant 1
  // The flag must be set before the replay, or handle() would put each command back in the queue.
  // The exchange empties the member first, so a second call finds nothing to repeat. Each command
  // is judged by the state its predecessors left: a queued pause can succeed because the start
  // before it has just run.
  readyToHandleMessages_ = true;
  for (auto waiting = std::exchange(waitingCommands_, {}); auto& command : waiting) {
    handle(command.message, std::move(command.reply));
  }
}

void WatchSession::didReceive(const trellium::LocationPointObservingValue& value) {
  // Stored before send(), since makeMessage() reads it; when it is null, the message leaves out
  // "location".
  lastLocationPoint_ = value.locationPoint();  // none after "updates disabled"
  send();
}

void WatchSession::didUpdate(const trellium::RoutePtr&) {
  send();
}

void WatchSession::didChangeState() {
  send();
}

void WatchSession::activationDidCompleted() {
  send();
}

void WatchSession::didReciveWithData(const platform::Data& data) {
  // The view borrows the bytes without copying them and carries their length, so the data needs no
  // terminating zero. It is used only while decode() runs.
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (auto command = WatchCommunicatonMessage::decode(text)) handle(*command);
}

void WatchSession::didReciveWithMessage(const pw::WatchDictionary& message) {
  if (auto command = WatchCommunicatonMessage::decode(message)) handle(*command);
}

void WatchSession::didReciveWithMessage(const pw::WatchDictionary& message,
                                        const pw::WatchReplySender& reply) {
  if (auto command = WatchCommunicatonMessage::decode(message)) handle(*command, reply);
}

void WatchSession::didReciveWithApplicationContext(const pw::WatchDictionary& applicationContext) {
  if (auto command = WatchCommunicatonMessage::decode(applicationContext)) handle(*command);
}

void WatchSession::send() {
  platform::assertMainThread();         // invariant 1
  if (!manager_->hasSession()) return;  // no watch support: the message would go nowhere
  const auto dictionary = makeMessage().dictionary();
  if (!dictionary) {
    dependencies_.logger->write(LogPriority::warning, "No dictionary content to send a message",
                                std::source_location::current());
    return;
  }
  // Runs on the link's thread: only hands the failure to the main loop (invariant 1).
  auto failed = [weak = weak_from_this(),
                 &mainLoop = mainLoop_](const pw::WatchSessionError& error) {
    mainLoop.post([weak, error = std::string(error.what())] {
      if (auto self = weak.lock()) self->sendFailed(error);
    });
  };
  manager_->send(*dictionary, nullptr, std::move(failed));
}

void WatchSession::sendFailed(const std::string& error) {
  platform::assertMainThread();  // invariant 1
  dependencies_.logger->write(LogPriority::error,
                              "Failed to send phone communication message due to " + error,
                              std::source_location::current());
  // The failed snapshot is already old (invariant 5): the context gets the state as it is now.
  if (const auto dictionary = makeMessage().dictionary()) updateApplicationContext(*dictionary);
}

void WatchSession::updateApplicationContext(const pw::WatchDictionary& context) {
  // The exception stops here because the context is only a fallback: sendFailed() runs as a main
  // loop task, which has no caller waiting to handle it.
  try {
    manager_->updateApplicationContext(context);
  } catch (const pw::WatchSessionError& error) {
    dependencies_.logger->write(
        LogPriority::error,
        std::string("Failed to update applicationContext due to ") + error.what(),
        std::source_location::current());
  }
}

void WatchSession::answer(const pw::WatchReplySender& reply) const {
  if (const auto dictionary = makeMessage().dictionary()) reply(*dictionary);
}

// Stop is judged by the presence of a route and not by the state, which also guarantees carryOut()
// a route to report. The return after the switch refuses any value outside the enum.
bool WatchSession::isAllowed(const WatchCommunicatonMessage& message) const {
  const RouteManagerState state = dependencies_.routeRecorder->state();
  switch (message.kind()) {
    case WatchCommand::neededUpdate:
      return true;
    case WatchCommand::startRoute:
      return state == RouteManagerState::readyToRecord;
    case WatchCommand::pauseRoute:
      return state == RouteManagerState::recording;
    case WatchCommand::resumeRoute:
      return state == RouteManagerState::suspended;
    case WatchCommand::stopRoute:
      return dependencies_.routeRecorder->route() != nullptr;
  }
  return false;
}

void WatchSession::handle(const WatchCommunicatonMessage& message, pw::WatchReplySender reply) {
  platform::assertMainThread();  // invariant 1
  // Handled ahead of the readiness check because it only reads state. It also returns before the
  // command observer, which therefore hears nothing of it.
  if (message.kind() == WatchCommand::neededUpdate) {
    if (reply) {
      answer(reply);
    } else {
      send();
    }
    return;
  }
  if (!readyToHandleMessages_) {
    if (waitingCommands_.size() < kMaxWaitingCommands) {
      // The reply is kept with its command, so the sender is answered after the replay, with the
      // state at that time. When 16 are waiting, the newcomer is dropped and the earlier ones
      // stay.
      waitingCommands_.push_back({message, std::move(reply)});
    } else {
      dependencies_.logger->write(LogPriority::warning,
                                  "Dropped the watch command " + std::string(message.name()) +
                                      " that came while the app was starting",
                                  std::source_location::current());
    }
    return;
  }
  // Kept in a variable because carrying out the command changes the state it was judged by: once a
  // start has put the recorder into recording, the same check would say no.
  const bool allowed = isAllowed(message);
  if (allowed) {
    carryOut(message);  // the recorder's observer calls send the new state
  } else {
    dependencies_.logger->write(LogPriority::info,
                                "Ignored the watch command " + std::string(message.name()) +
                                    " in recorder state " +
                                    std::to_string(rawValue(dependencies_.routeRecorder->state())),
                                std::source_location::current());
    if (!reply) send();  // so the watch resynchronises; a reply does that below
  }
  // Answered last, so the reply shows the effect of a command that ran, or the unchanged state
  // after a refusal.
  if (reply) answer(reply);
  if (commandObserver_) commandObserver_(message, allowed, dependencies_.routeRecorder->state());
}

// Expects a command that isAllowed() has just accepted; it checks nothing itself, and the stop
// branch dereferences the route.
void WatchSession::carryOut(const WatchCommunicatonMessage& message) {
  IRouteRecorder& recorder = *dependencies_.routeRecorder;
  switch (message.kind()) {
    case WatchCommand::startRoute:
      dependencies_.locationService->vozudor().start();
      recorder.start();
      dependencies_.analytics->logRouteStart(TripOrigin::watch);
      return;
    case WatchCommand::pauseRoute:
      recorder.pause();
      return;
    case WatchCommand::resumeRoute:
      recorder.resume();
      return;
    case WatchCommand::stopRoute: {
      // A copy of the pointer taken before stop() keeps the route alive for the analytics call,
      // even if the recorder lets go of its own.
      const trellium::RoutePtr route = recorder.route();
      recorder.stop(message.removeData() ? RemoveData::yes : RemoveData::no);
      dependencies_.analytics->logRouteEnded(
          *route, message.removeData() ? TripEnding::discarded : TripEnding::saved,
          TripOrigin::watch);
      return;
    }
    // Not reached through handle(), which deals with this case earlier; it is listed so that the
    // switch covers the whole enum.
    case WatchCommand::neededUpdate:
      return;
  }
}

PhoneCommunicationMessage WatchSession::makeMessage() const {
  const IRouteRecorder& recorder = *dependencies_.routeRecorder;
  const trellium::RoutePtr& route = recorder.route();
  const std::size_t points = route ? route->locationPointsArray().size() : 0;
  const trellium::IUnitsProvider& units = *dependencies_.unitsProvider;

  PhoneCommunicationMessage message;
  message.context.routeState = recorder.state();
  // Two points are not enough and three are; with no route the count is 0, so the flag is false.
  message.context.isEnoughData = points > 2;
  message.context.isPrivacyPolicyConsent = dependencies_.settings->isPrivacyPolicyConsent();
  const auto& routes = dependencies_.routesService->routes();
  const trellium::RoutesTotals totals = trellium::StatisticsCalculator::totals(routes);
  // Count, distance and time come from the saved routes. The text cache is mutable because this
  // const method hands it over for reuse between messages.
  message.widgetStatistics =
      WidgetStatisticsData::make(static_cast<std::int64_t>(routes.size()), statisticsTexts_, units,
                                 totals.distance, totals.totalTime);
  if (lastLocationPoint_) message.location = LocationPointInfo::make(*lastLocationPoint_, units);
  // A null route leaves the optional empty, and toJson() then omits "route".
  if (route) {
    message.route = RouteInfo::make(*route, units, dependencies_.settings->averageSpeedType());
  }
  return message;
}

}  // namespace korvane
