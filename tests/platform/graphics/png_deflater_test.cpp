#include "platform/graphics/png_deflater.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<unsigned char>;

// zlib's own inflate checks the stream's structure, its codes and its Adler-32.
Bytes inflated(const std::string& stream, std::size_t expectedSize) {
  Bytes out(expectedSize + 1);
  uLongf size = out.size();
  const int result =
      uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size());
  EXPECT_EQ(result, Z_OK);
  out.resize(result == Z_OK ? size : 0);
  return out;
}

Bytes randomBytes(std::size_t count, int distinctValues, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, distinctValues - 1);
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(value(random));
  return bytes;
}

// Byte i appears fib(i) times, shuffled: a Huffman tree over such counts is far deeper than the
// 15 bits a code may have.
Bytes fibonacciBytes() {
  Bytes bytes;
  std::uint32_t previous = 1;
  std::uint32_t current = 1;
  for (int value = 0; value < 26; ++value) {
    bytes.insert(bytes.end(), current, static_cast<unsigned char>(value * 9));
    const std::uint32_t next = previous + current;
    previous = current;
    current = next;
  }
  std::shuffle(bytes.begin(), bytes.end(), std::mt19937(7));
  return bytes;
}

Bytes concatenated(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PngDeflaterTest, InflatingGivesBackWhatWasAppended) {
  Bytes everyValue(256);
  for (int value = 0; value < 256; ++value) everyValue[value] = static_cast<unsigned char>(value);
  struct Row {
    const char* what;
    std::vector<Bytes> parts;
  } rows[] = {
      {"nothing", {}},
      {"one byte", {{42}}},
      {"a run shorter than a repeat", {{7, 7, 7}}},
      {"a run one longer than the first byte", {{0, 0, 0, 0}}},
      // Longer than the longest repeat, and ending one and two bytes past a multiple of it.
      {"runs across the repeat limit", {Bytes(258 * 3 + 1, 0), Bytes(259, 9), Bytes(517, 1)}},
      {"every byte value", {everyValue}},
      // A run at the start of a part repeats the last byte of the part before.
      {"runs that continue across parts", {{5, 5}, {5, 5, 5, 5}, {5}, {5, 5, 6}}},
      {"empty parts between", {{1, 2}, {}, {2, 2, 2}, {}}},
      // Literals alone fill several blocks.
      {"noise over several blocks", {randomBytes(300'000, 256, 1)}},
      {"few values, short runs", {randomBytes(200'000, 3, 2)}},
      {"codes longer than allowed before limiting", {fibonacciBytes()}},
      {"rows of a screen", {Bytes(4000, 0), randomBytes(4000, 4, 3), Bytes(4000, 0)}},
  };
  for (const auto& row : rows) {
    PngDeflater deflater;
    for (const auto& part : row.parts) deflater.append(part);
    const Bytes expected = concatenated(row.parts);
    EXPECT_EQ(inflated(deflater.finish(), expected.size()), expected) << row.what;
  }
}

TEST(PngDeflaterTest, TheStreamFollowsTheHeadItWasGiven) {
  PngDeflater deflater("head");
  const Bytes bytes = {1, 2, 3, 3, 3, 3, 3};
  deflater.append(bytes);
  const std::string out = deflater.finish();
  ASSERT_EQ(out.substr(0, 4), "head");
  EXPECT_EQ(inflated(out.substr(4), bytes.size()), bytes);
}

TEST(PngDeflaterTest, RunsPackIntoAFewBytes) {
  // A screen's flat areas filter to long runs of zeros: a megabyte of them is a few hundred
  // repeats, a couple of bits each.
  PngDeflater deflater;
  const Bytes zeros(1 << 20, 0);
  deflater.append(zeros);
  const std::string stream = deflater.finish();
  EXPECT_LT(stream.size(), 2048u);
  EXPECT_EQ(inflated(stream, zeros.size()), zeros);
}

}  // namespace
}  // namespace platform
