/*
 * Moves bytes through two buffers: receive() fills pending_, takeRequest() cuts lines from it and
 * queues answers in outgoing_, and sent() retires what was written. Each buffer has a counter for
 * its used front part, which must be reset whenever the buffer is cleared. takeRequest() handles
 * at most one line per call, so a caller repeats it until it returns nothing.
 */
#include "platform/foundation/local_request_connection.hpp"

#include <algorithm>

#include "platform/foundation/json.hpp"

namespace platform {

std::string localRequestAnswerLine(const std::optional<std::string>& error) {
  if (!error) return "{\"ok\":true}\n";
  // JSON escapes a newline inside the message, so the answer stays one line.
  json::Json answer = {{"ok", false}, {"error", *error}};
  try {
    return json::dump(answer) + "\n";
  } catch (const json::EncodeError&) {
    // The message quoted bytes of the input that are not UTF-8.
    return "{\"ok\":false,\"error\":\"the request is not valid UTF-8 JSON\"}\n";
  }
}

std::string localRequestDialogLine(const Result<LocalRequestDialog, std::string>& dialog) {
  if (!dialog) return localRequestAnswerLine(dialog.error());
  try {
    return json::dump(json::Json{{"ok", true}, {"dialog", dialog.value().text}}) + "\n";
  } catch (const json::EncodeError&) {
    return localRequestAnswerLine("the app intent's dialog is not valid UTF-8");
  }
}

bool LocalRequestConnection::wantsInput() const {
  return !draining_ && !awaitingReply_ && unsent().size() <= kMaxQueuedAnswerBytes;
}

void LocalRequestConnection::receive(std::string_view bytes) {
  if (!draining_) pending_.append(bytes);
}

void LocalRequestConnection::endOfInput() {
  draining_ = true;
  pending_.clear();
  // A counter left beyond the cleared buffer would make substr() in takeRequest() throw.
  handledBytes_ = 0;
}

std::optional<LocalRequest> LocalRequestConnection::takeRequest(Date now) {
  if (draining_ || awaitingReply_ || unsent().size() > kMaxQueuedAnswerBytes) return std::nullopt;
  const std::string_view waiting = std::string_view(pending_).substr(handledBytes_);
  const std::size_t newline = waiting.find('\n');
  const std::size_t lineLength = newline == std::string_view::npos ? waiting.size() : newline;
  // Tested before the missing newline: 4097 bytes without one are refused now, while 4096 may
  // still become a valid line.
  if (lineLength > kMaxRequestBytes) {
    refuse("the request is longer than " + std::to_string(kMaxRequestBytes) + " bytes");
    return std::nullopt;
  }
  if (newline == std::string_view::npos) return std::nullopt;
  // Must come before the erase below, which invalidates the view this line is read from.
  auto decoded = decodeLocalRequest(waiting.substr(0, newline));
  handledBytes_ += newline + 1;
  // Handled lines are let go of once they are most of the buffer, not one by one.
  if (handledBytes_ * 2 > pending_.size()) {
    pending_.erase(0, handledBytes_);
    handledBytes_ = 0;
  }
  lastProgress_ = now;
  if (!decoded.ok()) {
    refuse(decoded.error());
    return std::nullopt;
  }
  const LocalRequest::Kind kind = decoded.value().kind;
  if (kind == LocalRequest::Kind::appIntent ||
      (kind == LocalRequest::Kind::userActivity && activitiesAwaitReply_)) {
    awaitingReply_ = true;  // answered by reply()
  } else {
    queue(localRequestAnswerLine(std::nullopt));
  }
  return std::move(decoded).value();
}

void LocalRequestConnection::reply(std::string_view line, Date now) {
  // With no reply awaited the line is dropped, so a second reply cannot add a second answer.
  if (!awaitingReply_) return;
  awaitingReply_ = false;
  lastProgress_ = now;
  queue(line);
}

void LocalRequestConnection::sent(std::size_t count, Date now) {
  sentBytes_ += std::min(count, unsent().size());
  // A write that took nothing does not extend the deadline.
  if (count > 0) lastProgress_ = now;
  // Written answers are let go of once they are most of the buffer, not on every write.
  if (sentBytes_ * 2 > outgoing_.size()) {
    // With 60 of 100 bytes written, 120 > 100 lets them go; with 40 written they stay.
    outgoing_.erase(0, sentBytes_);
    sentBytes_ = 0;
  }
}

void LocalRequestConnection::refuse(const std::string& error) {
  // Only the first refusal is answered; once draining, a later one adds nothing.
  if (draining_) return;
  queue(localRequestAnswerLine(error));
  draining_ = true;
  pending_.clear();
  handledBytes_ = 0;
}

void LocalRequestConnection::queue(std::string_view line) {
  outgoing_.append(line);
}

}  // namespace platform
