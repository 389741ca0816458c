// korvane-watch: plays the companion watch for a korvane host started with --watch. It connects
// to the phone's watch socket, says hello, prints every frame the phone sends as one line, and
// sends the commands it is given: typed on standard input, or scripted with --command (and
// --expect-state to ask for the phone's answer to the command and wait for it).

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/watch/watch_peer_connection.hpp"
#include "programs/korvane-watch/watch_commands.hpp"
#include "programs/korvane-watch/watch_options.hpp"

namespace {

namespace pw = platform::watch;
using korvane::watch_peer::WatchCommand;
using korvane::watch_peer::WatchOptions;

constexpr int kExitDone = 0;
constexpr int kExitExpectationNotMet = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCannotConnect = 3;

/// The watch's side of one run: the connection and what it has seen of the phone.
class WatchPeer {
 public:
  WatchPeer(pw::WatchPeerConnection connection, const WatchOptions& options)
      : connection_(std::move(connection)), options_(options) {}

  bool sayHello() {
    return connection_.send(
        pw::WatchFrame::hello(options_.paired, options_.installed, options_.reachable));
  }

  /// Sends a command's frame; false when the phone is gone.
  bool send(const WatchCommand& command) { return connection_.send(command.frame); }

  /// Sends a command as a message that wants a reply, and from now on waits for that reply:
  /// anything the phone sent before it may predate the command. False when the phone is gone.
  bool ask(const WatchCommand& command) {
    pw::WatchFrame frame = command.frame;
    if (frame.kind != pw::WatchFrameKind::message) return send(command);  // only messages reply
    frame.wantsReply = true;
    frame.replyId = ++lastReplyId_;
    awaitedReply_ = lastReplyId_;
    return connection_.send(frame);
  }

  /// Prints what has arrived, waiting at most `timeoutMs` for the first frame; the status of the
  /// last read. `wantedState`, when given, ends the wait at a message that has it, once the
  /// reply asked for last has come: that reply or a later message.
  pw::WatchPeerConnection::ReadStatus pump(int timeoutMs, std::optional<int> wantedState,
                                           bool& sawWanted) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pw::WatchFrame frame;
      const auto status =
          connection_.receive(frame, static_cast<int>(std::max<long long>(left, 0)));
      if (status != pw::WatchPeerConnection::ReadStatus::frame) return status;
      refused_ = frame.kind == pw::WatchFrameKind::error && !sawPhone_;
      sawPhone_ = sawPhone_ || !refused_;
      std::cout << korvane::watch_peer::describeFrame(frame, options_.summary) << std::endl;
      if (frame.kind == pw::WatchFrameKind::reply && frame.replyId == awaitedReply_) {
        awaitedReply_.reset();
      }
      if (wantedState && !awaitedReply_ &&
          korvane::watch_peer::routeStateOf(frame) == wantedState) {
        sawWanted = true;
        return status;
      }
    }
  }

  /// The exit code for a phone that closed the connection.
  int closedCode() const { return refused_ ? kExitCannotConnect : kExitExpectationNotMet; }

  int fd() const { return connection_.fd(); }

 private:
  pw::WatchPeerConnection connection_;
  const WatchOptions& options_;
  std::uint64_t lastReplyId_ = 0;
  std::optional<std::uint64_t> awaitedReply_;  // the reply asked for and not yet seen
  bool sawPhone_ = false;                      // a frame other than an error came
  bool refused_ = false;  // the first frame was an error: the phone turned us away
};

int runScript(WatchPeer& peer, const WatchOptions& options) {
  const int timeoutMs = static_cast<int>(options.timeoutSeconds * 1000);
  for (const auto& step : options.script) {
    const WatchCommand command = korvane::watch_peer::parseWatchCommand(step.command);
    if (command.kind == WatchCommand::Kind::invalid) {
      std::cerr << "korvane-watch: " << command.problem << "\n";
      return kExitUsage;
    }
    if (command.kind == WatchCommand::Kind::quit) return kExitDone;
    if (!(step.expectState ? peer.ask(command) : peer.send(command))) {
      std::cerr << "korvane-watch: the phone closed the link\n";
      return peer.closedCode();
    }
    if (!step.expectState) continue;
    bool sawWanted = false;
    const auto status = peer.pump(timeoutMs, step.expectState, sawWanted);
    if (sawWanted) continue;
    if (status == pw::WatchPeerConnection::ReadStatus::closed) {
      std::cerr << "korvane-watch: the phone closed the link\n";
      return peer.closedCode();
    }
    std::cerr << "korvane-watch: no message with routeState " << *step.expectState << " after "
              << step.command << "\n";
    return kExitExpectationNotMet;
  }
  return kExitDone;
}

int runInteractive(WatchPeer& peer) {
  std::string pending;
  bool sawWanted = false;
  while (true) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {peer.fd(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;  // EINTR: look again
    if (watched[1].revents != 0) {
      const auto status = peer.pump(0, std::nullopt, sawWanted);
      if (status == pw::WatchPeerConnection::ReadStatus::closed ||
          status == pw::WatchPeerConnection::ReadStatus::tooLarge) {
        std::cerr << "korvane-watch: the phone closed the link\n";
        return peer.closedCode() == kExitCannotConnect ? kExitCannotConnect : kExitDone;
      }
    }
    if (watched[0].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return kExitDone;  // end of input
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.find_first_not_of(" \r") == std::string::npos) continue;
      const WatchCommand command = korvane::watch_peer::parseWatchCommand(line);
      if (command.kind == WatchCommand::Kind::quit) return kExitDone;
      if (command.kind == WatchCommand::Kind::invalid) {
        std::cerr << "korvane-watch: " << command.problem << "\n";
      } else if (!peer.send(command)) {
        std::cerr << "korvane-watch: the phone closed the link\n";
        return kExitDone;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed =
      korvane::watch_peer::parseWatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok()) {
    std::cerr << "korvane-watch: " << parsed.error().message << "\n"
              << korvane::watch_peer::watchUsageText();
    return kExitUsage;
  }
  const WatchOptions& options = parsed.value();
  if (options.help) {
    std::cout << korvane::watch_peer::watchUsageText();
    return kExitDone;
  }
  auto connected = pw::WatchPeerConnection::connect(options.socket);
  if (!connected.ok()) {
    std::cerr << "korvane-watch: " << connected.error() << "\n";
    return kExitCannotConnect;
  }
  WatchPeer peer(std::move(connected).value(), options);
  if (!peer.sayHello()) {
    std::cerr << "korvane-watch: the phone closed the link\n";
    return kExitCannotConnect;
  }
  return options.script.empty() ? runInteractive(peer) : runScript(peer, options);
}
