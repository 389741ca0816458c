/*
 * Checks the URL helpers on plain strings and paths: which texts count as absolute URLs, and how a
 * path turns into a file URL and back. The path tests use fileURL and pathFromFileURL as a pair,
 * so a wrong escape on either side shows as a changed path. The last test compares texts by
 * canonical equivalence instead of byte by byte.
 */
#include "platform/foundation/url_text.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/text_equivalence.hpp"

namespace platform {
namespace {

TEST(URLTextTest, AbsoluteURLsNeedASchemeAndNoUnsafeCharacters) {
  // The refused rows lack a scheme, start it with a digit, hold a raw space or a raw non-ASCII
  // byte, or have a % without two hex digits after it.
  const std::pair<const char*, bool> rows[] = {
      {"file:///a/b.png", true},
      {"widget://startRecording", true},
      {"orrashi-korvane://", true},
      {"https://x.org/a%20b?q=1#f", true},
      {"not a url", false},
      {"/a/b.png", false},
      {"1http://x", false},
      {"file:///a b.png", false},
      {"file:///a%2", false},
      {"file:///a%zz", false},
      {"", false},
      {"file:///caf\xc3\xa9", false},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(isAbsoluteURL(text), expected) << text;
}

TEST(URLTextTest, FileURLsEncodeAndDecodeTheirPath) {
  const std::filesystem::path path = "/data dir/Group/g/Route_Map_Previews/caf\xc3\xa9 #1.png";
  const std::string url = fileURL(path).value();
  // Slashes stay, while the space, the # and both UTF-8 bytes of the last letter are escaped. A
  // raw # would start the fragment and cut the path short.
  EXPECT_EQ(url, "file:///data%20dir/Group/g/Route_Map_Previews/caf%C3%A9%20%231.png");
  EXPECT_TRUE(isAbsoluteURL(url));
  EXPECT_EQ(pathFromFileURL(url), path);
  EXPECT_EQ(pathFromFileURL("file://localhost/a"), std::filesystem::path("/a"));
  EXPECT_FALSE(pathFromFileURL("file://elsewhere/a"));
  EXPECT_FALSE(pathFromFileURL("https://x.org/a"));
  EXPECT_FALSE(pathFromFileURL("file:///a%00b"));
}

TEST(URLTextTest, ARelativePathIsTakenFromTheCurrentFolder) {
  // A data folder given as "build/demo/data" once became "file://build/demo/data/...": a URL
  // whose host is "build", which names no file here.
  const std::filesystem::path current = std::filesystem::current_path();
  const struct {
    std::filesystem::path path;
    std::filesystem::path expected;
  } rows[] = {
      {"build/demo/data/x.png", current / "build/demo/data/x.png"},
      {"x.png", current / "x.png"},
      {"./a b/x.png", current / "./a b/x.png"},
      {"/already/absolute.png", "/already/absolute.png"},
  };
  for (const auto& row : rows) {
    const std::optional<std::string> url = fileURL(row.path);
    ASSERT_TRUE(url) << row.path;
    // The third slash shows that the host is empty, so no part of the path has slipped into its
    // place.
    EXPECT_TRUE(url->starts_with("file:///")) << *url;
    EXPECT_EQ(pathFromFileURL(*url), row.expected) << *url;
  }
}

TEST(TextEquivalenceTest, ComposedAndDecomposedTextsAreEqual) {
  EXPECT_TRUE(canonicallyEquivalent("Caf\u00e9", "Cafe\u0301"));
  EXPECT_FALSE(canonicallyEquivalent("Cafe", "Caf\u00e9"));
  EXPECT_FALSE(canonicallyEquivalent("\xff", "\xfe"));  // broken texts by their bytes
  EXPECT_TRUE(canonicallyEquivalent("\xff", "\xff"));
}

}  // namespace
}  // namespace platform
