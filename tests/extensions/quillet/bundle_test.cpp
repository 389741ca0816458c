/*
 * Checks the parts of the widget extension that can be tested without a timeline: the list of
 * widgets, the link strings, the redacting view and the filling of integer formats. Most cases are
 * tables run through one loop. The bundle is read through body(), and the redacting view is laid
 * out so that the text it draws can be compared.
 */
#include <gtest/gtest.h>

#include "extensions/quillet/localized_format.hpp"
#include "extensions/quillet/redacting_view.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/text.hpp"
#include "tests/extensions/quillet/quillet_test_support.hpp"

namespace quillet {
namespace {

using platform::widgets::RedactionReasons;
using platform::widgets::WidgetFamily;

TEST_F(QuilletTest, TheBundleListsItsWidgetsByTheSystemVersion) {
  // The first row spells the kinds out to pin the strings themselves, while the others use the
  // helper functions. Version 15.0 lists two widgets, 16.4 adds two more, and 17.0 also turns the
  // margins off for the first two.
  const struct {
    platform::SystemVersion version;
    std::vector<std::string> kinds;
    bool marginsDisabled;
  } rows[] = {
      {{17, 0},
       {"org.korvane.Korvane.Quillet.quickStartWidget",
        "org.korvane.Korvane.Quillet.lastTripWidget", "org.korvane.Korvane.Quillet.statistics",
        "org.korvane.Korvane.Quillet.appIcon"},
       true},
      {{16, 4},
       {quickStartWidgetKind(), lastTripWidgetKind(), statisticsKind(), appIconKind()},
       false},
      {{15, 0}, {quickStartWidgetKind(), lastTripWidgetKind()}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version.major);
    const auto body = widgets(row.version).body();
    // This has to stop the test on a mismatch, because the loop below indexes row.kinds by the
    // position in the body.
    ASSERT_EQ(body.size(), row.kinds.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
      EXPECT_EQ(body[i].kind(), row.kinds[i]);
      // Only the widgets that paint their own full-size background reach the edges.
      EXPECT_EQ(body[i].marginsDisabled(), row.marginsDisabled && i < 2) << body[i].kind();
    }
  }
  // The default version must list all four widgets in the order of the table below. The loop runs
  // over the body, so a widget added to the bundle needs a row there too.
  const auto body = widgets().body();
  const struct {
    std::vector<WidgetFamily> families;
    const char* nameKey;
    const char* descriptionKey;
  } expected[] = {
      {{WidgetFamily::systemSmall, WidgetFamily::systemMedium},
       "Widget__QuickStartDisplayName",
       "Widget__QuickStartDescription"},
      {{WidgetFamily::systemMedium, WidgetFamily::systemLarge},
       "Widget__LastRideDisplayName",
       "Widget__LastRideDescription"},
      {{WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular},
       "Widget__StatsDisplayName",
       "Widget__StatsDescription"},
      {{WidgetFamily::accessoryCircular},
       "Widget__AppIconDisplayName",
       "Widget__AppIconDescription"},
  };
  for (std::size_t i = 0; i < body.size(); ++i) {
    EXPECT_EQ(body[i].families(), expected[i].families) << body[i].kind();
    EXPECT_EQ(body[i].displayNameKey(), expected[i].nameKey);
    EXPECT_EQ(body[i].descriptionKey(), expected[i].descriptionKey);
    // The keys alone would match even if the text were missing, so both are also looked up in the
    // bundle.
    EXPECT_NE(quilletBundle()->localized(expected[i].nameKey), "Not__found");
    EXPECT_NE(quilletBundle()->localized(expected[i].descriptionKey), "Not__found");
  }
}

TEST(WidgetLinkTest, TheSevenLinksCarryTheirMeaningInTheHost) {
  // Copied into a vector so that one comparison covers the text, the number and the order of the
  // links.
  const std::vector<std::string_view> links(WidgetLink::all.begin(), WidgetLink::all.end());
  EXPECT_EQ(links, (std::vector<std::string_view>{
                       "widget://startRecording", "widget://pauseRecording",
                       "widget://resumeRecording", "widget://endRecording", "widget://lastTripInfo",
                       "widget://lastTripMap", "widget://lastTripSpeedGraph"}));
}

TEST(RedactingViewTest, ShowsItsContentOnlyWhenNothingIsRedacted) {
  // The modifier ignores the view it is given and returns a fixed text, so the text drawn tells
  // which of the two was used.
  const auto view = RedactingView(platform::widgets::Text("content"), [](const auto&) {
    return platform::widgets::View(platform::widgets::Text("modified"));
  });
  const struct {
    RedactionReasons reasons;
    const char* shown;
  } rows[] = {
      {RedactionReasons{}, "content"},
      {RedactionReasons::placeholder(), "modified"},
      {RedactionReasons::privacy(), "modified"},
      {RedactionReasons::placeholder() | RedactionReasons::privacy(), "modified"},
  };
  for (const auto& row : rows) {
    const auto list = layOutQuillet(view.redacted(row.reasons), WidgetFamily::systemSmall,
                                    quilletEnvironment(WidgetFamily::systemSmall));
    // Exactly one text must be drawn: the content and its replacement may not appear together.
    ASSERT_EQ(list.texts().size(), 1u);
    EXPECT_EQ(list.texts()[0]->text, row.shown);
  }
}

TEST(LocalizedFormatTest, FillsOneIntegerPlaceholderAndNothingElse) {
  // The value is 64 bits wide whatever the placeholder says: 9000000000 cut to 32 bits would print
  // as 410065408. A doubled percent sign becomes one and does not use up the value, so "100%% %d"
  // with 7 gives "100% 7", and a lone one at the end stays.
  const struct {
    const char* format;
    std::int64_t value;
    const char* text;
  } rows[] = {
      {"%lld rides", 3, "3 rides"},
      {"Rides: %ld", -2, "Rides: -2"},
      {"%d", 9'000'000'000, "9000000000"},
      {"rides", 5, "rides"},       // no placeholder: as it stands
      {"%s %n", 5, "%s %n"},       // never a printf format
      {"%d of %d", 1, "1 of %d"},  // one integer fills one placeholder
      {"100%% %d", 7, "100% 7"},
      {"50%", 7, "50%"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(fillIntegerFormat(row.format, row.value), row.text) << row.format;
  }
}

}  // namespace
}  // namespace quillet
