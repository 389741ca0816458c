#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/graphics/font_catalog.hpp"
#include "platform/graphics/pango_support.hpp"

namespace platform {
namespace {

const std::filesystem::path kFontsJson =
    std::filesystem::path(KORVANE_SOURCE_DIR) / "resources/fonts.json";

/// The family fontconfig actually picks for a font.
std::string resolvedFamily(const Font& font) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoFont* loaded = pango_context_load_font(context, font.description());
  PangoFontDescription* description = pango_font_describe(loaded);
  std::string family = pango_font_description_get_family(description);
  pango_font_description_free(description);
  g_object_unref(loaded);
  g_object_unref(context);
  return family;
}

TEST(FontCatalogTest, EveryNameTheAppUsesIsMappedOntoAnInstalledFamily) {
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  for (const char* name : {"HelveticaRounded-BoldCond", "HelveticaNeueLTPro-Bd",
                           "SFProDisplay-Bold", "SFProDisplay-Regular", "SFProDisplay-Medium",
                           "SFProDisplay-Light", "SFProRounded-Bold", "SFProRounded-Medium"}) {
    ASSERT_TRUE(catalog.contains(name)) << name;
  }
  for (const std::string& name : catalog.names()) {
    Font font = catalog.font(name, 16);
    EXPECT_EQ(font.name(), name);
    EXPECT_EQ(font.pointSize(), 16);
    // A family that is not installed would silently fall back to another one.
    EXPECT_EQ(resolvedFamily(font), font.face().family) << name;
  }
}

TEST(FontCatalogTest, CondensedFaceIsNarrower) {
  // The condensed faces come with fonts-dejavu-extra; without it fontconfig quietly falls
  // back on the normal width.
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  auto widthOf = [](const Font& font) {
    PangoLayout* layout =
        pango_layout_new(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    pango_layout_set_font_description(layout, font.description());
    pango_layout_set_text(layout, "Speedometer 1234567890", -1);
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    g_object_unref(pango_layout_get_context(layout));
    g_object_unref(layout);
    return width;
  };
  EXPECT_LT(widthOf(catalog.font("HelveticaRounded-BoldCond", 20)),
            0.95 * widthOf(catalog.font("SFProDisplay-Bold", 20)));
}

TEST(FontCatalogTest, MetricsScaleWithTheSize) {
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  Font small = catalog.font("SFProDisplay-Regular", 14);
  Font large = small.withSize(28);
  EXPECT_GT(small.ascender(), 0);
  EXPECT_LT(small.descender(), 0);
  EXPECT_GE(small.lineHeight(), small.ascender() - small.descender() - 0.01);
  EXPECT_NEAR(large.ascender(), 2 * small.ascender(), 0.05);
  EXPECT_NEAR(large.lineHeight(), 2 * small.lineHeight(), 0.1);
  // Roughly a font's size: the line is between 1 and 1.5 times the point size.
  EXPECT_GT(large.lineHeight(), 28);
  EXPECT_LT(large.lineHeight(), 42);
}

TEST(FontCatalogTest, MetricsAreThoseThatPangoReportsForEveryFaceAndSize) {
  // The font reads its metrics from the face; text is laid out by Pango, so the two must agree
  // or labels would be sized for lines of another height.
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  // The context every text is laid out in.
  PangoContext* context = detail::threadPangoContext();
  std::vector<Font> fonts = {Font::fallback(), Font::fallback(17.5)};
  for (const std::string& name : catalog.names()) {
    for (double size : {9.0, 13.0, 17.0, 21.5, 34.0, 80.0}) {
      fonts.push_back(catalog.font(name, size));
    }
  }
  for (const Font& font : fonts) {
    PangoFontMetrics* metrics =
        pango_context_get_metrics(context, font.description(), pango_language_from_string("en"));
    const double scale = PANGO_SCALE;
    SCOPED_TRACE(font.name() + " " + std::to_string(font.pointSize()));
    EXPECT_EQ(font.ascender(), pango_font_metrics_get_ascent(metrics) / scale);
    EXPECT_EQ(font.descender(), -pango_font_metrics_get_descent(metrics) / scale);
    EXPECT_EQ(font.lineHeight(), pango_font_metrics_get_height(metrics) / scale);
    pango_font_metrics_unref(metrics);
  }
}

/// The characters of `text` that no installed face has: Pango draws each as a box.
int missingGlyphs(const Font& font, const char* text) {
  PangoLayout* layout = pango_layout_new(detail::threadPangoContext());
  pango_layout_set_font_description(layout, font.description());
  pango_layout_set_text(layout, text, -1);
  const int missing = pango_layout_get_unknown_glyphs_count(layout);
  g_object_unref(layout);
  return missing;
}

// A date, a duration or a trip name in Japanese, Chinese or Korean is drawn in every font the
// app names: the app's faces have no Han, Kana or Hangul, and fontconfig falls back to the CJK
// face the setup installs for them.
TEST(FontCatalogTest, HanKanaAndHangulAreDrawnInEveryFontTheAppNames) {
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  struct Row {
    const char* script;
    const char* text;
    int missing;
  };
  const Row rows[] = {
      {"Han (a ja_JP date)", "2026年12月17日", 0},
      {"Kana (a trip name)", "みなとみらい ドライブ", 0},
      {"Han (a ja_JP duration)", "2時間40分50秒", 0},
      {"Hangul", "짧은 여행", 0},
      {"Han (Chinese)", "短途旅行", 0},
      // No face draws a character of the last private plane: the check can see a box.
      {"a private character", "\U0010FFFD", 1},
  };
  std::vector<Font> fonts = {Font::fallback()};
  for (const std::string& name : catalog.names()) fonts.push_back(catalog.font(name, 17));
  for (const Font& font : fonts) {
    for (const Row& row : rows) {
      EXPECT_EQ(missingGlyphs(font, row.text), row.missing)
          << row.script << " in " << font.name()
          << (row.missing == 0 ? " (is the CJK font of scripts/setup installed?)" : "");
    }
  }
}

TEST(FontCatalogTest, ParseRejectsMalformedCatalogues) {
  struct Row {
    const char* what;
    const char* json;
    const char* error;
  } rows[] = {
      {"not an object", "[1, 2]", "not a JSON object"},
      {"not JSON", "{ \"A\": ", "not a JSON object"},
      {"no family", R"({"A": {"weight": 700}})", "font \"A\": \"family\""},
      {"weight as text", R"({"A": {"family": "DejaVu Sans", "weight": "bold"}})", "\"weight\""},
      {"weight out of range", R"({"A": {"family": "DejaVu Sans", "weight": 50}})", "\"weight\""},
      {"unknown stretch", R"({"A": {"family": "DejaVu Sans", "stretch": "narrow"}})",
       "\"stretch\""},
  };
  for (const Row& row : rows) {
    const auto catalog = FontCatalog::parse(row.json);
    ASSERT_FALSE(catalog.ok()) << row.what;
    EXPECT_NE(catalog.error().find(row.error), std::string::npos)
        << row.what << ": " << catalog.error();
  }
  auto ok = FontCatalog::parse(
      R"({"A": {"family": "DejaVu Sans", "stretch": "condensed", "italic": true}})");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->font("A", 10).face(), (FontFace{"DejaVu Sans", 400, FontStretch::condensed, true}));
}

TEST(FontCatalogTest, UnknownNameIsAbsentForCallersThatDegrade) {
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  EXPECT_FALSE(catalog.fontIfPresent("NoSuchFont-Bold", 12).has_value());
}

TEST(FontCatalogDeathTest, MissingFontNameStopsTheProgramNamingIt) {
  FontCatalog catalog = FontCatalog::load(kFontsJson);
  EXPECT_DEATH(catalog.font("SFProText-Heavy", 12), "Missing font \"SFProText-Heavy\"");
}

TEST(FontCatalogDeathTest, MissingCatalogueStopsTheProgram) {
  EXPECT_DEATH(FontCatalog::load("/nonexistent/fonts.json"), "Cannot read the font catalogue");
}

}  // namespace
}  // namespace platform
