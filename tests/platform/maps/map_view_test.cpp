#include "platform/maps/map_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
namespace {

class Pin : public Annotation {
 public:
  explicit Pin(Coordinate2D coordinate) : coordinate_(coordinate) {}
  Coordinate2D coordinate() const override { return coordinate_; }
  void setCoordinate(Coordinate2D coordinate) {
    coordinate_ = coordinate;
    coordinateDidChange();
  }

 private:
  Coordinate2D coordinate_;
};

// Records what the renderer is asked to draw, and the user-space box the context shows.
class SpyRenderer : public OverlayRenderer {
 public:
  using OverlayRenderer::OverlayRenderer;
  struct Call {
    MapRect tile;
    double zoomScale;
    Rect clip;
  };
  std::vector<Call> calls;
  void draw(const MapRect& tile, double zoomScale, GraphicsContext& context) override {
    calls.push_back(Call{tile, zoomScale, context.clipBoundingBox()});
  }
};

class Box : public Overlay {
 public:
  explicit Box(MapRect rect) : rect_(rect) {}
  MapRect boundingMapRect() const override { return rect_; }

 private:
  MapRect rect_;
};

class RecordingDelegate : public MapViewDelegate {
 public:
  std::vector<std::string> events;
  int renderersMade = 0;
  std::vector<bool> renderings;
  std::shared_ptr<OverlayRenderer> rendererFor(MapView&,
                                               const std::shared_ptr<Overlay>& overlay) override {
    ++renderersMade;
    return std::make_shared<SpyRenderer>(overlay);
  }
  std::shared_ptr<AnnotationView> viewFor(MapView& map,
                                          const std::shared_ptr<Annotation>& annotation) override {
    events.push_back("viewFor");
    auto view = map.dequeueReusableAnnotationView("pin");
    if (!view) view = std::make_shared<AnnotationView>(nullptr, "pin");
    EXPECT_NE(view->annotation(), annotation) << "assigned by the map after viewFor";
    return view;
  }
  void didAdd(MapView& map, const std::vector<std::shared_ptr<AnnotationView>>& views) override {
    events.push_back("didAdd");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0]->annotation());
    EXPECT_EQ(views[0]->superview().get(), &map);
  }
  void didFinishRenderingMap(MapView&, bool fullyRendered) override {
    renderings.push_back(fullyRendered);
  }
  void regionDidChange(MapView&) override { events.push_back("regionDidChange"); }
};

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Animator::main().clearLog();
    map->setDelegate(delegate);
    map->setTileSource(nullptr);
  }

  testing::TaskEnvironment environment;
  std::shared_ptr<MapView> map = MapView::create(Rect::make(0, 0, 390, 844));
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  const CoordinateRegion zurich{{47.372, 8.541}, {0.01, 0.01}};
};

TEST_F(MapViewTest, RegionIsKeptAsSetAndNonFiniteRegionsAreIgnored) {
  map->setRegion(zurich);
  EXPECT_EQ(map->region(), zurich) << "the aspect fit is for drawing only";
  map->setRegion(CoordinateRegion{{NAN, 8}, {0.01, 0.01}});
  map->setRegion(CoordinateRegion{{47, 8}, {INFINITY, 0.01}});
  map->setCenter(Coordinate2D{47, NAN});
  EXPECT_EQ(map->region(), zurich);
  EXPECT_TRUE(Animator::main().log().empty());

  map->setCenter(Coordinate2D{47.4, 8.5}, true);
  EXPECT_EQ(map->region().center, (Coordinate2D{47.4, 8.5}));
  EXPECT_EQ(map->region().span, zurich.span);
  map->setCamera(map->camera().withHeading(30), true);
  EXPECT_EQ(map->camera().heading, 30);
  EXPECT_EQ(Animator::main().log().size(), 2u) << "animated moves are recorded";
  // The visible rect is the fitted one: on a tall view the width is exactly the span and the
  // height more than asked.
  const MapRect visible = map->visibleMapRect();
  EXPECT_NEAR(visible.size.width, mapRectForRegion(map->region()).size.width, 1e-6);
  EXPECT_GT(visible.size.height, mapRectForRegion(map->region()).size.height);
}

TEST_F(MapViewTest, AnnotationViewsAreMadeAtOnceBoundPlacedAndReused) {
  map->setRegion(zurich);
  delegate->events.clear();  // the region's own notice
  const auto near = std::make_shared<Pin>(Coordinate2D{47.372, 8.541});
  // Far off screen: its view is made all the same.
  const auto far = std::make_shared<Pin>(Coordinate2D{-33.86, 151.21});
  map->addAnnotation(near);
  map->addAnnotation(far);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"viewFor", "didAdd", "viewFor", "didAdd"}));
  const auto nearView = map->viewForAnnotation(*near);
  ASSERT_TRUE(nearView);
  EXPECT_EQ(nearView->annotation(), near);
  ASSERT_TRUE(map->viewForAnnotation(*far));
  EXPECT_NEAR(nearView->center().x, 195, 1e-6);
  EXPECT_NEAR(nearView->center().y, 422, 1e-6);

  // The view follows its annotation and the region.
  near->setCoordinate(map->coordinateForPoint(Point{100, 200}));
  EXPECT_NEAR(nearView->center().x, 100, 1e-6);
  EXPECT_NEAR(nearView->center().y, 200, 1e-6);
  map->setCenter(near->coordinate());
  EXPECT_NEAR(nearView->center().x, 195, 1e-6);

  // A removed annotation's view waits in the pool and is handed out for the next one.
  map->removeAnnotation(near);
  EXPECT_EQ(nearView->superview(), nullptr);
  EXPECT_EQ(map->annotations().size(), 1u);
  const auto next = std::make_shared<Pin>(Coordinate2D{47.37, 8.54});
  map->addAnnotation(next);
  EXPECT_EQ(map->viewForAnnotation(*next), nearView);
  EXPECT_EQ(nearView->annotation(), next);
  // The old annotation no longer moves the view.
  near->setCoordinate(Coordinate2D{47.3, 8.4});
  EXPECT_NEAR(nearView->center().x, map->pointForCoordinate(next->coordinate()).x, 1e-6);
}

// A view stands its centre offset away from its point, through every move of the point and the
// region; a new offset moves it at once. The delegate hears of each move of the region and of a
// new size, after the views stand at their new places.
TEST_F(MapViewTest, ViewsKeepTheirCentreOffsetAndTheDelegateHearsOfEachNewRegion) {
  map->setRegion(zurich);
  const auto pin = std::make_shared<Pin>(Coordinate2D{47.372, 8.541});
  map->addAnnotation(pin);
  const auto view = map->viewForAnnotation(*pin);
  view->setCenterOffset(Point{0, -12});
  const auto expectOffset = [&](const char* when) {
    const Point point = map->pointForCoordinate(pin->coordinate());
    EXPECT_NEAR(view->center().x, point.x, 1e-6) << when;
    EXPECT_NEAR(view->center().y, point.y - 12, 1e-6) << when;
  };
  expectOffset("set");
  pin->setCoordinate(Coordinate2D{47.373, 8.542});
  expectOffset("the point moved");

  struct Move {
    const char* what;
    std::function<void()> move;
  };
  const Move moves[] = {
      {"a new region",
       [&] {
         map->setRegion(CoordinateRegion{{47.37, 8.54}, {0.02, 0.02}});
       }},
      {"a new centre",
       [&] {
         map->setCenter(Coordinate2D{47.371, 8.54});
       }},
      {"a new camera", [&] { map->setCamera(map->camera().withHeading(0)); }},
      {"a new size",
       [&] {
         map->setFrame(Rect::make(0, 0, 300, 300));
         map->layoutIfNeeded();
       }},
  };
  for (const Move& m : moves) {
    delegate->events.clear();
    m.move();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"regionDidChange"}) << m.what;
    expectOffset(m.what);
  }
  view->setCenterOffset(Point{0, 0});
  EXPECT_NEAR(view->center().y, map->pointForCoordinate(pin->coordinate()).y, 1e-6);
}

TEST_F(MapViewTest, OverlaysAreDrawnTileByTileInTheRenderersSpace) {
  // A view at zoom level 18 exactly (scale 1/4): tiles of 1024 map points, 256 points wide.
  const double scale = 0.25;
  const MapPoint center{kMapWorldSize / 2 + 512, kMapWorldSize / 2 + 512};
  const Size size{390, 844};
  map->setRegion(regionForMapRect(MapRect::make(center.x - size.width / scale / 2,
                                                center.y - size.height / scale / 2,
                                                size.width / scale, size.height / scale)));
  // An overlay inside one tile and the next one east of it.
  const double tile = tileMapSize(18);
  const MapPoint tileOrigin{std::floor(center.x / tile) * tile, std::floor(center.y / tile) * tile};
  const auto overlay =
      std::make_shared<Box>(MapRect::make(tileOrigin.x + 100, tileOrigin.y + 100, tile, 200));
  map->addOverlay(overlay);
  map->addOverlay(overlay);
  EXPECT_EQ(delegate->renderersMade, 1) << "asked once per overlay";
  Renderer::render(*map, 1);
  const auto& calls = std::static_pointer_cast<SpyRenderer>(map->rendererFor(overlay))->calls;
  ASSERT_EQ(calls.size(), 2u) << "the two tiles that meet the overlay";
  EXPECT_EQ(calls[0].tile, MapRect::make(tileOrigin.x, tileOrigin.y, tile, tile));
  EXPECT_EQ(calls[1].tile, MapRect::make(tileOrigin.x + tile, tileOrigin.y, tile, tile));
  for (const auto& call : calls) {
    EXPECT_NEAR(call.zoomScale, scale, 1e-9);
    // The context is in the renderer's space (from the overlay's corner), clipped to the tile.
    EXPECT_NEAR(call.clip.minX(), call.tile.minX() - (tileOrigin.x + 100), 1e-6);
    EXPECT_NEAR(call.clip.minY(), -100, 1e-6);
    EXPECT_NEAR(call.clip.height(), tile, 1e-6);
  }
  EXPECT_NEAR(calls[0].clip.width(), tile, 1e-6) << "the first tile is all on screen";
  map->removeOverlay(overlay);
  EXPECT_TRUE(map->overlays().empty());
}

TEST_F(MapViewTest, APolylineOfFixedWidthStrokesThatManyPointsAtAnyScale) {
  const std::vector<Coordinate2D> line{{47.3700, 8.5400}, {47.3700, 8.5500}};
  auto polyline = std::make_shared<Polyline>(line);
  PolylineRenderer renderer(polyline);
  renderer.setLineWidth(10);
  renderer.setStrokeColor(Color{1, 0, 0, 1});
  // A tile around the line's middle, drawn at zoom scale 0.5: 10 points are 20 map units.
  const MapPoint middle{(polyline->points()[0].x + polyline->points()[1].x) / 2,
                        polyline->points()[0].y};
  const MapRect tile = MapRect::make(middle.x - 64, middle.y - 64, 128, 128);
  const auto picture = renderOverlayTile(renderer, tile, 0.5, 1);
  ASSERT_EQ(picture->pixelWidth(), 64);
  int redRows = 0;
  for (int y = 0; y < 64; ++y) redRows += picture->pixel(32, y).alpha > 0.5 ? 1 : 0;
  EXPECT_EQ(redRows, 10) << "10 screen points";
}

TEST_F(MapViewTest, NeighbouringTilesShareTheirEdgePixelsWithNoSeam) {
  // A wide line across two tiles whose shared edge falls a third of the way into a pixel, and
  // the same line stroked whole: every pixel alike, none drawn twice or half.
  const std::vector<Coordinate2D> line{{47.3700, 8.5400}, {47.3700, 8.5500}};
  auto polyline = std::make_shared<Polyline>(line);
  PolylineRenderer renderer(polyline);
  renderer.setLineWidth(8);
  renderer.setStrokeColor(Color{0.2, 0.4, 0.9, 0.6});
  const MapPoint start = polyline->points()[0];
  const double zoom = 0.5;
  const MapRect left = MapRect::make(start.x, start.y - 32, 64.66, 64);
  const MapRect right = MapRect::make(left.maxX(), left.minY(), 64, 64);
  const auto draw = [&](std::initializer_list<MapRect> tiles) {
    ImageContext canvas(Size{64.33, 32}, 3);
    GraphicsContext& context = canvas.context();
    context.scale(zoom, zoom);
    const Point corner = renderer.pointForMapPoint(left.origin);
    context.translate(-corner.x, -corner.y);
    for (const MapRect& tile : tiles) renderer.drawTile(tile, zoom, context);
    return canvas.makeImage();
  };
  const auto tiled = draw({left, right});
  const auto whole = draw({MapRect::make(left.minX(), left.minY(), 128.66, 64)});
  for (int y = 0; y < tiled->pixelHeight(); ++y) {
    for (int x = 0; x < tiled->pixelWidth(); ++x) {
      ASSERT_EQ(tiled->pixel(x, y), whole->pixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(tiled->pixel(97, 48).alpha, 0.5) << "the line crosses the seam at pixel 97";
}

TEST_F(MapViewTest, OwnPanMovesTheCentreAndPinchScalesTheSpan) {
  auto window = Window::create(Rect::make(0, 0, 390, 844));
  window->addSubview(map);
  window->makeKeyAndVisible();
  map->setRegion(zurich);
  const Point middle{195, 422};
  // Drag the map 100 points to the right: what was 100 points left of the middle is there now.
  const Coordinate2D wasLeft = map->coordinateForPoint(Point{95, 422});
  window->pan({middle, Point{215, 422}, Point{295, 422}});
  EXPECT_NEAR(map->region().center.longitude, wasLeft.longitude, 1e-9);
  EXPECT_NEAR(map->region().center.latitude, wasLeft.latitude, 1e-9);

  // Two fingers spread to twice their distance: half the span.
  const CoordinateSpan before = map->region().span;
  auto a = window->beginTouch(Point{145, 422});
  auto b = window->beginTouch(Point{245, 422});
  window->moveTouch(a, Point{120, 422});
  window->moveTouch(b, Point{270, 422});
  window->moveTouch(a, Point{95, 422});
  window->moveTouch(b, Point{295, 422});
  window->endTouch(a);
  window->endTouch(b);
  EXPECT_NEAR(map->region().span.latitudeDelta, before.latitudeDelta / 2, 1e-12);
  EXPECT_NEAR(map->region().span.longitudeDelta, before.longitudeDelta / 2, 1e-12);

  // Scrolling and zooming switched off: the gestures do nothing.
  map->setScrollEnabled(false);
  const CoordinateRegion fixed = map->region();
  window->pan({middle, Point{215, 422}, Point{295, 500}});
  EXPECT_EQ(map->region(), fixed);
}

TEST_F(MapViewTest, RenderingIsReportedAfterADrawFullyWithoutPendingTiles) {
  map->setRegion(zurich);
  Renderer::render(*map, 1);
  EXPECT_TRUE(delegate->renderings.empty()) << "reported from the main queue, not inside draw";
  environment.runUntilIdle();
  EXPECT_EQ(delegate->renderings, (std::vector<bool>{true}));
  map->reportRendering(false);
  EXPECT_EQ(delegate->renderings, (std::vector<bool>{true, false}));
}

TEST_F(MapViewTest, DrawsTheFillOfItsTypeForItsAppearance) {
  map->setRegion(zurich);
  map->setMapType(MapType::hybrid);
  const MapPalette& palette = MapPalette::fromAssets();
  EXPECT_TRUE(colorNear(Renderer::render(*map, 1)->pixel(5, 5), palette.hybrid.light, 0.1));
  map->setOverrideUserInterfaceStyle(UserInterfaceStyle::dark);
  EXPECT_TRUE(colorNear(Renderer::render(*map, 1)->pixel(5, 5), palette.hybrid.dark, 0.1));
  EXPECT_FALSE(map->userLocation()) << "no user location before a fix";
}

}  // namespace
}  // namespace platform
