// The screen's pixels written scaled into a host's picture.
#include "platform/screen_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvin {
namespace {

// A screen whose every pixel differs from its neighbours in colour.
ScreenBuffer Checkered() {
  ScreenBuffer screen{};
  for (int y = 0; y < ScreenHeight; ++y) {
    // Steps of 3 across and 5 down are not multiples of 16, nor are their sum and difference, so
    // neighbours still differ once only the low four bits choose the colour.
    for (int x = 0; x < ScreenWidth; ++x)
      screen[static_cast<std::size_t>(y) * ScreenWidth + x] =
          static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF);  // high bits set too
  }
  return screen;
}

// Each entry carries its own index in the low byte, so a wrong lookup shows up as a different
// value, and no entry equals the guard value.
std::array<std::uint32_t, 16> TestColours() {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = 0xAB000000u + static_cast<std::uint32_t>(i);
  return colours;
}

TEST(ScreenPixelsTest, WritesEachPixelOfTheAreaAsASquareAndNothingElse) {
  const ScreenBuffer screen = Checkered();
  const std::array<std::uint32_t, 16> colours = TestColours();
  const ScreenArea areas[] = {{0, 0, 0, 0}, {5, 7, 9, 8}, {630, 470, 639, 479}, {0, 0, 639, 479}};
  for (int scale = 1; scale <= 3; ++scale) {
    for (const ScreenArea& area : areas) {
      // Both corners are inclusive: {5, 7, 9, 8} is 5 by 2 pixels, so 15 by 6 at scale 3.
      const int width = (area.x2 - area.x1 + 1) * scale;
      const int height = (area.y2 - area.y1 + 1) * scale;
      // Two guard pixels at the end of every row, as a window wider than the area has.
      const int stride = width + 2;
      constexpr std::uint32_t untouched = 0x12345678;
      std::vector<std::uint32_t> window(static_cast<std::size_t>(stride) * height, untouched);
      WriteScaledArea(screen, area, scale, colours, window.data(),
                      static_cast<std::ptrdiff_t>(stride) * sizeof(std::uint32_t));
      // Mismatches are counted so that a bad case gives one failure, not one per pixel.
      int wrong = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride; ++x) {
          const std::uint32_t got = window[static_cast<std::size_t>(y) * stride + x];
          std::uint32_t expected = untouched;
          if (x < width) {
            // Integer division maps a window pixel back to its source: at scale 3 in {5, 7, 9, 8},
            // window (7, 4) comes from screen (7, 8), which holds 61 and so takes colour 13.
            const std::size_t from = static_cast<std::size_t>(area.y1 + y / scale) * ScreenWidth +
                                     static_cast<std::size_t>(area.x1 + x / scale);
            expected = colours[screen[from] & 0x0F];
          }
          if (got != expected) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "scale " << scale << ", area " << area.x1 << "," << area.y1 << " to "
                          << area.x2 << "," << area.y2;
    }
  }
}

TEST(ScreenPixelsTest, AnEmptyAreaWritesNothing) {
  std::uint32_t pixel = 7;
  // The second corner lies before the first, which makes the area empty; the window is a single
  // pixel with a 4-byte row.
  WriteScaledArea(Checkered(), ScreenArea{ScreenWidth, ScreenHeight, -1, -1}, 2, TestColours(),
                  &pixel, 4);
  EXPECT_EQ(pixel, 7u);
}

}  // namespace
}  // namespace quorvin
