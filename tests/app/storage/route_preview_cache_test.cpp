#include "app/storage/route_preview_cache.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

/// PNG bytes of a blank picture `width` pixels wide: widths tell pictures apart.
std::string png(int width) {
  return platform::Image::blank(width, 2)->encodePNG();
}

class RoutePreviewCacheTest : public ::testing::Test {
 protected:
  /// A cache of `capacity` decoded images whose decoder records what it was asked.
  RoutePreviewCache makeCache(std::size_t capacity) {
    return RoutePreviewCache(
        [this](std::string_view bytes) {
          decoded.emplace_back(bytes);
          return platform::Image::decodePNG(bytes);
        },
        capacity);
  }

  std::vector<std::string> decoded;  // the bytes of each decode, in order
};

TEST_F(RoutePreviewCacheTest, DecodesAtFirstUseOnlyAndReusesTheImage) {
  auto cache = makeCache(4);
  cache.replaceAll({{"1", png(3)}, {"2", png(5)}});
  EXPECT_TRUE(decoded.empty());  // loading decodes nothing
  EXPECT_EQ(cache.residentBytes(), png(3).size() + png(5).size());

  const PreviewImage first = cache.image("1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pixelWidth(), 3);
  EXPECT_EQ(cache.image("1"), first);
  EXPECT_EQ(decoded, std::vector<std::string>{png(3)});
  EXPECT_EQ(cache.decodedCount(), 1u);
  EXPECT_EQ(cache.residentBytes(), png(3).size() + png(5).size() + 3 * 2 * 4);
  EXPECT_EQ(cache.image("9"), nullptr);  // no bytes, no decode
  EXPECT_EQ(decoded.size(), 1u);
}

TEST_F(RoutePreviewCacheTest, KeepsTheMostRecentlyUsedAndDropsTheOneUsedLongestAgo) {
  auto cache = makeCache(2);
  cache.replaceAll({{"1", png(1)}, {"2", png(2)}, {"3", png(3)}});
  const PreviewImage one = cache.image("1");
  cache.image("2");
  EXPECT_EQ(cache.image("1"), one);  // "1" is now the most recent, "2" the oldest
  cache.image("3");                  // beyond capacity: "2" goes
  EXPECT_EQ(cache.decodedCount(), 2u);
  EXPECT_EQ(decoded, (std::vector<std::string>{png(1), png(2), png(3)}));

  EXPECT_EQ(cache.image("1"), one);  // kept
  ASSERT_NE(cache.image("2"), nullptr);
  EXPECT_EQ(decoded.back(), png(2));  // decoded again from its bytes, dropping "3"
  EXPECT_EQ(decoded.size(), 4u);
  cache.image("3");
  EXPECT_EQ(decoded.size(), 5u);
  EXPECT_EQ(cache.residentBytes(), png(1).size() + png(2).size() + png(3).size() +
                                       (2 + 3) * 2 * 4);  // only "2" and "3" decoded
}

TEST_F(RoutePreviewCacheTest, ReplacedOrRemovedPreviewsAreNeverServedStale) {
  auto cache = makeCache(4);
  cache.replaceAll({{"1", png(1)}, {"2", png(2)}});
  const PreviewImage two = cache.image("2");
  ASSERT_EQ(cache.image("1")->pixelWidth(), 1);

  // A preview rendered again: its image is used as is, and its new bytes are what stays.
  cache.insert("1", StoredPreview{platform::Image::blank(7, 2), png(7)});
  EXPECT_EQ(cache.image("1")->pixelWidth(), 7);
  EXPECT_EQ(decoded.size(), 2u);

  // A reload: changed bytes drop their image, unchanged ones keep theirs.
  cache.replaceAll({{"1", png(8)}, {"2", png(2)}});
  EXPECT_EQ(cache.image("2"), two);
  EXPECT_EQ(cache.image("1")->pixelWidth(), 8);
  EXPECT_EQ(decoded.back(), png(8));

  // A reload without a preview and a removal forget bytes and image.
  cache.replaceAll({{"2", png(2)}});
  EXPECT_EQ(cache.image("1"), nullptr);
  cache.erase("2");
  EXPECT_EQ(cache.image("2"), nullptr);
  EXPECT_EQ(cache.decodedCount(), 0u);
  EXPECT_EQ(cache.residentBytes(), 0u);
}

TEST_F(RoutePreviewCacheTest, BytesThatDoNotDecodeGiveNoImageOnceAndSpoilNothingElse) {
  auto cache = makeCache(2);
  std::string cut = png(4);
  cut.resize(cut.size() / 2);
  cache.replaceAll({{"1", png(1)}, {"bad", cut}, {"3", png(3)}});
  const PreviewImage one = cache.image("1");

  EXPECT_EQ(cache.image("bad"), nullptr);
  EXPECT_EQ(cache.image("bad"), nullptr);
  EXPECT_EQ(decoded.size(), 2u);  // tried once, then its bytes are gone
  EXPECT_EQ(cache.decodedCount(), 1u);
  EXPECT_EQ(cache.residentBytes(), png(1).size() + png(3).size() + 1 * 2 * 4);

  // It took no decoded place: the good ones still fit.
  EXPECT_EQ(cache.image("3")->pixelWidth(), 3);
  EXPECT_EQ(cache.image("1"), one);
}

}  // namespace
}  // namespace korvane
