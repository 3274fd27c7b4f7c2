// Where the screen sits in a window of any size.
#include "window_picture.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(WindowPictureTest, PlacesTheScreenByTheLargestWholeScaleThatFits) {
  struct Case {
    int width, height;
    ScreenPlacement expected;
  };
  const Case cases[] = {
      {640, 480, {1, 0, 0}},      {1279, 959, {1, 319, 239}}, {1280, 960, {2, 0, 0}},
      {1920, 1080, {2, 320, 60}}, {2560, 960, {2, 640, 0}},   {1280, 1920, {2, 0, 480}},
      {600, 400, {1, -20, -40}},  {0, 0, {1, -320, -240}},
  };
  for (const Case& c : cases) {
    const ScreenPlacement got = PlaceScreen(c.width, c.height);
    EXPECT_EQ(got.scale, c.expected.scale) << c.width << " x " << c.height;
    EXPECT_EQ(got.left, c.expected.left) << c.width << " x " << c.height;
    EXPECT_EQ(got.top, c.expected.top) << c.width << " x " << c.height;
  }
}

TEST(WindowPictureTest, VisibleAreaIsTheScreenPixelsWhollyInsideTheWindow) {
  struct Case {
    int width, height;
    ScreenArea expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 639, 479}},
      {1920, 1080, {0, 0, 639, 479}},
      {600, 400, {20, 40, 619, 439}},  // centred: 20 columns and 40 rows cut on each side
      {639, 479, {0, 0, 638, 478}},    // the odd column and row are cut on the far side
  };
  for (const Case& c : cases) {
    const ScreenArea got = VisibleScreenArea(PlaceScreen(c.width, c.height), c.width, c.height);
    EXPECT_EQ(got.x1, c.expected.x1) << c.width << " x " << c.height;
    EXPECT_EQ(got.y1, c.expected.y1) << c.width << " x " << c.height;
    EXPECT_EQ(got.x2, c.expected.x2) << c.width << " x " << c.height;
    EXPECT_EQ(got.y2, c.expected.y2) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace quorvin
