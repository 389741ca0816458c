// The request socket's line handling over any bytes, cut into pieces as a socket might deliver
// them: every complete line is answered once and in order, every answer is one line of JSON
// saying ok or why not, a request handed out re-encodes to a line that decodes to itself, and
// nothing is handed out after the connection was refused.
//
// Input layout: the first byte chooses the piece size (1..256 bytes) and the write size of a
// peer that reads its answers slowly; the rest is what the peer sends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/foundation/local_request_connection.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
using platform::LocalRequestConnection;

namespace {

/// Checks each whole answer line in `answers` and returns how many said ok; the unfinished
/// rest stays in `answers`.
std::size_t checkAnswers(std::string& answers, std::size_t& refusals) {
  std::size_t oks = 0;
  std::size_t newline;
  while ((newline = answers.find('\n')) != std::string::npos) {
    const platform::json::Json answer = platform::json::parse(answers.substr(0, newline));
    const bool ok = platform::json::getBool(answer, "ok");
    if (ok) {
      check(answer.size() == 1, "an ok answer says nothing else");
      ++oks;
    } else {
      check(!platform::json::getString(answer, "error").empty(), "a refusal says why");
      ++refusals;
    }
    answers.erase(0, newline + 1);
  }
  return oks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  LocalRequestConnection connection(platform::Date{});
  std::size_t requests = 0, oks = 0, refusals = 0;
  std::string answers;
  auto takeRequests = [&] {
    while (auto request = connection.takeRequest(platform::Date{})) {
      check(refusals == 0, "nothing is handed out after a refusal");
      const auto decoded = platform::decodeLocalRequest(platform::encodeLocalRequest(*request));
      check(decoded.ok() && decoded.value() == *request, "a request survives its own line");
      ++requests;
    }
    check(connection.unsent().size() <= LocalRequestConnection::kMaxQueuedAnswerBytes + 512,
          "answers waiting stay bounded");
  };
  auto readAnswers = [&] {  // a slow peer: one piece's worth at a time
    const std::string_view unsent = connection.unsent();
    const std::size_t taken = std::min(piece, unsent.size());
    answers.append(unsent.substr(0, taken));
    connection.sent(taken, platform::Date{});
    oks += checkAnswers(answers, refusals);
  };

  // The peer sends piece by piece while the server takes input, as the server reads it.
  std::size_t at = 0;
  while (at < input.size()) {
    if (connection.wantsInput()) {
      connection.receive(input.substr(at, piece));
      at += piece;
    } else if (connection.unsent().size() <= LocalRequestConnection::kMaxQueuedAnswerBytes) {
      break;  // refused: no more input is taken
    }
    takeRequests();
    readAnswers();
  }
  // Then it reads until nothing more comes, and hangs up.
  while (true) {
    takeRequests();
    if (connection.unsent().empty()) break;
    readAnswers();
  }
  connection.endOfInput();
  check(answers.empty(), "the last answer ends its line");
  check(connection.isFinished(), "a connection without input ends once answered");
  check(oks == requests, "every request handed out is answered ok once");
  check(refusals <= 1, "a connection is refused at most once");
  return 0;
}
