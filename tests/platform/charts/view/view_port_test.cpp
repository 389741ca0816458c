#include <gtest/gtest.h>

#include <memory>

#include "platform/charts/view/transformer.hpp"
#include "platform/charts/view/view_port_handler.hpp"

namespace platform::charts {
namespace {

class ViewPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewPort->setChartDimensions(300, 200);
    viewPort->restrainViewPort(40, 10, 20, 30);  // content 40...280 x 10...170
    transformer.prepareMatrixOffset();
    transformer.prepareMatrixValuePx(0, 600, 50, 10);  // x 0...600, y 10...60
  }
  std::shared_ptr<ViewPortHandler> viewPort = std::make_shared<ViewPortHandler>();
  Transformer transformer{viewPort};
};

TEST_F(ViewPortTest, ContentRectIsTheChartInsetByTheOffsets) {
  EXPECT_EQ(viewPort->contentRect(), Rect::make(40, 10, 240, 160));
  EXPECT_EQ(viewPort->offsetRight(), 20);
  EXPECT_EQ(viewPort->offsetBottom(), 30);
  viewPort->setChartDimensions(400, 200);  // the offsets stay
  EXPECT_EQ(viewPort->contentRect(), Rect::make(40, 10, 340, 160));
  EXPECT_TRUE(viewPort->isInBoundsX(39.5));  // one point of tolerance
  EXPECT_FALSE(viewPort->isInBoundsX(38.5));
  EXPECT_TRUE(viewPort->isInBoundsX(380.5));
  EXPECT_FALSE(viewPort->isInBoundsX(381.5));
}

TEST_F(ViewPortTest, TransformerMapsTheDataRangeOntoTheContent) {
  EXPECT_EQ(transformer.pixelForValues(0, 10), (Point{40, 170}));
  EXPECT_EQ(transformer.pixelForValues(600, 60), (Point{280, 10}));
  EXPECT_EQ(transformer.pixelForValues(300, 35), (Point{160, 90}));
  const Point back = transformer.valueForTouchPoint(Point{160, 90});
  EXPECT_DOUBLE_EQ(back.x, 300);
  EXPECT_DOUBLE_EQ(back.y, 35);
  EXPECT_DOUBLE_EQ(transformer.horizontalScale(), 0.4);
}

TEST_F(ViewPortTest, ZoomKeepsThePointUnderItAndClampsToTheData) {
  const Point before = transformer.valueForTouchPoint(Point{100, 90});
  viewPort->refresh(viewPort->zoomed(2, 1, Point{100, 90}));
  EXPECT_EQ(viewPort->scaleX(), 2);
  const Point after = transformer.valueForTouchPoint(Point{100, 90});
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_DOUBLE_EQ(transformer.horizontalScale(), 0.8);

  // Dragging never pulls the data's ends inside the content.
  viewPort->refresh(viewPort->translated(1000, 0));
  EXPECT_EQ(viewPort->transX(), 0);
  EXPECT_EQ(transformer.pixelForValues(0, 10).x, 40);
  viewPort->refresh(viewPort->translated(-5000, 0));
  EXPECT_EQ(viewPort->transX(), -240);
  EXPECT_EQ(transformer.pixelForValues(600, 10).x, 280);

  // Zooming out past the whole data stops at scale 1, and vertical drags need vertical zoom.
  viewPort->refresh(viewPort->zoomed(0.1, 0.5, Point{100, 90}));
  EXPECT_EQ(viewPort->scaleX(), 1);
  EXPECT_EQ(viewPort->scaleY(), 1);
  EXPECT_EQ(viewPort->transX(), 0);
  viewPort->refresh(viewPort->translated(0, 50));
  EXPECT_EQ(viewPort->transY(), 0);
  EXPECT_TRUE(viewPort->isFullyZoomedOut());
}

}  // namespace
}  // namespace platform::charts
