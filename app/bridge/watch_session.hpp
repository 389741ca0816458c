#pragma once

// WatchSession: the phone's side of the watch link. It sends the watch a full snapshot of the
// recorder, the last fix and the all-time totals on every occasion (the link activated, a fix or
// the end of location updates, every recorder tick and state change, the end of launch and each
// return to the foreground, a "neededUpdate" command), and carries out the watch's commands on the
// recorder. A command whose sender waits for a reply is answered with the state after it.
//
// Design note. Invariants:
//  1. Main thread only (asserted where a message leaves or a command arrives). A live message
//     that fails is reported on the link's thread; its handler holds the service weakly and only
//     posts the fallback to the main loop, so the service is never used, nor destroyed, on the
//     link's thread.
//  2. Before startHandlingMessages() commands other than neededUpdate wait, in order (at most
//     kMaxWaitingCommands; a later one is logged and lost), and are carried out once launch has
//     finished; neededUpdate is answered at once, ready or not.
//  3. A command is carried out only when the recorder's state allows it, as the phone's own
//     buttons do: start while ready, pause while recording, resume while suspended, stop while a
//     route is held. Any other command changes nothing, is logged at info and is answered with
//     the current state, so a late or repeated start (the outbox and reconnects make these real)
//     never replaces the trip being recorded. The cached first command is checked the same way
//     when it is carried out.
//  4. The remembered fix is the last published one, and none after "updates disabled".
//  5. A live message that fails is logged and followed by the application context, the channel
//     the watch reads when it next wakes and which holds only the newest state. What goes there
//     is the state as it is when the failure is handled, never the failed snapshot: the context
//     outlives its moment, and an older snapshot put there after a newer one went out live would
//     take the watch back. A context that cannot be stored is logged; nothing is tried again.
//
// States: constructed -> activated (activate(): messages flow, commands are received) -> ready
// (startHandlingMessages(): commands are carried out), for the rest of the process.

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/bridge/shared/widget_texts.hpp"
#include "app/bridge/watch_command_message.hpp"
#include "app/bridge/watch_phone_message.hpp"
#include "app/bridge/watch_session_manager.hpp"
#include "app/core/analytics_logging.hpp"
#include "app/core/log_writer.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/subscription.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// The watch link as the app shell sees it.
class IWatchSession {
 public:
  virtual ~IWatchSession() = default;
  /// Once at start-up, before the launch flow.
  virtual void activate() = 0;
  /// Once launch has finished: carries out the command kept until then.
  virtual void startHandlingMessages() = 0;
  /// After launch and on each return to the foreground.
  virtual void sendCurrentState() = 0;
};

class WatchSession final : public IWatchSession,
                           public RouteRecorderObserver,
                           public SessionManagerDelegate,
                           public std::enable_shared_from_this<WatchSession> {
  struct Passkey {};

 public:
  struct Dependencies {
    std::shared_ptr<IUserSettings> settings;
    std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
    std::shared_ptr<ISavedRoutesService> routesService;
    std::shared_ptr<IRouteRecorder> routeRecorder;
    std::shared_ptr<ILocationService> locationService;
    std::shared_ptr<IAnalyticsLogger> analytics;
    std::shared_ptr<ILogWriter> logger;
  };
  /// Told of each command carried out (true) or ignored (false), with the state after it.
  using CommandObserver =
      std::function<void(const WatchCommunicatonMessage&, bool carriedOut, RouteManagerState)>;

  /// Makes the service and its session manager over `session` (callbacks on `mainLoop`), itself
  /// the manager's delegate. Every dependency must be set.
  static std::shared_ptr<WatchSession> create(
      Dependencies dependencies, std::shared_ptr<platform::watch::WatchConnectivitySession> session,
      platform::RunLoop& mainLoop);
  WatchSession(Passkey, Dependencies dependencies, std::shared_ptr<SessionManager> manager,
               platform::RunLoop& mainLoop);

  void setCommandObserver(CommandObserver observer) { commandObserver_ = std::move(observer); }

  void activate() override;
  void startHandlingMessages() override;
  void sendCurrentState() override { send(); }

  /// The message of the current state, read afresh from the recorder, the settings and the
  /// saved trips.
  PhoneCommunicationMessage makeMessage() const;
  /// Commands kept while launch has not finished (invariant 2).
  static constexpr std::size_t kMaxWaitingCommands = 16;

  /// Puts `context` into the link's application context through the session manager; a failure
  /// is logged.
  void updateApplicationContext(const platform::watch::WatchDictionary& context);

  /// Carries out one command (invariants 2 and 3); `reply`, when given, is answered with the
  /// state after it.
  void handle(const WatchCommunicatonMessage& message,
              platform::watch::WatchReplySender reply = nullptr);

  // RouteRecorderObserver
  void didUpdate(const trellium::RoutePtr& route) override;
  void didChangeState() override;

  // SessionManagerDelegate
  void activationDidCompleted() override;
  void didReciveWithData(const platform::Data& data) override;
  void didReciveWithMessage(const platform::watch::WatchDictionary& message) override;
  void didReciveWithMessage(const platform::watch::WatchDictionary& message,
                            const platform::watch::WatchReplySender& reply) override;
  void didReciveWithApplicationContext(
      const platform::watch::WatchDictionary& applicationContext) override;

 private:
  /// Builds the message and sends it through the manager (invariant 5 for one that fails).
  void send();
  void didReceive(const trellium::LocationPointObservingValue& value);
  /// Logs the failure of a live message and puts the current state into the application context
  /// (invariant 5).
  void sendFailed(const std::string& error);
  /// Sends `reply` the current state.
  void answer(const platform::watch::WatchReplySender& reply) const;
  /// Whether the recorder's state allows the command (invariant 3).
  bool isAllowed(const WatchCommunicatonMessage& message) const;
  void carryOut(const WatchCommunicatonMessage& message);

  const Dependencies dependencies_;
  const std::shared_ptr<SessionManager> manager_;
  platform::RunLoop& mainLoop_;
  bool readyToHandleMessages_ = false;
  struct WaitingCommand {
    WatchCommunicatonMessage message;
    platform::watch::WatchReplySender reply;
  };
  std::deque<WaitingCommand> waitingCommands_;
  trellium::LocationPointPtr lastLocationPoint_;
  mutable CachedWidgetTexts statisticsTexts_;  // the message's totals, kept between messages
  CommandObserver commandObserver_;
  platform::Subscription locationSubscription_;
  platform::Subscription recorderSubscription_;
};

}  // namespace korvane
