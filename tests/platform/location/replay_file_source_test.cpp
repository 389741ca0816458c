// Reading a track file of unknown kind: what it yields, what it leaves out, and the message
// when it yields nothing.

#include "platform/location/replay_file_source.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/foundation/files.hpp"
#include "platform/location/replay_track.hpp"
#include "tests/platform/location/location_test_support.hpp"
#include "tests/support/unreadable_input.hpp"

namespace platform {
namespace {

using location_tests::fixturePath;
using location_tests::sentence;

// Widens ASCII to little-endian UTF-16 by putting a zero byte after each character: G becomes 47
// 00 in hex. The braces build a string of two characters, which keeps the zero. Input beyond ASCII
// would come out wrong.
std::string utf16(const std::string& ascii, bool byteOrderMark) {
  std::string text = byteOrderMark ? "\xFF\xFE" : "";
  for (char c : ascii) text += std::string{c, '\0'};
  return text;
}

// Gives one usable fix when sent with a right checksum, so in the rows that use it the encoding or
// the checksum alone is to blame for the failure.
const std::string kRmc = "GPRMC,120000.00,A,5230.00,N,01315.00,E,10.000,90.0,150624,,,A";

TEST(ReplayFileSourceTest, AFileWithoutAFixIsAnErrorThatSaysWhy) {
  // reason is a piece of text that the message must contain; what only labels the row in the test
  // output.
  struct Row {
    std::string content;
    const char* reason;
    const char* what;
  };
  const std::string gpxHead = R"(<?xml version="1.0"?><gpx version="1.1"><trk><trkseg>)";
  // The program row gives its length, 20, because the content has zero bytes and would otherwise
  // end at the first. Its literal is split after \x7F since the E that follows is a hex digit and
  // would be taken into the escape. The reasons also check singular and plural: 2 bad sentences,
  // but 1 sentence.
  const Row rows[] = {
      {"", "the file is empty", "nothing at all"},
      {" \r\n\t\n", "the file is empty", "blanks only"},
      {utf16(sentence(kRmc) + "\r\n", true), "UTF-16", "UTF-16 with a byte-order mark"},
      {utf16(sentence(kRmc) + "\r\n", false), "UTF-16", "UTF-16 without one"},
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                   20),
       "binary data", "a program"},
      {sentence(kRmc, false) + "\n" + sentence(kRmc, false) + "\n", "2 bad sentences",
       "every checksum bad"},
      {sentence("GPGSV,1,1,01,03,03,111,00") + "\n", "1 sentence of a type not read",
       "no sentence with a position"},
      {sentence("GPRMC,120000.00,A,5230.00,N,01315.00,E,1e308,90.0,150624,,,A") + "\n",
       "1 implausible fix", "the only fix is absurd"},
      {"# nothing but a comment\n", "no NMEA sentence", "a comment"},
      {gpxHead + "</trkseg></trk></gpx>", "no track points", "GPX without points"},
      {gpxHead + R"(<trkpt lat="1" lon="2"/></trkseg></trk></gpx>)", "1 unusable track point",
       "GPX whose only point has no time"},
  };
  files::ScratchDirectory folder("korvane-replay-file-test");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The name has no extension, so the kind of track can only be told from the content. Each row
    // overwrites the file of the row before.
    const auto path = folder.path() / "track";
    ASSERT_TRUE(files::writeAtomically(path, row.content));
    try {
      readReplayFile(path);
      // FAIL records the failure and returns from the test, so the rows after this one are not
      // tried.
      FAIL() << "no error";
    } catch (const LocationFileError& error) {
      const std::string message = error.what();
      // The message begins with the path, so a user can tell which file was meant; the reason
      // comes after this fixed part.
      EXPECT_TRUE(message.starts_with(path.string() + ": no usable fix: ")) << message;
      EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }
  }
}

TEST(ReplayFileSourceTest, ReportsWhatItLeftOutOfAGoodFile) {
  files::ScratchDirectory folder("korvane-replay-file-test");
  const auto path = folder.path() / "log.nmea";
  // Four lines, of which one gives a fix: a good RMC, the same with a wrong checksum, one a second
  // later at 900 knots (463 m/s, beyond belief), and a satellite report. The later time matters,
  // since at the same time the absurd speed would spoil the good fix as well.
  ASSERT_TRUE(files::writeAtomically(
      path, sentence(kRmc) + "\n" + sentence(kRmc, false) + "\n" +
                sentence("GPRMC,120001.00,A,5230.00,N,01315.00,E,900,90.0,150624,,,A") + "\n" +
                sentence("GPGSV,1,1,01,03,03,111,00") + "\n"));
  const ReplayFileContents contents = readReplayFile(path);
  EXPECT_EQ(contents.locations.size(), 1u);
  EXPECT_EQ(contents.leftOut, "1 bad sentence, 1 implausible fix") << "other types are routine";

  // A file from which nothing was left out gives an empty text, so callers can test for that
  // before they warn.
  EXPECT_EQ(readReplayFile(fixturePath("same_track.gpx")).leftOut, "");
}

TEST(ReplayFileSourceTest, RefusesAStreamThatNeverEnds) {
  try {
    // The device opens without trouble and supplies bytes for ever, so it has to be refused by its
    // type before any attempt to read to the end.
    readReplayFile("/dev/zero");
    FAIL() << "read without end";
  } catch (const LocationFileError& error) {
    EXPECT_EQ(std::string(error.what()), "/dev/zero: it is a character device, not a regular file");
  }
  try {
    readReplayFile(fixturePath("no_such_file.gpx"));
    FAIL() << "a missing file was read";
  } catch (const LocationFileError& error) {
    // Only the end of the message is matched, since the folder in front of the name depends on
    // where the sources are.
    EXPECT_NE(std::string(error.what()).find("no_such_file.gpx: cannot open it"), std::string::npos)
        << error.what();
  }
}

TEST(ReplayFileSourceTest, OnlyARegularFileWithinTheLimitIsReadAndNothingWaits) {
  using korvane::testing_support::UnreadableInput;
  const files::ScratchDirectory scratch("korvane-replay-input");
  // Looked up with at(), which throws for a kind that has no entry, so a kind added to kAll needs
  // its reason here.
  const std::map<UnreadableInput::Kind, std::string> reasons = {
      {UnreadableInput::Kind::fifo, "it is a FIFO, not a regular file"},
      {UnreadableInput::Kind::folder, "it is a folder, not a file"},
      {UnreadableInput::Kind::oversized, "the file is larger than 1024 MiB"},
  };
  for (const auto kind : UnreadableInput::kAll) {
    SCOPED_TRACE(UnreadableInput::name(kind));
    // The oversized file is one byte over the limit, the smallest that must be refused. The FIFO
    // has its own danger: a plain open for reading waits until someone writes, so a reader without
    // a check would hang instead of failing.
    const UnreadableInput input(kind, scratch.path() / "track.gpx", kMaxTrackFileBytes + 1);
    ASSERT_TRUE(input.made());
    try {
      readReplayFile(input.path());
      // Unlike FAIL this does not return, so the input is still removed and the remaining kinds
      // are still tried.
      ADD_FAILURE() << "read";
    } catch (const LocationFileError& error) {
      EXPECT_EQ(std::string(error.what()), input.path().string() + ": " + reasons.at(kind));
    }
    // The kinds share one path, so it has to be free before the next is made there.
    files::remove(input.path());
  }
}

}  // namespace
}  // namespace platform
