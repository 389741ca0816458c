/*
 * Checks where stacks, frames, spacers and texts put their children. Each test lays a view out in
 * a given size with layOut and reads frames back from the DisplayList, finding a fill by its
 * colour through frameOf and a text by its string. A test therefore gives each fill it looks up
 * its own colour. Expected frames are in the coordinates of the whole area, and a view smaller or
 * larger than that area is centred in it, which explains many of the offsets.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/widgets/font.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"
#include "tests/platform/widgets/widgets_test_support.hpp"

namespace platform::widgets {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Fixes only the width. The height stays open, so the fill takes what it is offered: 20 wide in an
// area of 100 × 10 gives 20 × 10.
View fixedWidth(const platform::Color& color, double width) {
  return Color(color).frame(width, std::nullopt);
}

TEST(StackLayoutTest, SharesGoToTheLeastFlexibleFirstAndEqualFlexibilitySplitsTheRest) {
  // In the first row (126 - 8) / 2 = 59. In the second, two spacings and the fixed 20 leave 100 -
  // 16 - 20 = 64, so each flexible child gets 32, and the fixed one starts at 32 + 8 = 40. In the
  // third, the default spacing of 8 leaves 100 - 20 - 8 = 72 for the green fill.
  const struct {
    const char* why;
    View stack;
    Size size;
    // The expected frames by colour, whatever the order of the children. Rect::zero() means that
    // the stack has no child of that colour.
    Rect red, green, blue;
  } rows[] = {
      {"two flexible children split the width less the spacing equally",
       HStack(VerticalAlignment::center, 8, {Color(kRed), Color(kGreen)}), Size{126, 50},
       Rect::make(0, 0, 59, 50), Rect::make(67, 0, 59, 50), Rect::zero()},
      {"a fixed child is served first, the flexible ones share the rest",
       HStack(VerticalAlignment::center, 8, {Color(kGreen), fixedWidth(kRed, 20), Color(kBlue)}),
       Size{100, 10}, Rect::make(40, 0, 20, 10), Rect::make(0, 0, 32, 10),
       Rect::make(68, 0, 32, 10)},
      {"a vertical stack with the default spacing",
       VStack(HorizontalAlignment::leading, {Color(kRed).frame(30, 20), Color(kGreen)}),
       Size{100, 100}, Rect::make(0, 0, 30, 20), Rect::make(0, 28, 100, 72), Rect::zero()},
      {"centred children in a vertical stack",
       VStack(HorizontalAlignment::center, 0,
              {Color(kRed).frame(30, 20), Color(kBlue).frame(50, 20)}),
       Size{50, 40}, Rect::make(10, 0, 30, 20), Rect::zero(), Rect::make(0, 20, 50, 20)},
      {"a top-aligned row keeps short children at the top",
       HStack(VerticalAlignment::top, 0, {Color(kRed).frame(10, 40), Color(kBlue).frame(10, 10)}),
       Size{20, 40}, Rect::make(0, 0, 10, 40), Rect::zero(), Rect::make(10, 0, 10, 10)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const DisplayList list = layOut(row.stack, row.size);
    // An empty expectation skips the lookup, since the list has no fill of that colour to find.
    if (!row.red.isEmpty()) {
      EXPECT_TRUE(rectNear(frameOf(list, kRed), row.red));
    }
    if (!row.green.isEmpty()) {
      EXPECT_TRUE(rectNear(frameOf(list, kGreen), row.green));
    }
    if (!row.blue.isEmpty()) {
      EXPECT_TRUE(rectNear(frameOf(list, kBlue), row.blue));
    }
  }
}

TEST(StackLayoutTest, SpacersKeepTheirMinimumAndShareSpareSpaceEqually) {
  // 100 wide, spacing 0: 10 + spacer + 20 + spacer: the two spacers share 70.
  const DisplayList shared =
      layOut(HStack(VerticalAlignment::center, 0,
                    {fixedWidth(kRed, 10), Spacer(), fixedWidth(kGreen, 20), Spacer()}),
             Size{100, 10});
  // Each spacer gets 70 / 2 = 35, so the green fill starts at 10 + 35 = 45.
  EXPECT_TRUE(rectNear(frameOf(shared, kGreen), Rect::make(45, 0, 20, 10)));

  // Too little room: a spacer of at least 32 still takes 32, the stack grows past its offer and is
  // centred, so it sticks out on both sides.
  const DisplayList tight =
      layOut(HStack(VerticalAlignment::center, 0,
                    {fixedWidth(kRed, 30), Spacer(32), fixedWidth(kGreen, 30)}),
             Size{80, 10});
  const Rect red = frameOf(tight, kRed);
  const Rect green = frameOf(tight, kGreen);
  EXPECT_DOUBLE_EQ(green.minX() - red.maxX(), 32);
  // The children need 30 + 32 + 30 = 92 of the 80 offered. The excess of 12 is split between the
  // two sides, which puts the left edge at -6.
  EXPECT_DOUBLE_EQ(red.minX(), -6);

  // A spacer without a minimum keeps the default spacing in a vertical stack too.
  const DisplayList vertical =
      layOut(VStack(HorizontalAlignment::leading, 0,
                    {Color(kRed).frame(10, 50), Spacer(), Color(kBlue).frame(10, 50)}),
             Size{10, 90});
  // The stack asks for a spacing of 0, so the 8 points come from the spacer alone. They are kept
  // although 50 + 8 + 50 = 108 exceeds the height of 90.
  EXPECT_DOUBLE_EQ(frameOf(vertical, kBlue).minY() - frameOf(vertical, kRed).maxY(), 8);
}

TEST(StackLayoutTest, LastTextBaselineAlignmentLinesUpTextsOfDifferentSizes) {
  const View row =
      HStack(VerticalAlignment::lastTextBaseline, 4,
             {Text("28").font(Font::custom("SFProDisplay-Bold", 28)),
              Text("km").font(Font::custom("SFProDisplay-Bold", 13)), Color(kRed).frame(5, 5)});
  const DisplayList list = layOut(row, Size{200, 100});
  // Both pointers refer to items inside the list, so the list must outlive them. They are null
  // when a text is not found, hence the ASSERT before they are used.
  const TextItem* value = list.text("28");
  const TextItem* units = list.text("km");
  ASSERT_TRUE(value && units);
  EXPECT_NEAR(value->baseline, units->baseline, 0.01);
  EXPECT_GT(units->frame.minY(), value->frame.minY());             // the smaller text sits lower
  EXPECT_NEAR(frameOf(list, kRed).maxY(), value->baseline, 0.01);  // no text: its bottom
  EXPECT_NEAR(units->frame.minX() - value->frame.maxX(), 4, 0.01);
}

TEST(FrameLayoutTest, FlexibleFramesClampTheOfferAndAlignTheirChild) {
  // A limit of 43 in 60 leaves (60 - 43) / 2 = 8.5 on each side. The height limit of 16 in 40 puts
  // the frame at y = 12, and a child of 5 at its bottom starts at 12 + 16 - 5 = 23. The paddings
  // leave 50 - 16 = 34 by 50 - 16 - 8 = 26.
  const struct {
    const char* why;
    View view;
    Size size;
    Rect expected;  // of the red fill
  } rows[] = {
      {"min 0, max infinity stretches over the whole offer",
       Color(kRed).frame(10, 10).frame(
           FrameBounds{0, kInfinity, 0, kInfinity, Alignment::center()}),
       Size{60, 40}, Rect::make(25, 15, 10, 10)},
      {"a largest width narrows a flexible child",
       Color(kRed).frame(
           FrameBounds{std::nullopt, 43, std::nullopt, std::nullopt, Alignment::center()}),
       Size{60, 40}, Rect::make(8.5, 0, 43, 40)},
      {"a largest height with the content at the bottom",
       Color(kRed).frame(10, 5).frame(
           FrameBounds{std::nullopt, std::nullopt, std::nullopt, 16, Alignment::bottom()}),
       Size{10, 40}, Rect::make(0, 23, 10, 5)},
      {"unlimited width with the content at the leading edge",
       Color(kRed).frame(10, 10).frame(
           FrameBounds{std::nullopt, kInfinity, std::nullopt, std::nullopt, Alignment::leading()}),
       Size{60, 10}, Rect::make(0, 0, 10, 10)},
      {"a fixed frame centres its child", Color(kRed).frame(10, 10).frame(126, 50), Size{126, 50},
       Rect::make(58, 20, 10, 10)},
      {"padding on chosen edges",
       Color(kRed).padding(Edges::top() | Edges::leading(), 16).padding(Edges::bottom(), 8),
       Size{50, 50}, Rect::make(16, 16, 34, 26)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_TRUE(rectNear(frameOf(layOut(row.view, row.size), kRed), row.expected));
  }
}

TEST(FrameLayoutTest, FixedSizeKeepsTheIdealHeightAndLeavesTheRestToOthers) {
  // The spacer makes the band take the full width, while its height comes from the text and the
  // padding alone.
  const View band = HStack(VerticalAlignment::center,
                           {Text("Name").font(Font::custom("SFProDisplay-Bold", 14)), Spacer()})
                        .padding(12);
  // The band is fixed only vertically: it keeps its ideal height, and the red fill, which has no
  // size of its own, takes what is left. Sharing the height equally would give each 85.
  const DisplayList list =
      layOut(VStack(HorizontalAlignment::leading, 0,
                    {Color(kRed), band.background(Color(kBlue)).fixedSize(false, true)}),
             Size{200, 170});
  const Rect map = frameOf(list, kRed);
  const Rect info = frameOf(list, kBlue);
  const TextItem* name = list.text("Name");
  ASSERT_NE(name, nullptr);
  // 24 is the padding of 12 above and below the text.
  EXPECT_NEAR(info.height(), name->frame.height() + 24, 0.01);
  EXPECT_NEAR(map.height() + info.height(), 170, 0.01);
  EXPECT_DOUBLE_EQ(info.width(), 200);  // not fixed horizontally
}

TEST(FrameLayoutTest, GeometryReaderGivesItsSizeAndPlacesFromTheTopLeadingCorner) {
  // The closure gets the size left after the outer padding, 120 - 2 * 10 = 100 each way, so the
  // factors read as percentages: 18 at the leading edge, 100 - 16.48 = 83.52 at the trailing one,
  // 19.62 at the top and 100 - 14 = 86 at the bottom.
  const View reader = GeometryReader([](Size size) {
    return Color(kRed)
        .padding(Edges::top(), size.height * 0.1962)
        .padding(Edges::bottom(), size.height * 0.14)
        .padding(Edges::leading(), size.width * 0.18)
        .padding(Edges::trailing(), size.width * 0.1648);
  });
  const DisplayList list = layOut(reader.padding(10), Size{120, 120});
  const Rect part = frameOf(list, kRed);
  // The 10 is the outer padding: frames in the list count from the whole area, not from the
  // reader.
  EXPECT_NEAR(part.minX(), 10 + 18, 1e-9);
  EXPECT_NEAR(part.maxX(), 10 + 83.52, 1e-9);
  EXPECT_NEAR(part.minY(), 10 + 19.62, 1e-9);
  EXPECT_NEAR(part.maxY(), 10 + 86, 1e-9);
}

TEST(ContainerTest, ForEachDrawsRepeatedValuesAndEmptyViewsTakeNoSpace) {
  // Three equal values on purpose: if views were told apart by their value, only one label would
  // be left.
  const std::vector<int> values = {0, 0, 0};
  const View labels =
      HStack(VerticalAlignment::center, 0,
             {ForEach(values, [](int value) { return Text(std::to_string(value)); }), EmptyView()});
  const DisplayList list = layOut(labels, Size{90, 20});
  ASSERT_EQ(list.texts().size(), 3u);
  // The labels must stand side by side and not on top of each other. The 0.01 allows for rounding
  // where they touch.
  EXPECT_LT(list.texts()[0]->frame.maxX(), list.texts()[1]->frame.minX() + 0.01);

  const DisplayList row = layOut(HStack(VerticalAlignment::center, 10,
                                        {fixedWidth(kRed, 10), EmptyView(), fixedWidth(kBlue, 10)}),
                                 Size{30, 10});
  // An empty view brings no spacing of its own. If it counted as a child, the gap would be 20
  // instead of 10.
  EXPECT_DOUBLE_EQ(frameOf(row, kBlue).minX() - frameOf(row, kRed).maxX(), 10);
}

TEST(ContainerTest, ZStackDrawsBackToFrontAndOverlaysTakeThePrimarySize) {
  const DisplayList list =
      layOut(ZStack(Alignment::top(), {Color(kRed), Color(kGreen).frame(20, 10)}), Size{60, 40});
  ASSERT_EQ(list.shapes().size(), 2u);
  EXPECT_EQ(std::get<platform::Color>(list.shapes()[0]->paint), kRed);
  // The second child is drawn later and so lies in front. Top alignment centres it horizontally,
  // (60 - 20) / 2 = 20, and keeps it at y = 0.
  EXPECT_TRUE(rectNear(list.shapes()[1]->frame, Rect::make(20, 0, 20, 10)));

  const DisplayList overlaid = layOut(
      Color(kRed).frame(30, 30).overlay(Color(kBlue)).background(Color(kGreen), Alignment::top()),
      Size{60, 60});
  // The blue overlay has no size of its own. It takes the 30 × 30 of the view it covers, centred
  // at (60 - 30) / 2 = 15, and not the 60 × 60 of the area.
  EXPECT_TRUE(rectNear(frameOf(overlaid, kBlue), Rect::make(15, 15, 30, 30)));
  EXPECT_EQ(std::get<platform::Color>(overlaid.shapes().front()->paint), kGreen);  // behind
}

TEST(TextLayoutTest, ALineLimitOfOneCutsALongTextAtTheTail) {
  const std::string name = "July 5, 2021 Home / Coffee and a very long way round the lake";
  const DisplayList list =
      layOut(HStack(VerticalAlignment::center, {Text(name).lineLimit(1), Spacer()}), Size{150, 40});
  // The lookup uses the full name, so the item keeps the whole string even though only part of it
  // fits.
  const TextItem* text = list.text(name);
  ASSERT_NE(text, nullptr);
  // The text takes all the room but the spacing and the spacer's minimum, and no more.
  EXPECT_LE(text->frame.width(), 150 - 8 - 8 + 0.01);
  // At most 150 - 8 - 8 = 134 points are free. The lower bound makes sure that the text is cut
  // only as far as needed and does not share its room with the spacer.
  EXPECT_GT(text->frame.width(), 120);
  EXPECT_EQ(text->lineLimit, 1);
  // Kept in a variable of its own because the pointer taken from it is used further down.
  const DisplayList wrappedList = layOut(Text(name), Size{150, 200});
  const TextItem* wrapped = wrappedList.text(name);
  ASSERT_NE(wrapped, nullptr);
  // Without the limit the name needs at least two lines. The factor of 1.5 tells two lines from
  // one without relying on the exact line height.
  EXPECT_GT(wrapped->frame.height(), 1.5 * text->frame.height());
}

}  // namespace
}  // namespace platform::widgets
