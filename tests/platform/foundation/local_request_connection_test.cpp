// One connection's protocol with bytes alone: lines in pieces, answers in order, bad lines,
// answers held while the peer does not read, and the deadline.

#include "platform/foundation/local_request_connection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Plays the peer of a LocalRequestConnection with no socket and no clock: bytes go in through
// receive(), and the time is an argument of the calls that need it. takeRequest() hands out the
// next whole line as a request; for an openURL the answer kOk then stands in unsent() until sent()
// reports its bytes as gone. An appIntent queues no answer of its own and blocks the lines behind
// it until reply(). What the tests check is therefore the order of these calls and the state
// between them: wantsInput(), isFinished() and deadline().
constexpr const char* kOk = "{\"ok\":true}\n";

// The newline is added here because the encoder returns the bare line, and a request counts as
// whole only once its newline has arrived.
std::string openLine(const std::string& url) {
  return encodeLocalRequest({LocalRequest::Kind::openURL, url}) + "\n";
}

TEST(LocalRequestConnectionTest, TurnsLinesIntoRequestsAndAnswers) {
  struct Row {
    const char* what;
    // Each chunk is one receive() call, so a row decides where the bytes are split.
    std::vector<std::string> chunks;
    std::vector<std::string> requests;  // values handed out, in order
    std::string answers;                // everything queued, in order
    // Read after every queued answer has been reported as sent.
    bool finished;
  };
  // Its URL alone fills the limit, so the first kMaxRequestBytes + 1 bytes that the last row cuts
  // from it hold no newline.
  const std::string longLine = openLine(std::string(LocalRequestConnection::kMaxRequestBytes, 'u'));
  // The limit leaves out the newline: openLine("").size() counts it, and the + 1 gives that byte
  // back, so the line has exactly kMaxRequestBytes bytes before its newline.
  const std::string longest = openLine(
      std::string(LocalRequestConnection::kMaxRequestBytes - openLine("").size() + 1, 'u'));
  const Row rows[] = {
      {"one request", {openLine("a")}, {"a"}, kOk, false},
      {"a line in pieces", {"{\"open", "URL\":\"a\"", "}\n"}, {"a"}, kOk, false},
      {"two lines in one piece",
       {openLine("a") + openLine("b")},
       {"a", "b"},
       std::string(kOk) + kOk,
       false},
      {"an unfinished line waits", {"{\"openURL\":"}, {}, "", false},
      {"a CR before the newline is a blank", {"{\"openURL\":\"a\"}\r\n"}, {"a"}, kOk, false},
      {"a bad line ends the connection, the lines after it are not read",
       {openLine("a") + "nope\n" + openLine("b")},
       {"a"},
       std::string(kOk) + "{\"error\":\"bad request: malformed JSON",
       true},
      {"the longest line",
       {longest},
       {std::string(longest.size() - openLine("").size(), 'u')},
       kOk,
       false},
      {"a line too long is refused before its end",
       {longLine.substr(0, LocalRequestConnection::kMaxRequestBytes + 1)},
       {},
       "{\"error\":\"the request is longer than 4096 bytes\",\"ok\":false}\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LocalRequestConnection connection(Date{});
    std::vector<std::string> requests;
    for (const std::string& chunk : row.chunks) {
      // Must hold before every chunk, so a row that ends its connection can do so only in its last
      // chunk.
      ASSERT_TRUE(connection.wantsInput());
      connection.receive(chunk);
      while (auto request = connection.takeRequest(Date{})) requests.push_back(request->value);
    }
    EXPECT_EQ(requests, row.requests);
    // Only the start is compared, because the answer to malformed JSON goes on with the parser's
    // own words.
    EXPECT_TRUE(std::string(connection.unsent()).starts_with(row.answers)) << connection.unsent();
    // A connection with answers still to send is not finished, so the queue is emptied before
    // isFinished() is asked.
    connection.sent(connection.unsent().size(), Date{});
    EXPECT_EQ(connection.isFinished(), row.finished);
  }
}

TEST(LocalRequestConnectionTest, HoldsLinesWhileAnswersPileUpAndLosesNone) {
  LocalRequestConnection connection(Date{});
  const int count = 12000;  // 144 kB of answers, twice what is held at once
  std::string lines;
  for (int i = 0; i < count; ++i) lines += openLine(std::to_string(i));
  // All lines go in at once, so the connection itself has to keep those it cannot answer yet.
  connection.receive(lines);

  int handedOut = 0;
  std::size_t answerBytes = 0;
  bool sawBackPressure = false;
  while (true) {
    // Ends when no line is left or when the queued answers reach their limit; the sent() below
    // makes room for the next round.
    while (auto request = connection.takeRequest(Date{})) {
      // Each URL is its own index, so a lost, repeated or swapped line shows here at once.
      EXPECT_EQ(request->value, std::to_string(handedOut));
      ++handedOut;
    }
    // Nothing handed out and nothing left to send means all lines are through.
    if (connection.unsent().empty()) break;
    // The queue may pass its limit by one answer, the one that was added while it was still just
    // below.
    EXPECT_LE(connection.unsent().size(),
              LocalRequestConnection::kMaxQueuedAnswerBytes + std::string(kOk).size());
    if (!connection.wantsInput()) sawBackPressure = true;
    // A slow reader: a few answers at a time.
    const std::size_t taken = std::min<std::size_t>(connection.unsent().size(), 1000);
    // 1000 is no multiple of the 12 bytes of kOk, so most steps stop inside an answer (83 answers
    // and 4 bytes) and the next must go on from there.
    answerBytes += taken;
    connection.sent(taken, Date{});
  }
  EXPECT_TRUE(sawBackPressure);
  EXPECT_EQ(handedOut, count);
  EXPECT_EQ(answerBytes, count * std::string(kOk).size());
}

TEST(LocalRequestConnectionTest, TheDeadlineMovesWithEachLineAndEachAnswerTaken) {
  const Date arrival{100};
  LocalRequestConnection connection(arrival);
  EXPECT_EQ(connection.deadline(), arrival.addingTimeInterval(5));
  connection.receive("{\"openURL\":");
  // The time passed to takeRequest() counts only if a line comes out: at 103 there is none, so the
  // deadline stays at 105.
  EXPECT_FALSE(connection.takeRequest(arrival.addingTimeInterval(3))) << "half a line";
  EXPECT_EQ(connection.deadline(), arrival.addingTimeInterval(5)) << "half a line is no progress";
  connection.receive("\"a\"}\n");
  ASSERT_TRUE(connection.takeRequest(arrival.addingTimeInterval(4)));
  // The line was taken at 104, and 104 + 5 = 109.
  EXPECT_EQ(connection.deadline(), arrival.addingTimeInterval(9));
  connection.sent(0, arrival.addingTimeInterval(6));
  EXPECT_EQ(connection.deadline(), arrival.addingTimeInterval(9)) << "nothing taken";
  // Three of the answer's 12 bytes are progress enough: 107 + 5 = 112.
  connection.sent(3, arrival.addingTimeInterval(7));
  EXPECT_EQ(connection.deadline(), arrival.addingTimeInterval(12));
  EXPECT_FALSE(connection.isOverdue(arrival.addingTimeInterval(11.9)));
  // The deadline itself is already overdue, not just the time after it.
  EXPECT_TRUE(connection.isOverdue(arrival.addingTimeInterval(12)));
}

TEST(LocalRequestConnectionTest, AfterThePeerHangsUpOnlyItsAnswersGoOut) {
  LocalRequestConnection connection(Date{});
  connection.receive(openLine("a") + "{\"openURL\"");
  ASSERT_TRUE(connection.takeRequest(Date{}));
  // Ends reading only: the kOk queued for the first line must still go out before the connection
  // is finished.
  connection.endOfInput();
  EXPECT_FALSE(connection.wantsInput());
  EXPECT_FALSE(connection.isFinished()) << "the answer is still due";
  EXPECT_EQ(connection.unsent(), kOk);
  connection.receive("\"b\"}\n");
  EXPECT_FALSE(connection.takeRequest(Date{})) << "the unfinished line was dropped";
  connection.sent(connection.unsent().size(), Date{});
  EXPECT_TRUE(connection.isFinished());
}

// An app intent's answer is its handler's: the connection hands it out, answers nothing and
// reads nothing more until the reply, so the answers stay in the order of the lines.
TEST(LocalRequestConnectionTest, AnAppIntentHoldsTheLinesAfterItUntilItsReply) {
  LocalRequestConnection connection(Date{});
  connection.receive("{\"appIntent\":\"Start\"}\n" + openLine("a"));
  const auto intent = connection.takeRequest(Date{});
  ASSERT_TRUE(intent);
  EXPECT_EQ(*intent, (LocalRequest{LocalRequest::Kind::appIntent, "Start"}));
  // The openURL line is already in the buffer but must not overtake the intent's answer.
  EXPECT_FALSE(connection.takeRequest(Date{}));
  EXPECT_FALSE(connection.wantsInput());
  EXPECT_TRUE(connection.awaitsReply());
  EXPECT_EQ(connection.unsent(), "");
  // The reply is queued first and frees the next line, whose kOk then follows it in unsent().
  connection.reply(localRequestDialogLine(LocalRequestDialog{"Opening \"K\""}), Date{1});
  const auto next = connection.takeRequest(Date{1});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->value, "a");
  EXPECT_EQ(connection.unsent(),
            std::string("{\"dialog\":\"Opening \\\"K\\\"\",\"ok\":true}\n") + kOk);
  // Counted from the reply and the line taken at 1, not from the arrival at 0.
  EXPECT_EQ(connection.deadline(),
            Date{1}.addingTimeInterval(LocalRequestConnection::kProgressDeadline));

  // A refusal by the handler, and a dialog that cannot be written, are errors on the wire.
  EXPECT_EQ(localRequestDialogLine(Failure{std::string("no such intent")}),
            "{\"error\":\"no such intent\",\"ok\":false}\n");
  // The byte 0xFF cannot stand in JSON text, so a fixed error line takes the dialog's place and
  // the peer still gets an answer.
  EXPECT_EQ(localRequestDialogLine(LocalRequestDialog{"\xff"}),
            "{\"error\":\"the app intent's dialog is not valid UTF-8\",\"ok\":false}\n");
}

}  // namespace
}  // namespace platform
