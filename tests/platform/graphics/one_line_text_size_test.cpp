#include "platform/graphics/one_line_text_size.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/font_catalog.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform {
namespace {

class OneLineTextSizeTest : public ::testing::Test {
 protected:
  struct Piece {
    const char* text;
    const char* font;
    double size;
  };

  AttributedString joined(const std::vector<Piece>& pieces) const {
    AttributedString out;
    for (const Piece& piece : pieces) {
      TextAttributes a;
      a.font = catalog.font(piece.font, piece.size);
      a.foregroundColor = Color::black();
      out.append(AttributedString(piece.text, a));
    }
    return out;
  }

  FontCatalog catalog =
      FontCatalog::load(std::filesystem::path(KORVANE_SOURCE_DIR) / "resources/fonts.json");
};

// The sum of the runs must be what Pango makes of the whole line, to the last unit: a label
// sized from it sits where a full layout would put it.
TEST_F(OneLineTextSizeTest, RunsInTheirOwnFontsAddUpToTheWholeLine) {
  const std::vector<std::vector<Piece>> texts = {
      {{"12.4 km", "SFProDisplay-Regular", 17}},
      {{"1", "HelveticaNeueLTPro-Bd", 28},
       {"h ", "HelveticaNeueLTPro-Bd", 14},
       {"23", "HelveticaNeueLTPro-Bd", 28},
       {"m ", "HelveticaNeueLTPro-Bd", 14},
       {"45", "HelveticaNeueLTPro-Bd", 28},
       {"s", "HelveticaNeueLTPro-Bd", 14}},
      // A taller face in the middle, a smaller one after: the line spans the extremes.
      {{"Avg ", "SFProDisplay-Light", 12},
       {"Wy", "HelveticaRounded-BoldCond", 40},
       {"gj", "SFProDisplay-Medium", 9}},
      // Kerning pairs meet across the runs, which Pango shapes apart in different fonts.
      {{"AV", "SFProRounded-Bold", 20}, {"AV", "SFProRounded-Medium", 20}},
      {{" spaced ", "SFProDisplay-Bold", 15}, {" é ünï ", "SFProDisplay-Regular", 15}},
  };
  for (const auto& pieces : texts) {
    const AttributedString text = joined(pieces);
    const std::optional<Size> size = oneLineTextSize(text);
    ASSERT_TRUE(size.has_value()) << text.string();
    EXPECT_EQ(*size, TextLayout(text).size()) << text.string();
    // Answered again from the runs already measured, the same.
    EXPECT_EQ(oneLineTextSize(text), size) << text.string();
  }
  EXPECT_EQ(oneLineTextSize(AttributedString()), (Size{0, 0}));
}

TEST_F(OneLineTextSizeTest, DeclinesTextThatIsNotOneLineOfFontRuns) {
  TextAttributes tall;
  tall.font = catalog.font("SFProDisplay-Regular", 16);
  tall.paragraphStyle = ParagraphStyle{.minimumLineHeight = 40};
  TextAttributes red;
  red.font = catalog.font("SFProDisplay-Regular", 16);
  red.foregroundColor = Color{1, 0, 0, 1};
  struct Row {
    const char* what;
    AttributedString text;
  } rows[] = {
      {"two lines", joined({{"12\n34", "SFProDisplay-Regular", 16}})},
      {"a line separator", joined({{"12\u2028"
                                    "34",
                                    "SFProDisplay-Regular", 16}})},
      {"a tab", joined({{"a\tb", "SFProDisplay-Regular", 16}})},
      {"no font", AttributedString("plain")},
      {"neighbours in one font",
       [&] {
         AttributedString text = joined({{"AV", "SFProDisplay-Regular", 16}});
         text.append(AttributedString("AV", red));
         return text;
       }()},
      {"a minimum line height", AttributedString("12", tall)},
  };
  for (const Row& row : rows) EXPECT_FALSE(oneLineTextSize(row.text).has_value()) << row.what;
}

}  // namespace
}  // namespace platform
