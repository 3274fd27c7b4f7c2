// How the 640 x 480 screen sits in a window of any size: scaled by the largest
// whole number that fits, centred, with black borders. The window writes the
// screen's pixels (screen_pixels.h) straight into its own pixels there, only
// the part that changed since the last frame.
#pragma once

#include "platform/graphics.h"

namespace quorvin {

struct ScreenPlacement {
  int scale;  // each screen pixel is a scale x scale square, at least 1 x 1
  int left;   // window pixel of the screen's left edge; below 0 when it does not fit
  int top;
};

ScreenPlacement PlaceScreen(int window_width, int window_height);

// The part of the screen that falls inside the window.
ScreenArea VisibleScreenArea(const ScreenPlacement& placement, int window_width, int window_height);

// The pixels in both areas.
ScreenArea Intersection(const ScreenArea& a, const ScreenArea& b);

}  // namespace quorvin
