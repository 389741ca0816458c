#pragma once

// LocalRequestConnection: one connection's side of the request socket's protocol, without the
// socket itself: the bytes of the line being received, the answers waiting to be written, and
// the deadline by which the peer must move on. LocalRequestServer keeps one per connection and
// does the reading and writing; tests and the fuzzer drive it with bytes alone.
//
// Invariants:
//  1. Lines are handled in order and each gets exactly one answer, queued in order: a request
//     is answered {"ok":true} when takeRequest() hands it out (the server posts it before it
//     writes anything), a bad line with {"ok":false,"error":...}, after which no more input is
//     taken and the connection ends once that answer is written. An app-intent request is the
//     exception (and so is a user activity when the connection was made so): its answer is the
//     handler's, given later through reply(); until then no further line is handled and no
//     input is wanted, which keeps the answers in order.
//  2. Answers are never dropped while the peer is connected: they wait until written. While
//     more than kMaxQueuedAnswerBytes wait, no line is handled and no input is wanted (the
//     peer's own sends then block), so a peer that sends without reading costs bounded memory.
//  3. A line longer than kMaxRequestBytes is refused as soon as its bytes show it, without
//     waiting for its end.
//  4. The peer must finish a line or take answer bytes within kProgressDeadline of the last time
//     it did (or of its arrival), and the app answer a request handed to it within
//     kReplyDeadline; past that the connection is overdue and the server ends it, so a peer
//     that never finishes a line cannot hold a place for ever.
//
// States: open (input taken) -> awaiting a reply (an app intent handed out; reply() returns to
// open) -> draining (a bad line was answered, or the peer ended its input: refuse(),
// endOfInput()) -> finished (draining, no reply awaited and every answer written; isFinished()).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.hpp"
#include "platform/foundation/local_request.hpp"

namespace platform {

class LocalRequestConnection {
 public:
  static constexpr std::size_t kMaxRequestBytes = 4096;  // bytes of one line, newline excluded
  static constexpr std::size_t kMaxQueuedAnswerBytes = 64 * 1024;
  static constexpr TimeInterval kProgressDeadline = 5;  // seconds
  /// How long the app may take to answer a request handed to it: its main loop may be busy far
  /// longer than a peer takes to send a line, and the peer bounds its own wait.
  static constexpr TimeInterval kReplyDeadline = 60;  // seconds

  /// A connection that arrived at `now`.
  /// With `activitiesAwaitReply`, a user activity is answered by reply() as an app intent is
  /// (the server hands it to a handler that says whether the app continued it).
  explicit LocalRequestConnection(Date now, bool activitiesAwaitReply = false)
      : lastProgress_(now), activitiesAwaitReply_(activitiesAwaitReply) {}

  /// Whether the server should read from the peer: input is still taken and the answers are
  /// not backed up.
  bool wantsInput() const;
  /// Takes bytes the peer sent.
  void receive(std::string_view bytes);
  /// The peer will send no more: an unfinished line is dropped; queued answers still go out.
  void endOfInput();

  /// The request of the next complete line, with its "ok" queued; nothing when no complete line
  /// waits, when answers are backed up, or when the line was bad (its error is then queued and
  /// the connection drains).
  std::optional<LocalRequest> takeRequest(Date now);

  /// Bytes waiting to be written, in order.
  std::string_view unsent() const { return std::string_view(outgoing_).substr(sentBytes_); }
  /// Whether an app intent was handed out and its answer has not come yet.
  bool awaitsReply() const { return awaitingReply_; }
  /// The answer line (newline included) of the app intent handed out last, given at `now`.
  void reply(std::string_view line, Date now);

  /// The first `count` bytes of unsent() were written at `now`.
  void sent(std::size_t count, Date now);

  /// Ends the connection with `error` as its last answer (after those already queued).
  void refuse(const std::string& error);

  /// When the connection is overdue unless the peer moves on first.
  Date deadline() const {
    return lastProgress_.addingTimeInterval(awaitingReply_ ? kReplyDeadline : kProgressDeadline);
  }
  bool isOverdue(Date now) const { return now >= deadline(); }
  /// Whether the server should close: draining and every answer written.
  bool isFinished() const { return draining_ && !awaitingReply_ && unsent().empty(); }

 private:
  void queue(std::string_view line);

  std::string pending_;  // received bytes; the first handledBytes_ of them already handled
  std::size_t handledBytes_ = 0;
  std::string outgoing_;  // answers; the first sentBytes_ of them already written
  std::size_t sentBytes_ = 0;
  bool draining_ = false;
  bool awaitingReply_ = false;
  Date lastProgress_;
  bool activitiesAwaitReply_ = false;
};

/// The one-line answer to a request, newline included: {"ok":true} for no error.
std::string localRequestAnswerLine(const std::optional<std::string>& error);
/// The one-line answer to an app intent, newline included: {"ok":true,"dialog":...} with the
/// intent's dialog, or the error as localRequestAnswerLine() writes it.
std::string localRequestDialogLine(const Result<LocalRequestDialog, std::string>& dialog);

}  // namespace platform
