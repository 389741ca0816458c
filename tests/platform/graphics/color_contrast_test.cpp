// The contrast of two colours as the accessibility guidelines measure it, and the text colour
// that reads on a background.

#include "platform/graphics/color_contrast.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ColorContrastTest, RatiosOfKnownPairs) {
  struct Row {
    const char* pair;
    Color a;
    Color b;
    double ratio;
  };
  // The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminances, so black on white
  // gives 1.05 / 0.05 = 21 and equal colours give 1.
  const Row rows[] = {
      {"black on white, the most there is", Color::black(), Color::white(), 21},
      {"a colour on itself", Color::rgb(0x15, 0x65, 0xC0), Color::rgb(0x15, 0x65, 0xC0), 1},
      {"the grey that just passes on white", Color::rgb(0x76, 0x76, 0x76), Color::white(), 4.54},
      {"white on the near-white field", Color::white(), Color::rgb(0xF7, 0xF7, 0xF9), 1.07},
      {"white on the dark field", Color::white(), Color::rgb(0x15, 0x15, 0x17), 18.24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pair);
    // The expected ratios are rounded to two decimals, hence the tolerance; swapping the colours
    // must not change the result.
    EXPECT_NEAR(contrastRatio(row.a, row.b), row.ratio, 0.01);
    EXPECT_DOUBLE_EQ(contrastRatio(row.a, row.b), contrastRatio(row.b, row.a));
  }
}

TEST(ColorContrastTest, TheReadableTextColorIsTheOneThatStandsOutMore) {
  struct Row {
    const char* background;
    Color color;
    Color text;
  };
  // The two middle greys sit on either side of the switch. 0x70 gives about 4.95 against white and
  // 4.24 against black; 0x80 gives about 3.95 and 5.32.
  const Row rows[] = {
      {"white", Color::white(), Color::black()},
      {"the near-white field", Color::rgb(0xF7, 0xF7, 0xF9), Color::black()},
      {"the dark field", Color::rgb(0x15, 0x15, 0x17), Color::white()},
      {"the paused sheet", Color{0.11, 0.11, 0.12, 1}, Color::white()},
      {"a middle grey, a little dark", Color::rgb(0x70, 0x70, 0x70), Color::white()},
      {"a middle grey, a little light", Color::rgb(0x80, 0x80, 0x80), Color::black()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.background);
    const Color text = readableTextColor(row.color);
    EXPECT_EQ(text, row.text);
    // For an opaque background the ratios against black and white multiply to 21, so the larger is
    // at least about 4.58.
    EXPECT_GE(contrastRatio(text, row.color), kReadableTextContrast);
  }
}

}  // namespace
}  // namespace platform
