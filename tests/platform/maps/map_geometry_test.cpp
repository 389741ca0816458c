/*
 * Checks the geometry under the map view: rectangles, coordinate regions, the viewport,
 * zoom-dependent road width and tile keys. The calculations share one square Mercator world in
 * which y grows southwards, and regions in degrees are converted to and from rectangles in it.
 * Expected values are worked out by hand or measured back through the inverse function, with small
 * tolerances where trigonometry rounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/maps/coordinate_region.hpp"
#include "platform/maps/map_rect.hpp"
#include "platform/maps/map_tile_key.hpp"
#include "platform/maps/map_viewport.hpp"
#include "platform/maps/map_zoom.hpp"

namespace platform {
namespace {

TEST(MapRectTest, ContainsIsHalfOpenAndIntersectsCountsEdges) {
  const MapRect tile = MapRect::make(0, 0, 256, 256);
  EXPECT_TRUE(tile.contains(MapPoint{0, 0}));
  EXPECT_FALSE(tile.contains(MapPoint{256, 10})) << "the max edge belongs to the next tile";
  EXPECT_TRUE(tile.contains(MapRect::make(10, 10, 20, 20)));
  // A line due north has bounds without width; it still meets the tiles it crosses.
  const MapRect northward = MapRect::make(100, -50, 0, 400);
  EXPECT_TRUE(tile.intersects(northward));
  EXPECT_FALSE(tile.intersects(MapRect::make(300, 0, 10, 10)));
  EXPECT_FALSE(tile.intersects(MapRect::null()));
  // The null rectangle changes nothing in a union, so it can serve as the start value when bounds
  // are gathered.
  EXPECT_EQ(tile.unionWith(MapRect::null()), tile);
  // The far edges are the larger ones: x ends at max(256, 310) = 310, and y runs from -10 to
  // max(256, 0) = 256, which gives a height of 266.
  EXPECT_EQ(tile.unionWith(MapRect::make(300, -10, 10, 10)), MapRect::make(0, -10, 310, 266));
  EXPECT_EQ(tile.intersection(MapRect::make(200, 200, 100, 100)), MapRect::make(200, 200, 56, 56));
  EXPECT_TRUE(boundingMapRect({}).isNull());
}

// The way back is not a plain halving of the span: Mercator stretches latitude, so the centre's
// latitude is not midway between the latitudes of the two edges. Tall rectangles show this most.
TEST(CoordinateRegionTest, MapRectRegionRoundTrips) {
  const MapRect rects[] = {
      MapRect::make(140'000'000, 90'000'000, 20'000, 12'000),         // a city
      MapRect::make(134'000'000, 134'000'000, 5'000'000, 9'000'000),  // a country, tall
      MapRect::make(1'000, 1'000, 2'000'000, 500),  // near the north-west corner, flat
  };
  for (const MapRect& rect : rects) {
    const CoordinateRegion region = regionForMapRect(rect);
    const MapRect back = mapRectForRegion(region);
    EXPECT_NEAR(back.minX(), rect.minX(), 1e-3) << rect.minX();
    EXPECT_NEAR(back.minY(), rect.minY(), 1e-3) << rect.minY();
    EXPECT_NEAR(back.size.width, rect.size.width, 1e-3) << rect.minX();
    EXPECT_NEAR(back.size.height, rect.size.height, 1e-3) << rect.minX();
  }
  // The centre is the coordinate of the middle; spans as the edges say.
  const MapRect rect = rects[1];
  const CoordinateRegion region = regionForMapRect(rect);
  EXPECT_EQ(region.center, coordinateForMapPoint(rect.center()));
  // The origin is the top edge and so the greater latitude. Latitude doesn't depend on x, which is
  // why 0 will do for the bottom edge.
  EXPECT_DOUBLE_EQ(region.span.latitudeDelta,
                   coordinateForMapPoint(rect.origin).latitude -
                       coordinateForMapPoint(MapPoint{0, rect.maxY()}).latitude);
  // Longitude is linear in x, so the width's share of the world is its share of 360 degrees.
  EXPECT_DOUBLE_EQ(region.span.longitudeDelta, rect.size.width / kMapWorldSize * 360);
}

TEST(CoordinateRegionTest, RegionOfFiveHundredMetresMeasuresFiveHundredMetres) {
  for (const Coordinate2D center : {Coordinate2D{47.372, 8.541}, Coordinate2D{0, 0},
                                    Coordinate2D{-33.86, 151.21}, Coordinate2D{69.65, 18.96}}) {
    // The same 500 m need more degrees of longitude towards the poles: nearly three times as many
    // at 69.65 as at the equator.
    const CoordinateRegion region = regionWithDistance(center, 500, 500);
    const double halfLat = region.span.latitudeDelta / 2;
    const double halfLon = region.span.longitudeDelta / 2;
    const auto meters = [](Coordinate2D a, Coordinate2D b) {
      return metersBetweenMapPoints(mapPointForCoordinate(a), mapPointForCoordinate(b));
    };
    EXPECT_NEAR(meters({center.latitude - halfLat, center.longitude},
                       {center.latitude + halfLat, center.longitude}),
                500, 0.05)
        << center.latitude;
    EXPECT_NEAR(meters({center.latitude, center.longitude - halfLon},
                       {center.latitude, center.longitude + halfLon}),
                500, 0.05)
        << center.latitude;
  }
}

TEST(CoordinateRegionTest, FiniteOnlyWhenEveryNumberIs) {
  // The extra parentheses are needed because the macro would split its arguments at the commas
  // inside the braces.
  EXPECT_TRUE((CoordinateRegion{{47, 8}, {0.01, 0.01}}.isFinite()));
  EXPECT_FALSE((CoordinateRegion{{NAN, 8}, {0.01, 0.01}}.isFinite()));
  EXPECT_FALSE((CoordinateRegion{{47, 8}, {INFINITY, 0.01}}.isFinite()));
}

TEST(MapViewportTest, AspectFitKeepsTheCentreAndShowsTheWholeSpan) {
  const CoordinateRegion region{{47.372, 8.541}, {0.01, 0.01}};
  const MapRect wanted = mapRectForRegion(region);
  struct Case {
    Size view;
    const char* shape;
  };
  for (const Case& c : {Case{{844, 390}, "wide"}, Case{{390, 844}, "tall"}}) {
    // At this latitude the wanted rectangle is about 0.68 times as wide as it is high. The wide
    // view (844/390 = 2.16) therefore fits the height and adds width; the tall one (0.46) fits the
    // width and adds height.
    const MapRect shown = fittedMapRect(region, c.view);
    EXPECT_NEAR(shown.midX(), wanted.midX(), 1e-6) << c.shape;
    EXPECT_NEAR(shown.midY(), wanted.midY(), 1e-6) << c.shape;
    // Grown by a hair on each side, so that rounding on the axis that fits exactly can't fail the
    // check.
    EXPECT_TRUE(shown.insetBy(-1e-6, -1e-6).contains(wanted)) << c.shape;
    // The view's aspect is kept in Mercator space, and one axis is exactly the span.
    EXPECT_NEAR(shown.size.width / shown.size.height, c.view.width / c.view.height, 1e-9);
    const bool widthFits = std::abs(shown.size.width - wanted.size.width) < 1e-6;
    const bool heightFits = std::abs(shown.size.height - wanted.size.height) < 1e-6;
    EXPECT_TRUE(widthFits || heightFits) << c.shape;
  }
}

TEST(MapViewportTest, TurnedViewportMapsPointsBothWays) {
  const MapViewport viewport{MapPoint{1000, 1000}, 2, 90, Size{100, 50}};
  // Heading 90: east is up, so a point east of the centre shows above the middle.
  const Point east = viewport.pointForMapPoint(MapPoint{1010, 1000});
  EXPECT_NEAR(east.x, 50, 1e-9);
  // The middle of the view is (50, 25). Ten map points east at scale 2 are 20 screen points, and
  // they go up because of the heading.
  EXPECT_NEAR(east.y, 25 - 20, 1e-9);
  const MapPoint back = viewport.mapPointForPoint(east);
  EXPECT_NEAR(back.x, 1010, 1e-9);
  EXPECT_NEAR(back.y, 1000, 1e-9);
  const MapRect covered = viewport.coveredMapRect();
  // The quarter turn swaps the sides: the view's height 50 / 2 gives the width 25, and its width
  // 100 / 2 gives the height 50.
  EXPECT_NEAR(covered.size.width, 25, 1e-9);
  EXPECT_NEAR(covered.size.height, 50, 1e-9);
}

TEST(MapZoomTest, RoadWidthTable) {
  struct Row {
    double level;     // zoom level
    double onScreen;  // points
  };
  const Row rows[] = {
      {15, 12},  // a city: the base width
      {16, 24},  // one level in doubles it
      {18, 24},  // never wider than 24 points
      {14, 6},   // one level out halves it
      {13, 3},   // twice out: 3 points
      {10, 3},   // never thinner than 3 points
  };
  for (const Row& row : rows) {
    // Scale is screen points per map point, 1 at level 20 and 1/32 at level 15.
    const double scale = std::exp2(row.level - 20);
    EXPECT_NEAR(zoomLevel(scale), row.level, 1e-12);
    // The width comes in map points, so the scale turns it into screen points. From level 13 to 16
    // it stays 384 (384 / 32 = 12 at level 15); beyond that the limits take over, such as 96 at
    // level 18, as 96 / 4 = 24.
    EXPECT_NEAR(roadWidthAtZoomScale(scale) * scale, row.onScreen, 1e-9) << row.level;
  }
}

TEST(MapTileKeyTest, TilesCoveringARectRowByRowAndNoneBeyondTheLimit) {
  const double side = tileMapSize(20);  // 256 map points
  // In tiles, x runs from 3.5 to 4.7 and y from 7 to exactly 8, so columns 3 and 4 of row 7 are
  // covered. The last argument is the largest number of tiles allowed.
  const auto tiles = tilesCovering(MapRect::make(side * 3.5, side * 7, side * 1.2, side), 20, 16);
  ASSERT_EQ(tiles.size(), 2u) << "the max edge on a boundary reaches no further tile";
  EXPECT_EQ(tiles[0], (MapTileKey{20, 3, 7}));
  EXPECT_EQ(tiles[1], (MapTileKey{20, 4, 7}));
  // Level 10 has 1024 x 1024 tiles, far over the limit of 16. The answer is then an empty list,
  // not the first 16 tiles.
  EXPECT_TRUE(tilesCovering(MapRect::world(), 10, 16).empty());
  // The key is zoom, x, y. Level 1 has two tiles each way, so x 1 and y 0 name the north-east
  // quarter.
  EXPECT_EQ(mapRectForTile(MapTileKey{1, 1, 0}),
            MapRect::make(kMapWorldSize / 2, 0, kMapWorldSize / 2, kMapWorldSize / 2));
}

}  // namespace
}  // namespace platform
