// The graphics screen: pixel-exact results of the drawing operations.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit.h"
#include "platform/font.h"
#include "support/scripted_platform.h"

namespace quorvin {
namespace {

using GraphicsTest = ScriptedPlatformTest;

// The coordinates of every pixel that is not black, in screen order.
std::vector<std::pair<int, int>> LitPixels() {
  // The scan goes row by row, so the result is ordered by y and then x, and expected lists must be
  // written in that order. A line from (0, 3) to (3, 0) is therefore listed from (3, 0).
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (GetPixel(x, y) != Black) lit.emplace_back(x, y);
    }
  }
  return lit;
}

TEST_F(GraphicsTest, StartsInTheDefaultState) {
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(GetColor(), White);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_TRUE(LitPixels().empty());
  Bar(0, 0, 0, 0);  // the default fill is solid white
  EXPECT_EQ(GetPixel(0, 0), White);
}

TEST_F(GraphicsTest, InitGraphReportsTheChosenDriverAndMode) {
  // The fixture has already started graphics, so they are closed first to let this InitGraph start
  // them again. The mode begins at -1 so that the check proves it was filled in.
  CloseGraph();
  int driver = Detect;
  int mode = -1;
  InitGraph(driver, mode, ".");
  EXPECT_EQ(driver, VgaDriver);
  EXPECT_EQ(mode, VgaHiMode);
  EXPECT_TRUE(backend.IsOpen());
}

TEST_F(GraphicsTest, BarIncludesBothCornersInEitherOrderAndKeepsThePosition) {
  MoveTo(7, 9);
  SetFillStyle(SolidFill, LightRed);
  Bar(12, 6, 10, 5);
  const std::vector<std::pair<int, int>> expected = {{10, 5}, {11, 5}, {12, 5},
                                                     {10, 6}, {11, 6}, {12, 6}};
  EXPECT_EQ(LitPixels(), expected);
  EXPECT_EQ(GetPixel(10, 5), LightRed);
  EXPECT_EQ(GetX(), 7);
  EXPECT_EQ(GetY(), 9);
}

TEST_F(GraphicsTest, BarIgnoresDrawingColourAndWriteMode) {
  SetColor(Blue);
  SetWriteMode(XORPut);
  SetFillStyle(SolidFill, Yellow);
  Bar(3, 3, 3, 3);
  // Under XOR the second bar would turn the pixel back to black, so drawing twice exposes a bar
  // that obeys the write mode.
  Bar(3, 3, 3, 3);
  EXPECT_EQ(GetPixel(3, 3), Yellow);
}

TEST_F(GraphicsTest, BarIsClippedToTheScreen) {
  SetFillStyle(SolidFill, Cyan);
  Bar(-5, 475, 2, 600);
  // What remains is x from 0 to 2 and y from 475 to 479, which is 15 pixels. The bar drawn later
  // must leave that count alone.
  EXPECT_EQ(LitPixels().size(), 3u * 5u);
  EXPECT_EQ(GetPixel(0, 479), Cyan);
  EXPECT_EQ(GetPixel(2, 475), Cyan);
  Bar(700, 10, 800, 20);  // wholly off the screen
  EXPECT_EQ(LitPixels().size(), 15u);
}

struct LineCase {
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> pixels;
};

TEST_F(GraphicsTest, LinesIncludeBothEndPoints) {
  const std::vector<LineCase> cases = {
      {4, 4, 4, 4, {{4, 4}}},
      {2, 1, 5, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {1, 3, 1, 1, {{1, 1}, {1, 2}, {1, 3}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 3, 3, 0, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
  };
  for (const LineCase& c : cases) {
    ClearViewPort();
    // ClearViewPort moves the position to the origin, so the position to be kept is set after it.
    MoveTo(50, 60);
    Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(LitPixels(), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    EXPECT_EQ(GetX(), 50);
    EXPECT_EQ(GetY(), 60);
  }
}

TEST_F(GraphicsTest, XorLineDrawnTwiceRestoresTheScreen) {
  SetFillStyle(SolidFill, LightGreen);
  Bar(0, 0, 30, 30);
  // This has to be a copy, since the screen itself changes with the next line drawn.
  const ScreenBuffer before = ScreenPixels();
  SetColor(Yellow);
  SetWriteMode(XORPut);
  Line(-3, 2, 40, 17);
  // The line climbs 15 rows over 43 columns, so at x = 0 it is at 2 + 3 * 15 / 43, about 3.05,
  // which is row 3. Clipping the part left of the screen must not shift the rest.
  EXPECT_EQ(GetPixel(0, 3), LightGreen ^ Yellow);  // on the line, inside the bar
  EXPECT_EQ(GetPixel(40, 17), Yellow);             // its end point, outside the bar
  Line(-3, 2, 40, 17);
  EXPECT_TRUE(ScreenPixels() == before);
}

TEST_F(GraphicsTest, LineIsClippedAtTheEdges) {
  SetColor(White);
  Line(630, 479, 650, 479);
  // The pixels from x = 630 to 639 are on the screen; the other 11 are cut off.
  EXPECT_EQ(LitPixels().size(), 10u);
}

TEST_F(GraphicsTest, OutTextPaintsOnlyGlyphPixelsAndAdvances) {
  SetFillStyle(SolidFill, Blue);
  Bar(0, 0, 15, 7);
  SetColor(Yellow);
  MoveTo(0, 0);
  OutText("I ");
  EXPECT_EQ(GetX(), 16);
  EXPECT_EQ(GetY(), 0);
  int yellow = 0;
  int blue = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t pixel = GetPixel(x, y);
      yellow += pixel == Yellow;
      blue += pixel == Blue;
      if (x >= 8) {
        EXPECT_EQ(pixel, Blue) << "the blank leaves the background alone";
      }
    }
  }
  EXPECT_GT(yellow, 0);
  // The two cells hold 16 * 8 = 128 pixels, so this sum leaves no room for a third colour.
  EXPECT_EQ(yellow + blue, 128);
}

TEST_F(GraphicsTest, TextMetricsAreEightPixelsPerCharacter) {
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("w"), 8);
  EXPECT_EQ(TextWidth("Generation:"), 88);
  EXPECT_EQ(TextHeight("lg"), 8);
  EXPECT_EQ(TextHeight(""), 8);
}

TEST_F(GraphicsTest, ClearViewPortBlanksAndHomesButKeepsColours) {
  SetColor(Red);
  SetFillStyle(SolidFill, Magenta);
  Bar(1, 1, 5, 5);
  MoveTo(100, 100);
  ClearViewPort();
  EXPECT_TRUE(LitPixels().empty());
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(GetColor(), Red);
  // The fill colour is checked by drawing with it.
  Bar(0, 0, 0, 0);
  EXPECT_EQ(GetPixel(0, 0), Magenta);
}

TEST_F(GraphicsTest, DrawingMovesTheScreenVersion) {
  const std::uint64_t before = ScreenVersion();
  MoveTo(3, 3);
  EXPECT_EQ(ScreenVersion(), before);
  OutText("x");
  EXPECT_GT(ScreenVersion(), before);
}

TEST_F(GraphicsTest, ChangedAreaHoldsEveryDrawingSinceItWasLastTaken) {
  // Taking the area also resets it, so the change made by InitGraph is taken first and the cases
  // start from an empty area. Each case then sees its own drawing alone.
  EXPECT_FALSE(TakeChangedArea().Empty()) << "InitGraph changed the whole screen";
  EXPECT_TRUE(TakeChangedArea().Empty());
  struct Case {
    const char* what;
    void (*draw)();
    ScreenArea expected;
  };
  const Case cases[] = {
      {"bar", [] { Bar(30, 20, 10, 5); }, {10, 5, 30, 20}},
      {"bar across the corner", [] { Bar(630, 470, 700, 500); }, {630, 470, 639, 479}},
      {"bar off the screen", [] { Bar(-20, 5, -1, 9); }, {640, 480, -1, -1}},
      {"line", [] { Line(50, 40, 20, 45); }, {20, 40, 50, 45}},
      {"line across the edge", [] { Line(-10, 3, 5, 3); }, {0, 3, 5, 3}},
      {"text",
       [] {
         MoveTo(96, 471);
         OutText("12345");
       },
       {96, 471, 135, 478}},
      {"text off the right edge",
       [] {
         MoveTo(636, 100);
         OutText("ab");
       },
       {636, 100, 639, 107}},
      {"empty text",
       [] {
         MoveTo(5, 5);
         OutText("");
       },
       {640, 480, -1, -1}},
      {"two bars",
       [] {
         Bar(1, 2, 3, 4);
         Bar(100, 200, 101, 201);
       },
       {1, 2, 101, 201}},
      {"clearing", [] { ClearViewPort(); }, {0, 0, 639, 479}},
  };
  for (const Case& c : cases) {
    c.draw();
    const ScreenArea area = TakeChangedArea();
    // For an empty area the exact corners do not matter, so Empty() alone is compared.
    if (c.expected.Empty()) {
      EXPECT_TRUE(area.Empty()) << c.what;
    } else {
      // The outer parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ((std::array{area.x1, area.y1, area.x2, area.y2}),
                (std::array{c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2}))
          << c.what;
    }
  }
}

// A failed start is not reported by InitGraph itself except through the driver number. The first
// operation after it throws ProgramExit, even TextHeight, which draws nothing.
TEST_F(GraphicsTest, GraphicsThatNeverStartedEndTheProgramAtTheFirstOperation) {
  CloseGraph();
  ResetGraphicsState();
  backend.SetGraphicsFails(true);
  int driver = Detect;
  int mode = 0;
  InitGraph(driver, mode, ".");  // returns, whatever happened
  EXPECT_EQ(driver, GraphicsNotDetected);
  try {
    TextHeight("lg");
    FAIL() << "a graphics operation ran without graphics";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(exit.console_line, "BGI Error: Graphics not initialized (use InitGraph)");
  }
}

// Text and bars pixel by pixel against a plain model of the screen, at every
// kind of position: wholly on the screen, across each edge, wholly off it,
// and with widths from 1 to beyond 64 pixels, over a striped background.
class DrawingModelTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    for (int y = 0; y < ScreenHeight; ++y) {
      // The colour moves by 1 from column to column and by 3 from row to row, so drawing that
      // lands one pixel off, or paints background it should leave, is likely to show.
      for (int x = 0; x < ScreenWidth; ++x)
        model[Index(x, y)] = static_cast<std::uint8_t>((x + 3 * y) % 16);
    }
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        SetFillStyle(SolidFill, model[Index(x, y)]);
        Bar(x, y, x, y);
      }
    }
  }

  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * ScreenWidth + x; }

  // Bit 7 of a glyph row is its leftmost pixel, so a row of 0x18 lights columns 3 and 4. Clear
  // bits leave the model as it was, and x advances for characters off the screen too. Clipping is
  // a plain test per pixel, which makes the model easy to check by eye.
  void ModelText(int x, int y, std::string_view text, std::uint8_t colour) {
    for (const char ch : text) {
      const Glyph& glyph = FontGlyph(static_cast<std::uint8_t>(ch));
      for (int row = 0; row < GlyphHeight; ++row) {
        for (int column = 0; column < GlyphWidth; ++column) {
          const int px = x + column;
          const int py = y + row;
          if ((glyph[row] >> (7 - column) & 1) != 0 && px >= 0 && px < ScreenWidth && py >= 0 &&
              py < ScreenHeight) {
            model[Index(px, py)] = colour;
          }
        }
      }
      x += GlyphWidth;
    }
  }

  // Takes the corners in either order and includes both, as Bar does.
  void ModelBar(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
      for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
        if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) model[Index(x, y)] = colour;
      }
    }
  }

  // Both loops stop after five wrong pixels, so one misplaced drawing does not flood the output.
  void ExpectScreenIsModel(const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < ScreenHeight && wrong < 5; ++y) {
      for (int x = 0; x < ScreenWidth && wrong < 5; ++x) {
        if (GetPixel(x, y) == model[Index(x, y)]) continue;
        ++wrong;
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int{GetPixel(x, y)}
                      << ", expected " << int{model[Index(x, y)]};
      }
    }
  }

  std::vector<std::uint8_t> model = std::vector<std::uint8_t>(ScreenWidth * ScreenHeight);
};

TEST_F(DrawingModelTest, TextMatchesTheModelEverywhere) {
  // 22 characters, 176 pixels wide, the last of them shown as the placeholder. At x = -200 the
  // text ends at -25, wholly off the screen, while at x = 632 just the first character fits.
  const std::string text = "Generation: 12345 {~}\x01";
  std::uint8_t colour = 1;
  // With glyphs 8 rows high, -8 is just off the top and -7 shows one row; 472 just fits at the
  // bottom and 473 loses one row.
  for (const int y : {-9, -8, -7, -1, 0, 1, 200, 471, 472, 473, 479, 480}) {
    for (const int x : {-200, -9, -8, -3, 0, 5, 96, 432, 460, 631, 632, 633, 639, 640}) {
      // Runs through 1 to 15 and leaves out black.
      colour = static_cast<std::uint8_t>(colour % 15 + 1);
      SetColor(colour);
      MoveTo(x, y);
      OutText(text);
      ModelText(x, y, text, colour);
      EXPECT_EQ(GetX(), x + 8 * static_cast<int>(text.size()));
      EXPECT_EQ(GetY(), y);
    }
  }
  // Screen and model receive the same drawings in the same order, overlaps included, so one
  // comparison at the end covers them all.
  ExpectScreenIsModel("text");
}

TEST_F(DrawingModelTest, BarsMatchTheModelEverywhere) {
  std::uint8_t colour = 0;
  for (const int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 41, 63, 64, 65, 200, 640, 700}) {
    for (const int x : {-710, -5, 0, 3, 300, 636, 639, 640}) {
      // Adding 1000 keeps the sum positive even for x = -710, where width 1 gives 297. The result
      // is at most 469, so the three rows stay on the screen and clipping is tested at the left
      // and right edges here.
      const int y = (width * 7 + x + 1000) % 470;
      colour = static_cast<std::uint8_t>((colour + 1) % 16);
      SetFillStyle(SolidFill, colour);
      Bar(x, y, x + width - 1, y + 2);
      ModelBar(x, y, x + width - 1, y + 2, colour);
    }
  }
  ExpectScreenIsModel("bars");
}

}  // namespace
}  // namespace quorvin
