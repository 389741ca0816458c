/*
 * Checks the quick-start widget against the recording state the app last stored: nothing,
 * recording or paused. A test stores a state, renders one family through the fixture's host and
 * reads texts, colours, buttons and links from the display list. The small family has one tap
 * target for the whole widget, while the medium one has a link for each button, so the two are
 * checked through different fields. Storage lasts for a whole test, so a state stored once also
 * applies to later renders in it.
 */
#include <gtest/gtest.h>

#include "tests/extensions/quillet/quillet_test_support.hpp"

namespace quillet {
namespace {

using platform::widgets::DisplayList;
using platform::widgets::GradientPaint;
using platform::widgets::LinkRegion;
using platform::widgets::RedactionReasons;
using platform::widgets::RenderOptions;
using platform::widgets::TimelineRequest;
using platform::widgets::WidgetFamily;

korvane::QuickStartState trackingState(bool isOn, double seconds = 754) {
  // The default 754 seconds read as 12:34. Distance and speed come as finished texts with their
  // units, so only the time is formatted by the widget.
  return korvane::QuickStartState::tracking(
      korvane::WidgetTrackingData{isOn, seconds, {"12.4", "km"}, {"31", "km/h"}});
}

/// How many shapes are painted with the value gradient (one per enabled value row).
int gradientValueRows(const DisplayList& list) {
  const std::vector<platform::Color> blue{quilletColor("kv_blueGradient_top"),
                                          quilletColor("kv_blueGradient_bottom")};
  int rows = 0;
  for (const auto* shape : list.shapes()) {
    const auto* gradient = std::get_if<GradientPaint>(&shape->paint);
    // Both colours must match in this order, so a gradient with the same colours reversed is not
    // counted.
    if (gradient && gradient->colors == blue) ++rows;
  }
  return rows;
}

/// The texts drawn, in order (a mask's own texts only shape what it shows).
std::vector<std::string> shownTexts(const std::vector<platform::widgets::DisplayItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) {
    if (const auto* text = std::get_if<platform::widgets::TextItem>(&item.value)) {
      texts.push_back(text->text);
    } else if (const auto* clip = std::get_if<platform::widgets::ClipItem>(&item.value)) {
      for (auto& inner : shownTexts(clip->children)) texts.push_back(std::move(inner));
    } else if (const auto* mask = std::get_if<platform::widgets::MaskItem>(&item.value)) {
      // Follows only the content of a mask. Going into the mask itself would report texts that are
      // never seen and break the expected order.
      for (auto& inner : shownTexts(mask->content)) texts.push_back(std::move(inner));
    }
  }
  return texts;
}

/// The frames of shapes filled with the named colour, in drawing order.
std::vector<platform::Rect> filled(const DisplayList& list, std::string_view colorName) {
  std::vector<platform::Rect> frames;
  for (const auto* shape : list.shapes()) {
    const auto* color = std::get_if<platform::Color>(&shape->paint);
    if (color && *color == quilletColor(colorName)) frames.push_back(shape->frame);
  }
  return frames;
}

TEST_F(QuilletTest, QuickStartShowsTheStoredStateInEachFamily) {
  const struct {
    const char* why;
    // An empty value means that nothing is written, not that storage is cleared. The rows without
    // a state therefore have to stay ahead of the rows that store one.
    std::optional<korvane::QuickStartState> stored;
    WidgetFamily family;
    std::vector<std::string> texts;  // shown, in order
    // The small rows expect a URL here and no links, and the medium rows the reverse.
    std::optional<std::string> widgetURL;
    std::vector<std::string> links;
    const char* buttonColor;
    // While recording or idle this is the number of value rows: one in small, three in medium. A
    // paused recording has none, because its values are drawn in plain gray.
    int gradientRows;
  } rows[] = {
      {"nothing stored, small",
       std::nullopt,
       WidgetFamily::systemSmall,
       {"Rides", "0"},
       "widget://startRecording",
       {},
       "kv_button_blue",
       1},
      {"nothing stored, medium",
       std::nullopt,
       WidgetFamily::systemMedium,
       {"Time", "00:00", "Distance", "0.0", "mile", "Rides", "0"},
       std::nullopt,
       {"widget://startRecording"},
       "kv_button_blue",
       3},
      {"recording, small",
       trackingState(true),
       WidgetFamily::systemSmall,
       {"Time", "12:34"},
       "widget://pauseRecording",
       {},
       "kv_button_gray",
       1},
      {"recording, medium",
       trackingState(true),
       WidgetFamily::systemMedium,
       {"Time", "12:34", "Distance", "12.4", "km", "Speed", "31", "km/h"},
       std::nullopt,
       {"widget://pauseRecording"},
       "kv_button_gray",
       3},
      {"paused, small",
       trackingState(false),
       WidgetFamily::systemSmall,
       {"Time", "12:34"},
       "widget://resumeRecording",
       {},
       "kv_button_blue",
       0},
      {"paused, medium",
       trackingState(false),
       WidgetFamily::systemMedium,
       {"Time", "12:34", "Distance", "12.4", "km", "Speed", "--", "km/h"},
       std::nullopt,
       {"widget://endRecording", "widget://resumeRecording"},
       "kv_button_red",
       0},
      {"under an hour",
       trackingState(true, 3599),
       WidgetFamily::systemSmall,
       {"Time", "59:59"},
       "widget://pauseRecording",
       {},
       "kv_button_gray",
       1},
      {"an hour",
       trackingState(true, 3600),
       WidgetFamily::systemSmall,
       {"Time", "01:00:00"},
       "widget://pauseRecording",
       {},
       "kv_button_gray",
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.stored) storage_.store(*row.stored);
    const DisplayList list = render("quickStartWidget", row.family).displayList;
    // Compares the full list in order, so an extra, missing or moved text fails. The last two rows
    // bracket the change of format: 3599 seconds are 59:59 and 3600 are 01:00:00.
    EXPECT_EQ(shownTexts(list.items), row.texts) << list.describe();
    EXPECT_EQ(list.widgetURL, row.widgetURL);
    EXPECT_EQ(linkURLs(list), row.links);
    EXPECT_FALSE(filled(list, row.buttonColor).empty()) << list.describe();
    EXPECT_EQ(gradientValueRows(list), row.gradientRows);
    if (row.gradientRows == 0) {
      // In the paused rows the first text is a label and the second its value. The value must be
      // the lighter of the two grays, so losing the gradient is not enough to pass.
      EXPECT_EQ(list.text(row.texts[1])->color, quilletColor("kv_lightGray"));
      EXPECT_EQ(list.text(row.texts[0])->color, quilletColor("kv_darkGray"));
    }
  }
}

TEST_F(QuilletTest, PausedMediumButtonsSplitTheirRowAndTheBlueOnesAreShaded) {
  storage_.store(trackingState(false));
  const DisplayList list = render("quickStartWidget", WidgetFamily::systemMedium).displayList;
  ASSERT_EQ(list.links.size(), 2u);
  const platform::Rect end = list.links[0].frame;
  const platform::Rect resume = list.links[1].frame;
  // The right column is 126 points wide. Less the gap of 8, that leaves 118, so each button is 59
  // wide.
  EXPECT_DOUBLE_EQ(end.width(), (126 - 8) / 2.0);
  EXPECT_DOUBLE_EQ(resume.width(), end.width());
  EXPECT_DOUBLE_EQ(resume.minX() - end.maxX(), 8);
  EXPECT_DOUBLE_EQ(end.height(), 50);
  EXPECT_DOUBLE_EQ(resume.maxX(), 364 - 16);  // the right column ends at the inset
  // The blue button carries the dark shade; the red one does not.
  int shadesOverResume = 0;
  for (const auto* shape : list.shapes()) {
    const auto* color = std::get_if<platform::Color>(&shape->paint);
    if (color && *color == platform::Color::black().withAlpha(0.13)) {
      // The shade has to cover the resume button exactly. The count afterwards rules out a second
      // shade, and also the case where the loop finds none and checks nothing.
      EXPECT_EQ(shape->frame, resume);
      ++shadesOverResume;
    }
  }
  EXPECT_EQ(shadesOverResume, 1);
  std::vector<std::string> images;
  for (const auto* image : list.images()) images.push_back(image->name);
  // Images follow drawing order, so the end button comes first, as its link does.
  EXPECT_EQ(images, (std::vector<std::string>{"ic_end", "ic_start"}));
}

TEST_F(QuilletTest, APlaceholderShowsTheDefaultsWithoutImagesOrLinksAndOtherRedactionKeepsLinks) {
  // A recording is stored so that the defaults can be told from it: had the placeholder read
  // storage, it would show the recording's texts and not "Rides".
  storage_.store(trackingState(true));
  RenderOptions options;
  options.family = WidgetFamily::systemMedium;
  options.request = TimelineRequest::placeholder;
  options.redactionReasons = RedactionReasons::placeholder();
  DisplayList list = render("quickStartWidget", options).displayList;
  EXPECT_NE(list.text("Rides"), nullptr) << "the placeholder reads nothing stored";
  EXPECT_TRUE(list.links.empty());
  EXPECT_FALSE(list.widgetURL);
  EXPECT_TRUE(list.images().empty());
  EXPECT_FALSE(filled(list, "kv_button_blue").empty()) << "the button keeps its colour";

  options.family = WidgetFamily::systemSmall;
  list = render("quickStartWidget", options).displayList;
  // The small family is checked separately, because its target is the widget URL and an empty link
  // list would say nothing about it.
  EXPECT_FALSE(list.widgetURL);

  // Privacy, or placeholder together with privacy, is not "exactly the placeholder".
  for (const RedactionReasons reasons :
       {RedactionReasons::privacy(),
        RedactionReasons::placeholder() | RedactionReasons::privacy()}) {
    // A timeline request does read storage, so the recording stored above now decides the link:
    // pause, and not start.
    options.request = TimelineRequest::timeline;
    options.redactionReasons = reasons;
    options.family = WidgetFamily::systemMedium;
    list = render("quickStartWidget", options).displayList;
    EXPECT_EQ(linkURLs(list), std::vector<std::string>{"widget://pauseRecording"});
    // Images are left out under these reasons too. Only the links depend on the reason being the
    // placeholder alone.
    EXPECT_TRUE(list.images().empty());
    options.family = WidgetFamily::systemSmall;
    EXPECT_EQ(render("quickStartWidget", options).displayList.widgetURL, "widget://pauseRecording");
  }
}

TEST_F(QuilletTest, QuickStartTimelineHasOneEntryNeverReloadedAndAnUnreadableStateIsTheDefault) {
  // An empty object is valid JSON but holds no state. It must lead to the start button and the
  // ride count, as if nothing were stored.
  storage_.setData(platform::Data{'{', '}'}, korvane::AppGroupStorageKey::kQuickStartState);
  const auto rendering = render("quickStartWidget", WidgetFamily::systemSmall);
  EXPECT_EQ(rendering.policy, platform::widgets::ReloadPolicy::never());
  EXPECT_EQ(rendering.entryDate.sinceReferenceDate, kNow);
  EXPECT_EQ(rendering.displayList.widgetURL, "widget://startRecording");
  EXPECT_NE(rendering.displayList.text("Rides"), nullptr);
}

TEST_F(QuilletTest, AFamilyWithoutALayoutShowsNotAvailable) {
  // Each kind is paired with a family that it has no layout for. The host must still return a
  // rendering, since the fixture's `render` reports a failure otherwise.
  const struct {
    const char* kind;
    WidgetFamily family;
  } rows[] = {{"quickStartWidget", WidgetFamily::systemLarge},
              {"lastTripWidget", WidgetFamily::accessoryRectangular},
              {"statistics", WidgetFamily::systemSmall},
              {"appIcon", WidgetFamily::accessoryRectangular}};
  for (const auto& row : rows) {
    const auto list = render(row.kind, row.family).displayList;
    // The expected text is looked up in the same bundle the widget draws from, so rewording the
    // resource does not break the test.
    EXPECT_NE(list.text(quilletBundle()->localized("NotAvailable")), nullptr) << row.kind << "\n"
                                                                              << list.describe();
  }
}

}  // namespace
}  // namespace quillet
