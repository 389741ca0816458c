// Text from outside on a terminal: control characters and bytes that are no UTF-8 are shown as
// escapes, so that no escape sequence reaches the terminal; every letter stays as it is.

#include "platform/foundation/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(TerminalTextTest, ControlsAndBrokenBytesAreShownAsEscapes) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"widget://startRecording", "widget://startRecording"},
      {"https://example.org/\xc3\xa9t\xc3\xa9?q=\xe2\x82\xac",
       "https://example.org/\xc3\xa9t\xc3\xa9?q=\xe2\x82\xac"},
      {"a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},  // a window title set from a URL
      {"x\x1b[2Jy\r\n\x7f", "x\\x1b[2Jy\\x0d\\x0a\\x7f"},
      {"c1\xc2\x9b"
       "31m",
       "c1\\xc2\\x9b31m"},  // the one-character CSI
      {"lone\x9b"
       "31m",
       "lone\\x9b31m"},                           // the same byte alone, as 8-bit terminals read it
      {"cut\xe2\x82", "cut\\xe2\\x82"},           // a sequence cut short
      {"over\xc0\xaf", "over\\xc0\\xaf"},         // an overlong "/"
      {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},  // a surrogate
      {std::string("nul\0", 4), "nul\\x00"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalSafe(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace platform
