#include "app/storage/route_preview_cache.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace korvane {
namespace {

/// PNG bytes of a blank picture `width` pixels wide and 2 high: widths tell pictures apart, and
/// its pixels take width * 8 bytes.
std::string png(int width) {
  return platform::Image::blank(width, 2)->encodePNG();
}

constexpr std::size_t pixelBytesOfWidth(int width) {
  return static_cast<std::size_t>(width) * 2 * 4;
}

class RoutePreviewCacheTest : public ::testing::Test {
 protected:
  /// A cache of `budget` bytes over `files`, recording what it reads and decodes.
  RoutePreviewCache makeCache(std::size_t budget) {
    return RoutePreviewCache(
        [this](const std::string& identifier) -> std::optional<std::string> {
          reads.push_back(identifier);
          const auto file = files.find(identifier);
          if (file == files.end()) return std::nullopt;
          return file->second;
        },
        [this](std::string_view bytes) {
          decoded.emplace_back(bytes);
          return platform::Image::decodePNG(bytes);
        },
        budget);
  }
  /// The files written and the cache told of them, as a reload does.
  void load(RoutePreviewCache& cache, RoutePreviews previews) {
    files = previews;
    cache.replaceAll(previews);
  }

  RoutePreviews files;               // the preview files on disk
  std::vector<std::string> reads;    // the identifiers read, in order
  std::vector<std::string> decoded;  // the bytes of each decode, in order
};

TEST_F(RoutePreviewCacheTest, ReadsAndDecodesAtFirstUseOnlyAndKeepsNoBytes) {
  auto cache = makeCache(1024);
  load(cache, {{"1", png(3)}, {"2", png(5)}});
  EXPECT_TRUE(reads.empty());  // loading decodes nothing
  EXPECT_TRUE(decoded.empty());
  const std::size_t fingerprints = cache.residentBytes();
  EXPECT_LT(fingerprints, png(3).size() + png(5).size());  // the bytes are not held

  const PreviewImage first = cache.image("1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pixelWidth(), 3);
  EXPECT_EQ(cache.image("1"), first);
  EXPECT_EQ(reads, std::vector<std::string>{"1"});
  EXPECT_EQ(decoded, std::vector<std::string>{png(3)});
  EXPECT_EQ(cache.decodedCount(), 1u);
  EXPECT_EQ(cache.residentBytes(), fingerprints + pixelBytesOfWidth(3));
  EXPECT_EQ(cache.image("9"), nullptr);  // not known: not even read
  EXPECT_EQ(reads.size(), 1u);
}

TEST_F(RoutePreviewCacheTest, KeepsThePixelsWithinTheBudgetDroppingTheOneUsedLongestAgo) {
  auto cache = makeCache(pixelBytesOfWidth(5));  // "1" and "2" fit together, "3" does not
  load(cache, {{"1", png(1)}, {"2", png(2)}, {"3", png(3)}});
  const std::size_t fingerprints = cache.residentBytes();
  const PreviewImage one = cache.image("1");
  cache.image("2");
  EXPECT_EQ(cache.image("1"), one);  // "1" is now the most recent, "2" the oldest
  cache.image("3");                  // 1 + 2 + 3 > 5: "2" goes
  EXPECT_EQ(cache.decodedCount(), 2u);
  EXPECT_EQ(cache.image("1"), one);  // kept
  EXPECT_EQ(decoded, (std::vector<std::string>{png(1), png(2), png(3)}));

  ASSERT_NE(cache.image("2"), nullptr);  // read and decoded again, dropping "3"
  EXPECT_EQ(decoded.back(), png(2));
  EXPECT_EQ(cache.residentBytes(), fingerprints + pixelBytesOfWidth(1) + pixelBytesOfWidth(2));

  // A picture larger than the whole budget is still kept, alone.
  load(cache, {{"1", png(1)}, {"big", png(9)}});
  ASSERT_EQ(cache.image("big")->pixelWidth(), 9);
  EXPECT_EQ(cache.decodedCount(), 1u);
  cache.image("1");
  EXPECT_EQ(cache.decodedCount(), 1u);
}

TEST_F(RoutePreviewCacheTest, ReplacedOrRemovedPreviewsAreNeverServedStale) {
  auto cache = makeCache(1024);
  load(cache, {{"1", png(1)}, {"2", png(2)}});
  const PreviewImage two = cache.image("2");
  ASSERT_EQ(cache.image("1")->pixelWidth(), 1);

  // A preview rendered again: its image is used as is.
  files["1"] = png(7);
  cache.insert("1", StoredPreview{platform::Image::blank(7, 2), png(7)});
  EXPECT_EQ(cache.image("1")->pixelWidth(), 7);
  EXPECT_EQ(decoded.size(), 2u);

  // A reload: changed bytes drop their image, unchanged ones keep theirs.
  load(cache, {{"1", png(8)}, {"2", png(2)}});
  EXPECT_EQ(cache.image("2"), two);
  EXPECT_EQ(cache.image("1")->pixelWidth(), 8);
  EXPECT_EQ(decoded.back(), png(8));

  // A reload without a preview and a removal forget it and its image.
  load(cache, {{"2", png(2)}});
  EXPECT_EQ(cache.image("1"), nullptr);
  cache.erase("2");
  EXPECT_EQ(cache.image("2"), nullptr);
  EXPECT_EQ(cache.decodedCount(), 0u);
}

// A decode made elsewhere is kept only while its preview is the one it was asked for.
TEST_F(RoutePreviewCacheTest, ADecodeMadeAheadIsAdoptedOnlyWhileItsPreviewIsUnchanged) {
  struct Case {
    const char* name;
    std::function<void(RoutePreviewCache&)> meanwhile;
    int expectedWidth;  // 0: no image
  };
  const Case cases[] = {
      {"nothing changed", [](RoutePreviewCache&) {}, 4},
      {"removed", [](RoutePreviewCache& cache) { cache.erase("1"); }, 0},
      {"rendered again",
       [](RoutePreviewCache& cache) {
         cache.insert("1", StoredPreview{platform::Image::blank(6, 2), png(6)});
       },
       6},
      {"changed on disk and reloaded",
       [this](RoutePreviewCache& cache) {
         load(cache, {{"1", png(5)}});
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cache = makeCache(1024);
    load(cache, {{"1", png(4)}});
    const auto ticket = cache.ticketToDecode("1");
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(cache.ticketToDecode("unknown"));
    c.meanwhile(cache);
    cache.adopt(*ticket, platform::Image::decodePNG(png(4)));
    const PreviewImage shown = cache.image("1");
    if (c.expectedWidth == 0) {
      EXPECT_EQ(shown, nullptr);
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->pixelWidth(), c.expectedWidth);
    }
  }

  // Once decoded there is nothing to decode ahead; an adopted image counts as just used.
  reads.clear();
  auto cache = makeCache(1024);
  load(cache, {{"1", png(4)}});
  const auto ticket = cache.ticketToDecode("1");
  cache.adopt(*ticket, platform::Image::decodePNG(png(4)));
  EXPECT_FALSE(cache.ticketToDecode("1"));
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(cache.image("1")->pixelWidth(), 4);
  EXPECT_TRUE(reads.empty());
}

TEST_F(RoutePreviewCacheTest, PreviewsThatCannotBeReadOrDecodedAreForgottenOnceAndSpoilNothing) {
  auto cache = makeCache(pixelBytesOfWidth(4));
  std::string cut = png(4);
  cut.resize(cut.size() / 2);
  load(cache, {{"1", png(1)}, {"bad", cut}, {"gone", png(2)}, {"3", png(3)}});
  files.erase("gone");
  const PreviewImage one = cache.image("1");

  for (const char* broken : {"bad", "gone"}) {
    SCOPED_TRACE(broken);
    EXPECT_EQ(cache.image(broken), nullptr);
    const std::size_t readsBefore = reads.size();
    EXPECT_EQ(cache.image(broken), nullptr);
    EXPECT_EQ(reads.size(), readsBefore);  // tried once, then forgotten
    EXPECT_FALSE(cache.ticketToDecode(broken));
  }
  EXPECT_EQ(cache.decodedCount(), 1u);

  // They took no decoded place: the good ones still fit.
  EXPECT_EQ(cache.image("3")->pixelWidth(), 3);
  EXPECT_EQ(cache.image("1"), one);
}

}  // namespace
}  // namespace korvane
