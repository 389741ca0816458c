#pragma once

// Helpers shared by the graphics tests: colour comparison and pixel probes.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/graphics/color.hpp"
#include "platform/graphics/image.hpp"

namespace platform {

/// A folder of its own for one test, removed afterwards.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    path_ =
        std::filesystem::temp_directory_path() /
        ("korvane-graphics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
  return out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

/// Colours equal within `tolerance` per component (8-bit pixels round to 1/255).
inline ::testing::AssertionResult colorNear(const Color& actual, const Color& expected,
                                            double tolerance = 2.0 / 255) {
  if (std::abs(actual.red - expected.red) <= tolerance &&
      std::abs(actual.green - expected.green) <= tolerance &&
      std::abs(actual.blue - expected.blue) <= tolerance &&
      std::abs(actual.alpha - expected.alpha) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

/// The pixel under a point of an image drawn at its own scale.
inline Color pixelAtPoint(const Image& image, double x, double y) {
  return image.pixel(static_cast<int>(std::floor(x * image.scale())),
                     static_cast<int>(std::floor(y * image.scale())));
}

/// Counts the pixels in a rect (in pixels) whose luminance is below `threshold`.
inline int darkPixels(const Image& image, int x0, int y0, int x1, int y1, double threshold = 0.5) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      Color c = image.pixel(x, y);
      if (c.alpha > 0.5 && (c.red + c.green + c.blue) / 3 < threshold) ++count;
    }
  }
  return count;
}

}  // namespace platform
