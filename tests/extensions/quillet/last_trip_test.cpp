/*
 * Checks how the last-trip widget turns a stored trip into drawn areas, links, a preview picture
 * and a speed curve. The widget tests write a payload into the fixture's storage, render through
 * the host and read the resulting display list, so the write has to come before the render. The
 * graph tests skip storage and host: they call the axis, label and curve functions directly, or
 * lay out the graph view on its own. Both kinds find the curve and the grid by stroke colour,
 * through one shared helper. Positions are in points, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "extensions/quillet/horizontal_graph_view.hpp"
#include "extensions/quillet/last_trip_widget.hpp"
#include "extensions/quillet/trip_image_view.hpp"
#include "platform/foundation/url_text.hpp"
#include "platform/graphics/image_context.hpp"
#include "tests/extensions/quillet/quillet_test_support.hpp"

namespace quillet {
namespace {

using platform::widgets::DisplayList;
using platform::widgets::RedactionReasons;
using platform::widgets::RenderOptions;
using platform::widgets::TimelineRequest;
using platform::widgets::WidgetFamily;

// Used both to paint the preview and to recognise it in the rendered pixels, so one constant keeps
// the two sides in step.
const platform::Color kPreviewGreen{0.2, 0.6, 0.3, 1};

/// A PNG of one colour, `width` × `height` pixels, at `path`.
void writePreview(const std::filesystem::path& path, int width, int height,
                  const platform::Color& color = kPreviewGreen) {
  std::filesystem::create_directories(path.parent_path());
  // At scale 1 a point is one pixel, so `width` and `height` are the PNG's real pixel counts. The
  // tests of the side limit depend on that.
  platform::ImageContext canvas(platform::Size{double(width), double(height)}, 1);
  canvas.context().fillRect(platform::Rect::make(0, 0, width, height), color);
  // A failed ASSERT returns from this helper only, not from the calling test, and it compiles only
  // because the helper returns void.
  ASSERT_TRUE(canvas.makeImage()->writePNG(path));
}

korvane::Trip storedTrip(std::optional<std::string> imageURL) {
  // The name is long on purpose, so that the one-line limit has something to cut. The fastest of
  // the four points is 37.2, which gives the graph an axis top of 38.
  return korvane::Trip{"Morning ride to the lake and back again along the river path",
                       "01:02:03",
                       {"23.4", "km"},
                       std::move(imageURL),
                       {"km/h", {{5, 12.5}, {10, 37.2}, {20, 20}, {30, 8}}}};
}

/// The strokes painted in the named colour.
std::vector<const platform::widgets::ShapeItem*> strokes(const DisplayList& list,
                                                         std::string_view colorName) {
  std::vector<const platform::widgets::ShapeItem*> found;
  for (const auto* shape : list.shapes()) {
    const auto* color = std::get_if<platform::Color>(&shape->paint);
    // A shape counts only if it has a stroke and a plain colour. Fills of the same colour and
    // gradient paints are passed over, so the size of the result is a count of drawn lines.
    if (shape->stroke && color && *color == quilletColor(colorName)) found.push_back(shape);
  }
  return found;
}

TEST_F(QuilletTest, WithoutAStoredTripTheSampleIsDrawnRedactedWithoutLinks) {
  // The second payload is well-formed JSON whose name is a number, so it parses as JSON but not as
  // a trip. It must end in the same sample as having no trip at all.
  for (const char* payload : {"", "{\"name\":1}"}) {
    SCOPED_TRACE(payload);
    if (*payload) {
      // The bytes go in raw, because `store` takes a finished trip and could not produce a
      // malformed one.
      storage_.setData(platform::Data(payload, payload + std::strlen(payload)),
                       korvane::AppGroupStorageKey::kLastTrip);
    }
    // Without a trip the three kinds of request must look alike: even a snapshot or a real
    // timeline entry shows the sample, redacted and without links.
    for (const auto request :
         {TimelineRequest::placeholder, TimelineRequest::snapshot, TimelineRequest::timeline}) {
      RenderOptions options;
      options.family = WidgetFamily::systemLarge;
      options.request = request;
      const auto rendering = render("lastTripWidget", options);
      const DisplayList& list = rendering.displayList;
      EXPECT_TRUE(list.links.empty());
      EXPECT_FALSE(list.widgetURL);
      ASSERT_NE(list.text(sampleTrip().name), nullptr) << list.describe();
      // Checks the labels as well as the values, so a single text left readable fails the test and
      // is named in the message.
      for (const auto* text : list.texts()) EXPECT_TRUE(text->redacted) << text->text;
      EXPECT_NE(list.text("0,0"), nullptr);
      EXPECT_TRUE(strokes(list, "kv_lightBlue").empty()) << "no curve under a placeholder";
      EXPECT_FALSE(strokes(list, "kv_graphLine").empty()) << "the grid stays";
      EXPECT_EQ(rendering.entryDate.sinceReferenceDate, kNow);
      if (request == TimelineRequest::timeline) {
        EXPECT_EQ(rendering.policy, platform::widgets::ReloadPolicy::never());
      }
    }
  }
}

TEST_F(QuilletTest, EveryAreaOfAStoredTripOpensItsScreenAndAMissingPreviewShowsThePlaceholder) {
  storage_.store(std::optional<korvane::Trip>(storedTrip(std::nullopt)));
  DisplayList list = render("lastTripWidget", WidgetFamily::systemMedium).displayList;
  // An ASSERT, because the next lines index `links[0]` and `links[1]` and take the map to be first
  // and the band second.
  ASSERT_EQ(linkURLs(list),
            (std::vector<std::string>{"widget://lastTripMap", "widget://lastTripInfo"}));
  const platform::Rect map = list.links[0].frame;
  const platform::Rect band = list.links[1].frame;
  // The medium widget is 364 by 170 points. The map starts at the top left corner and ends exactly
  // where the band begins, so the two areas leave no gap and do not overlap.
  EXPECT_EQ(map, platform::Rect::make(0, 0, 364, band.minY())) << "the map takes the rest";
  EXPECT_DOUBLE_EQ(band.maxY(), 170);
  const auto* name = list.text(storedTrip(std::nullopt).name);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->lineLimit, 1);
  // The name has to end before the 16-point inset on the right. With a name this long, that holds
  // only if the text is cut and not allowed to run on.
  EXPECT_LE(name->frame.maxX(), 364 - 16);
  EXPECT_EQ(name->color, quilletColor("kv_lightGray"));
  EXPECT_EQ(list.text("01:02:03"), nullptr) << "the medium layout shows no time";
  bool placeholderFillsMap = false;
  for (const auto* shape : list.shapes()) {
    const auto* color = std::get_if<platform::Color>(&shape->paint);
    if (color && *color == quilletColor("kv_imagePlaceholder")) {
      // The placeholder must have exactly the frame of the map's link. If several shapes carry
      // this colour, the last one in the list decides.
      placeholderFillsMap = shape->frame == map;
    }
  }
  EXPECT_TRUE(placeholderFillsMap) << list.describe();
  EXPECT_TRUE(list.images().empty());

  list = render("lastTripWidget", WidgetFamily::systemLarge).displayList;
  ASSERT_EQ(linkURLs(list),
            (std::vector<std::string>{"widget://lastTripMap", "widget://lastTripInfo",
                                      "widget://lastTripSpeedGraph"}));
  // The large widget is 382 points high and is shared equally by three areas, about 127.33 points
  // each.
  for (const auto& link : list.links) EXPECT_DOUBLE_EQ(link.frame.height(), 382.0 / 3) << link.url;
  for (const char* text : {"Time", "01:02:03", "Distance", "23.4", "km"}) {
    EXPECT_NE(list.text(text), nullptr) << text;
  }
  EXPECT_EQ(strokes(list, "kv_lightBlue").size(), 1u);
}

// While the app makes a trip's curve (a unit changed, a trip from the cloud) the payload holds a
// pending graph: the large widget shows the map and the band, never an empty plot reading
// "0 ... 0" beside a blank unit. A curve that was made shows its plot, points or none.
TEST_F(QuilletTest, WhileTheAppMakesTheCurveTheLargeWidgetDrawsNoEmptyPlot) {
  struct Case {
    const char* name;
    korvane::GraphData graph;
    bool plot;   // the speed graph's area with its grid and labels
    bool curve;  // the curve in it
  };
  // The second and third cases separate two things that are easy to confuse: a finished graph
  // without points keeps its area, grid and labels and lacks only the curve, while a pending graph
  // loses the whole area.
  const Case cases[] = {
      {"pending", korvane::GraphData::pending(), false, false},
      {"made, of a trip without points", korvane::GraphData{"km/h", {}}, true, false},
      {"made", storedTrip(std::nullopt).graphData, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    korvane::Trip trip = storedTrip(std::nullopt);
    trip.graphData = c.graph;
    storage_.store(std::optional<korvane::Trip>(trip));
    const DisplayList list = render("lastTripWidget", WidgetFamily::systemLarge).displayList;
    std::vector<std::string> links{"widget://lastTripMap", "widget://lastTripInfo"};
    // The expected list doubles as the count of areas for the height check below, so a missing
    // graph must also make the others grow.
    if (c.plot) links.push_back("widget://lastTripSpeedGraph");
    ASSERT_EQ(linkURLs(list), links);
    for (const auto& area : list.links) {
      // Two areas get 191 points each and three get about 127.33, so the map and the band take
      // over the room of a graph that is not shown.
      EXPECT_DOUBLE_EQ(area.frame.height(), 382.0 / static_cast<double>(links.size())) << area.url;
    }
    EXPECT_EQ(!strokes(list, "kv_graphLine").empty(), c.plot) << list.describe();
    EXPECT_EQ(list.text("hh:mm") != nullptr, c.plot);
    EXPECT_EQ(strokes(list, "kv_lightBlue").size(), c.curve ? 1u : 0u);
    // The band's texts are expected in all three cases, since the state of the graph must not
    // affect the trip's own figures.
    for (const char* text : {"Time", "01:02:03", "Distance", "23.4"}) {
      EXPECT_NE(list.text(text), nullptr) << text;
    }
  }
}

TEST_F(QuilletTest, AFloodOfForeignGraphPointsDrawsTheCurveTheAppWrote) {
  korvane::Trip trip = storedTrip(std::nullopt);
  trip.graphData.points.clear();
  // Fills the graph exactly to its limit, with speeds running from 20 to 26. Any point appended
  // after these is therefore one too many.
  for (std::size_t i = 0; i < korvane::GraphData::kMaxPoints; ++i) {
    trip.graphData.points.push_back({2.0 * i, 20.0 + static_cast<double>(i % 7)});
  }
  storage_.store(std::optional<korvane::Trip>(trip));
  const DisplayList own = render("lastTripWidget", WidgetFamily::systemLarge).displayList;
  ASSERT_EQ(strokes(own, "kv_lightBlue").size(), 1u);

  // Another writer of the shared suite appends far more points than the app ever writes.
  platform::json::Json json = trip.toJson();
  for (int i = 0; i < 20'000; ++i) {
    // The added speeds reach 5 + 299 = 304, far above the app's 26. If even one high point got
    // through, the axis top would rise and the whole curve would change shape, so the comparison
    // at the end would notice.
    json["graphData"]["points"].push_back({{"x", 100.0 + i}, {"y", 5.0 + i % 300}});
  }
  const std::string text = platform::json::dump(json);
  // Written as raw bytes, so the oversized list reaches storage as another writer would leave it
  // and the cut has to happen on reading.
  storage_.setData(platform::Data(text.begin(), text.end()),
                   korvane::AppGroupStorageKey::kLastTrip);
  ASSERT_TRUE(storage_.lastTrip());
  // The points kept are the first ones in their original order, not a sample spread over the long
  // list.
  EXPECT_EQ(storage_.lastTrip()->graphData.points, trip.graphData.points);
  const DisplayList flooded = render("lastTripWidget", WidgetFamily::systemLarge).displayList;
  const auto curve = strokes(flooded, "kv_lightBlue");
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(curve[0]->path.elements(), strokes(own, "kv_lightBlue")[0]->path.elements());
}

TEST_F(QuilletTest, APreviewIsReadOnlyFromThePreviewFolder) {
  const std::filesystem::path previews = previewsFolder();
  const std::filesystem::path outside = scratch_.path() / "elsewhere";
  writePreview(previews / "good.png", 40, 10);
  writePreview(outside / "secret.png", 40, 10);
  // Each of these two images is over the limit on one side only and a single pixel on the other,
  // so width and height must both be checked. A limit on the area alone would let them pass.
  writePreview(previews / "huge.png", kMaxPreviewSide + 1, 1);
  writePreview(previews / "tall.png", 1, kMaxPreviewSide + 1);
  std::filesystem::create_directories(previews / "folder.png");
  std::filesystem::create_symlink(outside / "secret.png", previews / "link.png");
  {
    // The inner block closes the stream, and so flushes the file, before the loader looks at its
    // size.
    std::ofstream big(previews / "big.png", std::ios::binary);
    big << platform::files::read(previews / "good.png").value();
    // The tail alone is as long as the byte limit, so together with the PNG in front of it the
    // file is over. Its start still decodes, which leaves the size as the reason to refuse it.
    big << std::string(kMaxPreviewBytes, '\0');  // a valid PNG with a long tail
  }
  std::ofstream(previews / "broken.png") << "not a png";
  // The escaping row joins its URL as plain text, so the dots reach the loader just as written.
  // The link row has a path inside the folder and only its target lies outside, so comparing the
  // path's text would not be enough.
  const struct {
    const char* why;
    std::optional<std::string> url;
    bool drawn;
  } rows[] = {
      {"a good preview", platform::fileURL(previews / "good.png"), true},
      {"no URL", std::nullopt, false},
      {"another scheme", "http://127.0.0.1/good.png", false},
      {"a path outside", platform::fileURL(outside / "secret.png"), false},
      {"a .. escape", "file://" + previews.string() + "/../../elsewhere/secret.png", false},
      {"a link pointing out", platform::fileURL(previews / "link.png"), false},
      {"a directory", platform::fileURL(previews / "folder.png"), false},
      {"too many pixels across", platform::fileURL(previews / "huge.png"), false},
      {"too many pixels down", platform::fileURL(previews / "tall.png"), false},
      {"an oversized file", platform::fileURL(previews / "big.png"), false},
      {"not a PNG", platform::fileURL(previews / "broken.png"), false},
      {"missing", platform::fileURL(previews / "gone.png"), false},
  };
  for (const auto& row : rows) {
    // A refusal is a null result and not an error, which lets the widget fall back to its
    // placeholder.
    EXPECT_EQ(loadTripPreview(row.url, previews) != nullptr, row.drawn) << row.why;
  }

  // A drawn preview of another aspect is stretched over the whole map area.
  storage_.store(
      std::optional<korvane::Trip>(storedTrip(platform::fileURL(previews / "good.png"))));
  const DisplayList list = render("lastTripWidget", WidgetFamily::systemLarge).displayList;
  ASSERT_EQ(list.images().size(), 1u);
  EXPECT_EQ(list.images()[0]->frame, list.links[0].frame);
  const auto pixels = platform::widgets::paint(list, 2);
  // The two points lie near opposite corners of the map. The picture is 4:1 and the area less wide
  // than that, so a preview fitted at its own aspect would leave bands above and below, and these
  // points would not be green.
  EXPECT_TRUE(platform::colorNear(platform::pixelAtPoint(*pixels, 5, 5), kPreviewGreen));
  EXPECT_TRUE(platform::colorNear(platform::pixelAtPoint(*pixels, 359, 120), kPreviewGreen));
}

TEST(HorizontalGraphTest, TheAxisTopIsTheLargestSpeedCutToAnEvenInteger) {
  // The rows agree with dropping the fraction and then raising an odd result by one: 37.2 gives 37
  // and then 38, 38.5 gives 38 and stays, and 0.9 gives 0. NaN is passed over, so 3 still gives 4,
  // and huge or infinite speeds stop at the limit.
  const struct {
    std::vector<korvane::GraphPoint> points;
    std::int64_t yMax;
  } rows[] = {
      {{}, 0},
      {{{1, 37.2}}, 38},
      {{{1, 38.5}}, 38},
      {{{1, 0.4}, {2, 0.9}}, 0},
      {{{1, 3}, {2, std::nan("")}}, 4},
      {{{1, 1e300}}, static_cast<std::int64_t>(kGraphValueLimit)},
      {{{1, std::numeric_limits<double>::infinity()}}, static_cast<std::int64_t>(kGraphValueLimit)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(graphAxisMaximum(row.points), row.yMax)
        << (row.points.empty() ? 0 : row.points.back().y);
  }
  // Labels stand at fifths of the largest x, starting from 0: 125 minutes make steps of 25, so the
  // fifth label is 100 minutes, or 01:40. The largest x itself gets no label.
  const std::array<std::string, 5> labels = graphTimeLabels({{3, 1}, {125, 1}});
  EXPECT_EQ(labels, (std::array<std::string, 5>{"00:00", "00:25", "00:50", "01:15", "01:40"}));
  EXPECT_EQ(graphTimeLabels({}),
            (std::array<std::string, 5>{"00:00", "00:00", "00:00", "00:00", "00:00"}));
}

TEST(HorizontalGraphTest, SegmentsLeaveAndArriveHorizontallyAndTheTopMayRiseAboveThePlot) {
  // The axis top is 38 and the largest x is 20, so (10, 19) lands in the middle of the 200 by 100
  // plot. The 0.35 sets how far the control points stand from the ends of a segment.
  const HorizontalGraphData data{"km/h", {0.35, 2}, {{10, 19}, {20, 38.5}}};
  const auto curve = graphCurve(data, platform::Size{200, 100});
  ASSERT_TRUE(curve);
  const auto elements = curve->elements();
  ASSERT_EQ(elements.size(), 3u);  // move, two cubic segments
  // From (0, 100) to (100, 50): control points 35 of the run of 100 off each end.
  const auto& first = elements[1].points;
  // The first control point keeps the height of the start and the second the height of the end.
  // That makes the curve flat where segments meet, so they join without a corner.
  EXPECT_EQ(first[0], (platform::Point{35, 100}));
  EXPECT_EQ(first[1], (platform::Point{65, 50}));
  EXPECT_EQ(first[2], (platform::Point{100, 50}));
  const auto& second = elements[2].points;
  EXPECT_DOUBLE_EQ(second[2].x, 200);
  // 38.5 / 38 of the height is about 101.3, which puts the point at y ≈ -1.3. The curve is not
  // clamped to the plot.
  EXPECT_LT(second[2].y, 0) << "38.5 over a top of 38 rises above the plot";
  EXPECT_DOUBLE_EQ(second[0].x, 135);
  EXPECT_DOUBLE_EQ(second[1].x, 165);
}

TEST(HorizontalGraphTest, ACurveDenserThanThePlotIsDrawnThroughEachColumnsExtremes) {
  // A million speeds zigzagging between 0 and 40 over 200 plot points: 400 half-point columns.
  std::vector<korvane::GraphPoint> points;
  points.reserve(1'000'000);
  // Neighbouring points swing over the full range, so any thinning that averaged or skipped points
  // would lose the top or the bottom.
  for (int i = 0; i < 1'000'000; ++i) points.push_back({i * 1e-4, i % 2 == 0 ? 40.0 : 0.0});
  const auto curve = graphCurve({"km/h", {0.35, 2}, points}, platform::Size{200, 100});
  ASSERT_TRUE(curve);
  // There are 401 columns and not 400, because the last point, at x = 200, may open a column of
  // its own.
  EXPECT_LE(curve->elementCount(), 1u + 2 * 401) << "a move, then two curves a column at most";
  const platform::Rect box = curve->boundingBox();
  EXPECT_DOUBLE_EQ(box.minY(), 0) << "the highest speed still reaches the top";
  EXPECT_DOUBLE_EQ(box.maxY(), 100) << "and the lowest the bottom";
  EXPECT_NEAR(box.maxX(), 200, 1e-3);

  // As many points as columns or fewer: every point is drawn, in order.
  const std::vector<korvane::GraphPoint> sparse{{1, 10}, {1.001, 30}, {2, 20}};
  // The x values 1 and 1.001 map to 100 and 100.1, inside the same half-point column. Both are
  // still drawn, which gives a move and three curves.
  const auto exact = graphCurve({"km/h", {0.35, 2}, sparse}, platform::Size{200, 100});
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->elementCount(), 4u);
}

TEST(HorizontalGraphTest, BadInputDrawsTheGridAndLabelsWithoutACurve) {
  const double nan = std::nan("");
  // The first two groups have an axis top of 0, and the next two no positive x, so there is
  // nothing to scale by. A single NaN or far value drops the whole curve, although the axis
  // maximum alone would skip or cap it.
  const std::vector<std::vector<korvane::GraphPoint>> bad = {
      {},
      {{1, 0.3}, {2, 0.9}},  // every speed below one unit
      {{0, 12}, {0, 20}},    // a largest x of 0
      {{-3, 12}},            // only negative minutes
      {{1, 12}, {2, nan}},   // not a number
      {{1, 12}, {nan, 3}},
      {{1, 12}, {2, 1e300}},  // far out of range
      {{1, 12}, {1e300, 3}},
  };
  for (const auto& points : bad) {
    const HorizontalGraphData data{"km/h", {0.35, 2}, points};
    EXPECT_FALSE(graphCurve(data, platform::Size{200, 100})) << points.size();
    const auto list = layOutQuillet(HorizontalGraphView(data), WidgetFamily::systemLarge,
                                    quilletEnvironment(WidgetFamily::systemLarge));
    EXPECT_EQ(list.texts().size(), 9u) << list.describe();  // five times, four value labels
    EXPECT_EQ(strokes(list, "kv_graphLine").size(), 1u);
    EXPECT_TRUE(strokes(list, "kv_lightBlue").empty());
    platform::widgets::paint(list, 1);  // and painting it is sound
  }
}

TEST(HorizontalGraphTest, TheGridReachesPastThePlotAndTheLabelsNameTheAxis) {
  // The largest speed, 37.2, gives a top of 38 and so a middle label of 19. The largest x, 50,
  // gives time steps of 10 minutes.
  const HorizontalGraphData data{"km/h", {0.35, 2}, {{10, 20}, {50, 37.2}}};
  const platform::Size area{300, 120};
  const auto list = platform::widgets::renderDisplayList(
      HorizontalGraphView(data), quilletEnvironment(WidgetFamily::systemLarge), area, 0);
  const auto grid = strokes(list, "kv_graphLine");
  ASSERT_EQ(grid.size(), 1u);
  const platform::Rect plot = grid[0]->frame;
  const platform::Rect reach = grid[0]->path.boundingBox();
  // The path is measured from the corner of its own frame, so its reach is compared with the
  // plot's width and height and not with its edges. The lines run 4 points past the plot towards
  // the labels.
  EXPECT_DOUBLE_EQ(reach.maxX(), plot.width() + 4);
  EXPECT_DOUBLE_EQ(reach.maxY(), plot.height() + 4);
  EXPECT_DOUBLE_EQ(reach.minY(), 0) << "the vertical lines start at the top";
  const auto curve = strokes(list, "kv_lightBlue");
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(curve[0]->stroke->lineWidth, 2);
  for (const char* label : {"km/h", "19", "0", "hh:mm", "00:00", "00:10", "00:40"}) {
    EXPECT_NE(list.text(label), nullptr) << label << "\n" << list.describe();
  }
  // Each time label starts under its vertical grid line.
  EXPECT_NEAR(list.text("00:10")->frame.minX(), plot.minX() + plot.width() / 5, 0.01);
  // The value column, 43 wide at most, stands 4 points right of the plot.
  EXPECT_DOUBLE_EQ(plot.width(), area.width - 4 - 43);
  EXPECT_GE(list.text("km/h")->frame.minX(), plot.maxX() + 4);
  EXPECT_LE(list.text("hh:mm")->frame.maxX(), area.width);
}

}  // namespace
}  // namespace quillet
